#pragma once
// Records drawn by the layout of a format file (search/format.hpp): the two
// record windows and the full-screen view, and the analysis of a format
// file with its progress box.
#include <string>

#include "search/format.hpp"
#include "search/state.hpp"
#include "table/state.hpp"
#include "tui/ui.hpp"

namespace twinx {

// Analyse the format file `fileName` into the Items and ItemCount of
// `search`, with the "analyzing" box on screen while the layout is worked
// out. FormatStatus: 0 done, 1 the file cannot be opened, 2 no layout line,
// a read failure or more than 256 items. On any status but 0 the name is
// emptied.
void ANALYZEFORMAT(Ui& ui, const TableState& table, SearchState& search, std::string& fileName);
// The top / bottom record of `table` drawn by the first page of the
// layout analysed into `search`, then its notices (TopShown / BottomShown
// are set).
void FMTTOP(Ui& ui, TableState& table, const SearchState& search);
void FMTBOTTOM(Ui& ui, TableState& table, const SearchState& search);
// Full-screen view of the record chosen by the search's ZoomWhich, page by
// page.
void FMTVIEW(Ui& ui, const TableState& table, const SearchState& search);

}  // namespace twinx
