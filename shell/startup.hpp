#pragma once
// Start-up: command line, display detection, screen geometry, start screen.
#include <string>

#include "shell/twinx.hpp"

namespace twinx {

struct CommandLine {
  int requestedLines = 0;  // value of "/L:", 0 = no request
  bool monochrome = false;  // "/M"
  std::string codePage;  // value of "/CP:" (up to a blank or "/"), empty = none
};

CommandLine parseCommandLine(const std::string& tail);
// The code page of "/CP:" for every table opened; false when it names none.
bool applyCodePageOption(TableState& table, const CommandLine& cmd);
// Display code from the terminal: its height picks 25, 43 or 50 lines, its
// colour support colour or monochrome (codes 1/3, 4/5, 6/7).
int DETECTDISPLAY(int terminalLines, bool hasColours);
struct ScreenChoice {
  int lines = 25;
  int colour = 0;
};
ScreenChoice decideScreen(int displayCode, const CommandLine& cmd);
// Fix ScreenLines, ColourDisplay, NarrowShadow, MidRow, LowerFieldRow, FieldRows.
void setGeometry(Ui& ui, int lines, int colour);
// Colours, the current colour and the message file (ends the program
// without a message file).
void loadStartupFiles(Ui& ui);
// The cleared 80-column screen in the current colours and the main frame.
void setTextMode(Ui& ui);
// Both steps after the geometry.
void startScreenLayer(Twinx& t);
void STARTSCREEN(Ui& ui);
// The whole run after the geometry is fixed: never returns normally.
void runTwinx(Twinx& t);

}  // namespace twinx
