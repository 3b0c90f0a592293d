#pragma once
// Moving through the open table outside a search, and recalling deleted
// records.
#include <string>

#include "index/state.hpp"
#include "params/state.hpp"
#include "search/state.hpp"
#include "table/state.hpp"
#include "tui/ui.hpp"

namespace twinx {

// The Goto menu in record-number order.
void GOTOMENU(Ui& ui, TableState& table, const SearchState& search);
// The Goto menu in the order of the index in use. True when a step found
// the index damaged (a FoxBase link that leads to no leaf): the menu has
// ended, and the caller says so and drops the index.
bool INDEXGOTO(Ui& ui, TableState& table, const SearchState& search, IndexState& ix,
               ParamState& params);
// Clear the delete mark of every deleted record of the table.
void RECALL(Ui& ui, TableState& table, const SearchState& search, ParamState& params);
// After a recall or an undo the windows may show records that changed: they
// are drawn again from the file.
void redrawRecalledRecords(Ui& ui, TableState& table, const SearchState& search);

}  // namespace twinx
