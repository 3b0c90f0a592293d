#pragma once
// dBASE format files (.FMT) as record layouts: the analysis of a file into
// the item table that the record windows and the full-screen view are drawn
// by (search/screens/layout.hpp).
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "search/state.hpp"
#include "table/state.hpp"

namespace twinx {

using FormatItem = std::array<std::string, 5>;  // elements 1..4 are the columns
// True for the item that stands for a page break of the layout.
bool isPageBreak(const FormatItem& item);

// The most items a layout may hold.
constexpr size_t kMaxFormatItems = 256;

// FormatStatus of an analysis: done, the file cannot be opened, no layout
// line (or a read failure, or more than kMaxFormatItems items).
constexpr int FormatAnalysed = 0, FormatCannotOpen = 1, FormatNoLayout = 2;

// The layout lines of the format file `fileName` (layoutLines of its
// text) into `lines`; returns FormatAnalysed, FormatCannotOpen or
// FormatNoLayout (a read failure, or no line starts the layout).
int readFormatLayout(const std::string& fileName, std::vector<std::string>& lines);
// Keeps the outcome of an analysis in `search`: FormatStatus `status`,
// Items and ItemCount from `items`. On any status but FormatAnalysed the
// items are dropped and `fileName` is emptied.
void keepFormat(SearchState& search, int status, std::vector<FormatItem> items, std::string& fileName);
// The lines that form the layout, from the first starting line up to a line
// holding "EOP:" or the 255th stored line. Empty when no line starts it.
std::vector<std::string> layoutLines(const std::vector<std::string>& lines);
// A screen text as the line parser keeps it: in single or double quotes or
// in square brackets, the marks included; quotedText gives it without them.
bool isQuotedText(const std::string& word);
std::string quotedText(const std::string& word);
// The numeric value of a text read as a number: leading blanks, a sign and
// digits; 0 when it does not start with one.
int valueOf(const std::string& text);
// Items of the stored layout lines (positions normalised, names resolved
// against `table`). False when the layout needs more than kMaxFormatItems
// items.
bool analyseLayout(const TableState& table, const std::vector<std::string>& lines,
                   std::vector<FormatItem>& items);

}  // namespace twinx
