#include "params/screens/reportdest.hpp"

#include "params/report.hpp"
#include "platform/text.hpp"
#include "tui/dialog.hpp"
#include "tui/inputbox.hpp"
#include "tui/menu.hpp"
#include "tui/pick.hpp"
#include "tui/screen.hpp"

namespace twinx {
namespace {

// The printers are devices; the file layer knows them by these names.
const char* const kPrinters[] = {"LPT1:", "LPT2:", "LPT3:"};

// Destination "File...": ask for a name, open it for appending. A name that
// cannot be opened keeps the previous destination in force.
void chooseReportFile(Ui& ui, ParamState& params) {
  InputResult answer = INPUTBOX(ui, "Report", " Report file name (.DEL added): ", 8, "");
  std::string base = withoutTrailingBlanks(answer.text);
  if (answer.cancelled || base.empty()) return;
  std::string name = base + ".DEL";
  platform::File file;
  if (!file.open(name, platform::File::Mode::Append)) {
    // A report that is there but refuses to be written to, or one that
    // cannot be made at all (a read-only directory, a full disk).
    if (platform::fileExists(name))
      SHOWMSG(ui, Msg::CannotOpenReadWrite);
    else
      SHOWMSG(ui, Msg::CannotWriteFile, {name});
    return;
  }
  params.Params[ReportParam] = name;
  params.ReportFile = std::move(file);
}

void choosePrinter(Ui& ui, ParamState& params, int printer) {
  platform::File device;
  params.ReportError = 0;
  REPORTLINE(kPrinters[printer], device, "", params.ReportError);
  if (params.ReportError != 0) {
    SHOWMSG(ui, Msg::PrinterUnavailable);
    return;
  }
  params.Params[ReportParam] = kPrinters[printer];
  params.ReportFile = std::move(device);
}

}  // namespace

void REPORTDEST(Ui& ui, ParamState& params, int choice) {
  switch (choice) {
    case 1:
      params.ReportFile.close();
      params.Params[ReportParam] = "None";
      break;
    case 2:
    case 3:
    case 4:
      choosePrinter(ui, params, choice - 2);
      break;
    case 5:
      chooseReportFile(ui, params);
      break;
    default:
      break;
  }
}

void reportDestPick(Ui& ui, ParamState& params) {
  const MenuList& list = menus::ReportDest;
  int n = static_cast<int>(list.items.size());
  PickSpec spec;
  for (int i = 1; i <= n; ++i) {
    const int hot = i <= static_cast<int>(list.positions.size()) ? list.positions[i - 1] - '0' : 0;
    spec.entries.push_back({list.items[i - 1], hot});
  }
  SAVESCREEN(ui, 4);
  spec.hotKeys = menuKeys("N123F");
  spec.top = ui.MidRow - 3;
  spec.bottom = ui.MidRow + 3;
  spec.left = 35;
  spec.right = 45;
  const PickResult pick = PICKLIST(ui, spec);
  RESTSCREEN(ui, 4);
  if (pick.choice == n + 1) return;  // Esc
  REPORTDEST(ui, params, pick.choice);
}

}  // namespace twinx
