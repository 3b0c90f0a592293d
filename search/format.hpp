#pragma once
// dBASE format files (.FMT) as record layouts: the analysis of a file into
// the item table, the record windows drawn by it and the full-screen view.
#include <array>
#include <string>
#include <vector>

#include "shell/twinx.hpp"

namespace twinx {

// Analyse the format file `fileName` into Items and ItemCount. FormatStatus:
// 0 done, 1 the file cannot be opened, 2 no layout line, a read failure or
// more than 256 items. On any status but 0 the name is emptied.
void ANALYZEFORMAT(Twinx& t, std::string& fileName);
// The top / bottom record drawn by the first page of the layout, then its
// notices.
void FMTTOP(Twinx& t);
void FMTBOTTOM(Twinx& t);
// Full-screen view of the record chosen by ZoomWhich, page by page.
void FMTVIEW(Twinx& t);

using FormatItem = std::array<std::string, 5>;  // elements 1..4 are the columns

// The lines of a text file image: CR LF, LF or CR end a line; a 1A byte
// ends the text.
std::vector<std::string> textLines(const std::string& image);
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
// against `table`). False when the layout needs more than 256 items.
bool analyseLayout(const TableState& table, const std::vector<std::string>& lines,
                   std::vector<FormatItem>& items);

}  // namespace twinx
