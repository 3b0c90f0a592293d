#pragma once
// Redrawing both record windows when the record layout changes.
#include "search/state.hpp"
#include "table/state.hpp"
#include "tui/ui.hpp"

namespace twinx {

// The records in the layout of the analysed format file: the top window
// cleared and drawn; the bottom window too unless it shows the field list.
void redrawFormatLayout(Ui& ui, TableState& table, const SearchState& search);
// The records in the standard layout: names in columns 3 to 12, values from
// column 14; the bottom window shows the field list while it is up.
void redrawStandardLayout(Ui& ui, TableState& table);

}  // namespace twinx
