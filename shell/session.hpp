#pragma once
// The table of the session: File, Use and the opening and closing of a
// table, which reset the index, the parameters and the record windows.
#include "shell/twinx.hpp"

namespace twinx {

// Ask for a table (a mask lists the files) and open it; NoTableOpen is 0
// afterwards exactly when a table is open.
void USETABLE(Twinx& t);
// Open TableName without asking: the parameter defaults, the title line.
void OPENTABLE(Twinx& t);
// Close the table and the index in use; reset what does not depend on the
// next table.
void RESETTABLE(Twinx& t);
// The file of the session itself (the table, its memo file, its index, the
// dBASE index that one was converted from, or its journal) that `name`
// leads to, under its own name; empty when none. Report lines appended to
// one of them would damage it. `withIndex` false leaves the index in use
// out (a new index may replace it).
std::string sessionFileNamed(const Twinx& t, const std::string& name, bool withIndex = true);
// The same for a file already open (standard output, which the shell may
// have sent onto one of them): the session's file it is, empty when none.
// A pipe, a terminal or a device never is.
std::string sessionFileOpenAs(const Twinx& t, const platform::File& open);
// The same among the table's own files alone (the table, its memo file,
// its journal), for a run that uses no index.
std::string tableFileOpenAs(const TableState& tb, const platform::File& open);
// Whether the report destination is one of the session's own files; if so
// the user is told, and the search or recall must not start.
bool reportOnSessionFile(Twinx& t);

}  // namespace twinx
