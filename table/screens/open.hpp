#pragma once
// Opening a table: the File menu's Use and Info, the field names of the
// record windows.
#include <string>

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
// Field names in the top window, the field list in the bottom window, the
// field names in the bottom window.
void TOPNAMES(Twinx& t);
void FIELDLIST(Twinx& t);
void BOTTOMNAMES(Twinx& t);
// The File menu's Info box.
void TABLEINFO(Twinx& t);
// The title of the record window, "(File: " + name + " )", made to end
// before "(Reading:" at column 40: a longer name keeps its end (the file's
// own name) after "..". Its cells as the screen shows them (see
// platform::nameGlyphs); a double-width character cut by the ".." shows as
// a blank.
std::vector<platform::Glyph> fileTitle(const std::string& name);
// Everything of `path` up to and including its last "\" or "/"; empty when
// it has none.
std::string DIRPART(const std::string& path);
// The date of the last update as the Info box shows it: m/d/yy for the
// year bytes 80..99, m/d/yyyy for the others.
std::string updateDate(int yearByte, int month, int day);

}  // namespace twinx
