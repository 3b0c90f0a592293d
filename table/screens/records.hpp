#pragma once
// The standard record layout: one field per row, the notices on the frame
// lines and the record counter of the title line.
#include <cstdint>
#include <string>

#include "search/state.hpp"
#include "table/state.hpp"
#include "tui/ui.hpp"

namespace twinx {

// Values of the top (TopFields) / bottom (BottomFields) record of `table`
// from column 14, then their notices. SHOWTOP sets ShownRows, the number
// of field rows shown.
void SHOWTOP(Ui& ui, TableState& table);
void SHOWBOTTOM(Ui& ui, TableState& table);
// Read the table's CurRec, draw it (the format layout of `search` when one
// is active, else the standard layout), then the counter.
void SHOWCURRENT(Ui& ui, TableState& table, const SearchState& search);
// CurRec-style counter at row 1, columns 49..58, blinking past the table's
// RecCount.
void showRecordCounter(Ui& ui, const TableState& table, int64_t rec);
// The deleted, memo and record-number notices under each window; they
// set TopShown / BottomShown to the record they show.
void showTopNotices(Ui& ui, TableState& table);
void showBottomNotices(Ui& ui, TableState& table);
// A field value as the standard layout shows it: at most 64 characters,
// a longer one as its first 62 and "...".
std::string shownValue(const std::string& value);

}  // namespace twinx
