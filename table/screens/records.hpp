#pragma once
// The standard record layout: one field per row, the notices on the frame
// lines and the record counter of the title line.
#include <cstdint>
#include <string>

#include "shell/twinx.hpp"

namespace twinx {

// Values of the top / bottom record from column 14, then their notices.
void SHOWTOP(Twinx& t);
void SHOWBOTTOM(Twinx& t);
// Read CurRec, draw it (format layout or standard layout), then the counter.
void SHOWCURRENT(Twinx& t);
// CurRec-style counter at row 1, columns 49..58, blinking past RecCount.
void showRecordCounter(Twinx& t, int64_t rec);
// The deleted, memo and record-number notices under each window.
void showTopNotices(Twinx& t);
void showBottomNotices(Twinx& t);
// A field value as the standard layout shows it: at most 64 characters,
// a longer one as its first 62 and "...".
std::string shownValue(const std::string& value);

}  // namespace twinx
