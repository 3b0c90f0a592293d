#include "params/report.hpp"

#include <cstdio>

#include "platform/text.hpp"

namespace twinx {
namespace {

constexpr int kReportFailed = -99;

}  // namespace

std::vector<std::string> reportHeadLines(const std::string& tableName, const std::tm& date) {
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, "%02d-%02d-%04d", date.tm_mon + 1, date.tm_mday,
                date.tm_year + 1900);
  return {"Twinx Version 1.1 Deletion Report", " ", "FileName..: " + tableName,
          std::string("Print Date: ") + stamp, " "};
}

std::string deletionLine(int64_t top, int64_t bottom) {
  return "Record " + numText(top) + " = Record " + numText(bottom) + ". Deleted Record " +
         numText(bottom);
}

std::string deletedCountLine(int count) { return "Number of records deleted: " + numText(count); }

void REPORTLINE(const std::string& name, platform::File& handle, const std::string& text,
                int& error) {
  if (text.empty()) {
    handle.close();
    if (!handle.open(withoutTrailingBlanks(name), platform::File::Mode::Create)) error = kReportFailed;
    return;
  }
  // One write per line, straight to the file: a line is in the report before
  // the caller goes on, even if the program is killed afterwards.
  std::string line = text + "\r\n";
  if (!handle.isOpen()) {
    error = kReportFailed;
    return;
  }
  int64_t written = 0;
  if (!handle.append(line.data(), static_cast<int64_t>(line.size()), &written)) {
    error = kReportFailed;
    // A line cut short by a full disk is taken out again, so that the
    // report never names a record that its line did not mean. (The file is
    // measured only then: a size asked for at every line costs a system
    // call per deletion.)
    const int64_t now = handle.size();
    if (written > 0 && now >= written) handle.truncate(now - written);
  }
}

void REPORTLINE(ParamState& params, const std::string& text) {
  REPORTLINE(params.reportDestination(), params.ReportFile, text, params.ReportError);
}

void REPORTHEAD(ParamState& params, const std::string& tableName) {
  for (const std::string& line : reportHeadLines(tableName, platform::today())) REPORTLINE(params, line);
}

void REPORTDEL(ParamState& params, int64_t top, int64_t bottom) {
  REPORTLINE(params, deletionLine(top, bottom));
}

void UNREPORTDEL(ParamState& params, int64_t top, int64_t bottom) {
  platform::File& report = params.ReportFile;
  if (!report.isOpen()) return;
  const int64_t line = static_cast<int64_t>(deletionLine(top, bottom).size()) + 2;
  const int64_t size = params.Params[ReportParam] == "-" ? -1 : report.size();
  if (size >= line && report.truncate(size - line)) return;
  REPORTLINE(params, "Record " + std::to_string(bottom) + " was not deleted: the table could not be written.");
}

}  // namespace twinx
