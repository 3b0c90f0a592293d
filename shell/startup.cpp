/*
 * Turns the command line and the terminal's size into a screen layout, then shows the start screen
 * and the main menu. decideScreen combines the parsed options with the code from DETECTDISPLAY,
 * and its lines and colour are what setGeometry takes. The geometry has to be set before
 * STARTSCREEN, which places its box around MidRow.
 */
#include "shell/startup.hpp"

#include "tui/frame.hpp"
#include "shell/menus.hpp"
#include "tui/colours.hpp"
#include "tui/dialog.hpp"
#include "tui/keyboard.hpp"
#include "tui/screen.hpp"

namespace twinx {
CommandLine parseCommandLine(const std::string& tail) {
  std::string t = tail;
  size_t start = t.find_first_not_of(' ');
  t = start == std::string::npos ? "" : t.substr(start);
  for (char& c : t)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  CommandLine cmd;
  size_t at = t.find("/L:");
  // Two characters at most are taken after "/L:", so "/L:433" asks for 43 lines.
  if (at != std::string::npos) cmd.requestedLines = static_cast<int>(basicInteger(t.substr(at + 3, 2), -99, 99));
  cmd.monochrome = t.find("/M") != std::string::npos;
  at = t.find("/CP:");
  if (at != std::string::npos) {
    const size_t end = t.find_first_of(" /", at + 4);
    // The length leaves out the four characters of "/CP:": in "/CP:1252 /M" the blank is at 8, and
    // 8 - 0 - 4 gives "1252".
    cmd.codePage = t.substr(at + 4, end == std::string::npos ? std::string::npos : end - at - 4);
  }
  return cmd;
}

bool applyCodePageOption(TableState& table, const CommandLine& cmd) {
  if (cmd.codePage.empty()) return true;
  table.CommandCodePage = platform::codePageNamed(cmd.codePage);
  return table.CommandCodePage.has_value();
}

int DETECTDISPLAY(int terminalLines, bool hasColours) {
  if (terminalLines >= 50) return hasColours ? 7 : 6;
  if (terminalLines >= 43) return hasColours ? 5 : 4;
  return hasColours ? 3 : 1;
}

ScreenChoice decideScreen(int code, const CommandLine& cmd) {
  ScreenChoice c;
  if (cmd.requestedLines == 0) {
    switch (code) {
      case 3: c = {25, 1}; break;
      case 4: c = {43, 0}; break;
      case 5: c = {43, 1}; break;
      case 6: case 8: c = {50, 0}; break;
      case 7: case 9: c = {50, 1}; break;
      default: c = {25, 0}; break;
    }
  } else {
    c.lines = cmd.requestedLines;
    c.colour = (code == 3 || code == 5 || code == 7) ? 1 : 0;
  }
  if (cmd.monochrome) c.colour = 0;
  // Any other height, such as 30 from "/L:30", becomes 25.
  if (c.lines != 25 && c.lines != 43 && c.lines != 50) c.lines = 25;
  return c;
}

void setGeometry(Ui& ui, int lines, int colour) {
  ui.ScreenLines = lines;
  ui.ColourDisplay = colour;
  ui.NarrowShadow = lines > 25 ? 1 : 0;
  // The rows below follow from this one: 25 lines give MidRow 12, LowerFieldRow 14 and FieldRows
  // 8; 50 lines give 24, 26 and 20.
  ui.MidRow = lines == 25 ? 12 : (lines == 43 ? 21 : 24);
  ui.LowerFieldRow = ui.MidRow + 2;
  ui.FieldRows = ui.MidRow - 4;
  ui.screen.setLines(lines);
}

void loadStartupFiles(Ui& ui) {
  // The colours come first, because the current colour is taken from them and setTextMode then
  // fills the screen with it.
  LOADCOLORS(ui);
  setColour(ui, MenuBarSlot);
  LOADMSGS(ui);
}

void setTextMode(Ui& ui) {
  ui.screen.fill(' ', ui.CurrentAttr);
  INITFRAME(ui);
}

void startScreenLayer(Twinx& t) {
  loadStartupFiles(t.ui);
  setTextMode(t.ui);
}

void STARTSCREEN(Ui& ui) {
  SAVESCREEN(ui, 1);
  POPBOX(ui, ui.MidRow - 7, ui.MidRow + 8, 19, 61);
  uint8_t attr = ui.attr(DialogSlot);
  PRINTAT(ui, "Twinx 1.1", 0, ui.MidRow - 6, 36, attr);
  PRINTAT(ui, "Duplicate Record Deleter", 0, ui.MidRow - 5, 30, attr);
  PRINTAT(ui, "Hit Any Key To Continue", 0, ui.MidRow + 7, 30, attr);
  GETKEY(ui);
  RESTSCREEN(ui, 1);
}

void runTwinx(Twinx& t) {
  STARTSCREEN(t.ui);
  MAINMENU(t);
}

}  // namespace twinx
