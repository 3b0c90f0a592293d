#pragma once
// The deletion report: a plain text log of automatic deletions and recalls,
// written to a .DEL file (appended to) or to a printer. The destination in
// force is the Print Report parameter, its handle ParamState::ReportFile.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "params/state.hpp"
#include "platform/files.hpp"

namespace twinx {

// With a text: write it and CR LF to `handle`. With an empty text: close
// `handle` and open `name` (trailing blanks removed; "LPT1:".."LPT3:" are the
// printers) for output, created or emptied. Any failure sets `error` to -99
// and nothing else.
void REPORTLINE(const std::string& name, platform::File& handle, const std::string& text,
                int& error);
// One line to the destination in force in `params` (a failure sets its
// ReportError).
void REPORTLINE(ParamState& params, const std::string& text);
// The five header lines for the table `tableName`, at the start of every
// search with a destination open.
void REPORTHEAD(ParamState& params, const std::string& tableName);
// The line of one automatic deletion: record `top` kept, `bottom` deleted.
void REPORTDEL(ParamState& params, int64_t top, int64_t bottom);
// Takes back the line REPORTDEL has just written for a deletion whose mark
// could then not be written: cut from the end of a report file; standard
// output (which cannot be cut) gets a line saying so instead.
void UNREPORTDEL(ParamState& params, int64_t top, int64_t bottom);

// The texts of the report lines.
std::vector<std::string> reportHeadLines(const std::string& tableName, const std::tm& date);
std::string deletionLine(int64_t top, int64_t bottom);
std::string deletedCountLine(int count);

}  // namespace twinx
