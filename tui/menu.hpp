#pragma once
// The menu bar on the bottom row and the built-in menu table.
#include <string>
#include <vector>

#include "tui/ui.hpp"

namespace twinx {

// One list of the built-in text table: the hot-letter position string and
// the item texts.
struct MenuList {
  std::string positions;
  std::vector<std::string> items;
};

namespace menus {
extern const MenuList Main, Pair, File, Goto, IndexGoto, Utils, ParamList, Memo, Zoom, Recall,
    ReportDest, FKeyLegend;
}

// Load `list` (n = its item count) into MenuItems and MenuHotPos.
void LOADMENU(Ui& ui, const MenuList& list);
// The hot-key string of a menu: its hot letters, Esc, then FKeyCodes.
std::string menuKeys(const Ui& ui, const std::string& hotLetters);
void PICK1234(Ui& ui, int page, int row, int left, int right, int& current, uint8_t normal,
              uint8_t letter, uint8_t highlight, const std::string& hotKeys);
void MENUBAR(Ui& ui);
void CLEARBAR(Ui& ui);
// The function-key legend on the second-last row.
void FKEYLINE(Ui& ui);

// What a function key pressed in a menu does. The program installs one
// handler in Ui::functionKeys when it builds its state, so that every menu,
// whichever screen shows it, runs the same function-key commands; with no
// handler installed a function key in a menu does nothing.
class FunctionKeys {
 public:
  virtual ~FunctionKeys() = default;
  // Run the command of the function key with this scan code (59..68).
  virtual void act(int scan) = 0;
};

// One pass of a menu loop: load `list`, show the bar starting on `item`
// (kept as the new remembered item); for a function key set HelpTopic to
// `helpTopic` and hand the key to ui.functionKeys. Returns the item chosen
// (n + 1 for Esc), or 0 when a function key ended the pass. `withLegend`
// draws FKEYLINE first.
int menuPass(Ui& ui, const MenuList& list, const std::string& hotLetters, int& item,
             const std::string& helpTopic, bool withLegend);

}  // namespace twinx
