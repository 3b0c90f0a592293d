#include "params/report.hpp"

#include <cstdio>

#include "tui/inputbox.hpp"
#include "tui/dialog.hpp"
#include "tui/menu.hpp"
#include "tui/pick.hpp"
#include "tui/screen.hpp"

namespace twinx {
namespace {

constexpr int kReportFailed = -99;

std::string withoutTrailingBlanks(const std::string& s) {
  size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

// The printers are devices; the file layer knows them by these names.
const char* const kPrinters[] = {"LPT1:", "LPT2:", "LPT3:"};

// Destination "File...": ask for a name, open it for appending. A name that
// cannot be opened keeps the previous destination in force.
void chooseReportFile(Twinx& t) {
  InputResult answer = INPUTBOX(t.ui, "Report", " Report file name (.DEL added): ", 8, "");
  std::string base = withoutTrailingBlanks(answer.text);
  if (answer.cancelled || base.empty()) return;
  std::string name = base + ".DEL";
  platform::File file;
  if (!file.open(name, platform::File::Mode::Append)) {
    // A report that is there but refuses to be written to, or one that
    // cannot be made at all (a read-only directory, a full disk).
    if (platform::fileExists(name))
      showMessage(t.ui, 19);
    else
      showMessage(t.ui, 10, name);
    return;
  }
  t.params.Params[10] = name;
  t.params.ReportFile = std::move(file);
}

void choosePrinter(Twinx& t, int printer) {
  platform::File device;
  t.params.ReportError = 0;
  REPORTLINE(t, kPrinters[printer], device, "", t.params.ReportError);
  if (t.params.ReportError != 0) {
    showMessage(t.ui, 13);
    return;
  }
  t.params.Params[10] = kPrinters[printer];
  t.params.ReportFile = std::move(device);
}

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

void REPORTLINE(Twinx&, const std::string& name, platform::File& handle, const std::string& text,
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
  const int64_t before = handle.size();
  if (!handle.append(line.data(), static_cast<int64_t>(line.size()))) {
    error = kReportFailed;
    // A line cut short by a full disk is taken out again, so that the
    // report never names a record that its line did not mean.
    if (handle.size() > before) handle.truncate(before);
  }
}

void REPORTHEAD(Twinx& t) {
  for (const std::string& line : reportHeadLines(t.table.TableName, platform::today()))
    REPORTLINE(t, t.params.Params[10], t.params.ReportFile, line, t.params.ReportError);
}

void REPORTDEL(Twinx& t) {
  REPORTLINE(t, t.params.Params[10], t.params.ReportFile,
             deletionLine(t.table.CurRec, t.table.BottomRec), t.params.ReportError);
}

void REPORTDEST(Twinx& t, int choice) {
  switch (choice) {
    case 1:
      t.params.ReportFile.close();
      t.params.Params[10] = "None";
      break;
    case 2:
    case 3:
    case 4:
      choosePrinter(t, choice - 2);
      break;
    case 5:
      chooseReportFile(t);
      break;
    default:
      break;
  }
}

void reportDestPick(Twinx& t) {
  Ui& ui = t.ui;
  resetPickList(ui);
  const MenuList& list = menus::ReportDest;
  int n = static_cast<int>(list.items.size());
  ui.PickHotPos[0] = n;
  for (int i = 1; i <= n; ++i) {
    ui.PickItems[i] = list.items[i - 1];
    ui.PickHotPos[i] = i <= static_cast<int>(list.positions.size()) ? list.positions[i - 1] - '0' : 0;
    ui.PickMarks[i] = 0;
  }
  SAVESCREEN(ui, 4);
  ui.MenuHotKeys = menuKeys(ui, "N123F");
  ui.PickTop = ui.MidRow - 3;
  ui.PickBottom = ui.MidRow + 3;
  ui.PickLeft = 35;
  ui.PickRight = 45;
  ui.PickChoice = 1;
  PICKLIST(ui);
  RESTSCREEN(ui, 4);
  if (ui.PickChoice == n + 1) return;  // Esc
  REPORTDEST(t, ui.PickChoice);
}

}  // namespace twinx
