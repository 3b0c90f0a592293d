#pragma once
// The deletion report: a plain text log of automatic deletions and recalls,
// written to a .DEL file (appended to) or to a printer.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "shell/twinx.hpp"

namespace twinx {

// With a text: write it and CR LF to `handle`. With an empty text: close
// `handle` and open `name` (trailing blanks removed; "LPT1:".."LPT3:" are the
// printers) for output, created or emptied. Any failure sets `error` to -99
// and nothing else.
void REPORTLINE(Twinx& t, const std::string& name, platform::File& handle, const std::string& text,
                int& error);
// The five header lines, at the start of every search with a destination open.
void REPORTHEAD(Twinx& t);
// The line of one automatic deletion: top CurRec, deleted BottomRec.
void REPORTDEL(Twinx& t);
// Apply the destination picked: 1 None, 2..4 a printer, 5 a file; any other
// choice changes nothing.
void REPORTDEST(Twinx& t, int choice);
// The destination pick of the Params dialog, then REPORTDEST.
void reportDestPick(Twinx& t);

// The texts of the report lines.
std::vector<std::string> reportHeadLines(const std::string& tableName, const std::tm& date);
std::string deletionLine(int64_t top, int64_t bottom);
std::string deletedCountLine(int count);

}  // namespace twinx
