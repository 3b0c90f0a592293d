#pragma once
// Moving through the open table outside a search, and recalling deleted
// records.
#include <string>

#include "shell/twinx.hpp"

namespace twinx {

// The Goto menu in record-number order.
void GOTOMENU(Twinx& t);
// The Goto menu in the order of the index in use.
void INDEXGOTO(Twinx& t);
// Clear the delete mark of every deleted record of the table.
void RECALL(Twinx& t);
// After a recall or an undo the windows may show records that changed: they
// are drawn again from the file.
void redrawRecalledRecords(Twinx& t);

}  // namespace twinx
