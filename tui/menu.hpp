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

// The hot-key string of a menu: its hot letters, Esc, then FKeyCodes.
std::string menuKeys(const std::string& hotLetters);

// How a menu bar ended.
struct MenuResult {
  // The item current at Enter or whose hot letter was typed (1-based);
  // n + 1 for Esc; for a function key, the item current when it was
  // pressed.
  int choice = 1;
  int key = 0;          // the character that ended the bar, in upper case; 0 for an extended key
  int scan = 0;         // the scan code of the extended key that ended it; 0 for a character
  int highlighted = 1;  // the item highlighted when the last key was pressed
};

// The items of `list` across `row` from `left` to `right`, `current`
// highlighted, run until Enter, a key of `hotKeys` (hot letters of items
// 1, 2, ..., Esc, then function-key codes) ends it. A page of items starts
// from ui.MenuFirstShown while the current item is on it, and is left
// there for the next bar.
MenuResult PICK1234(Ui& ui, int page, int row, int left, int right, const MenuList& list, int current,
                    uint8_t normal, uint8_t letter, uint8_t highlight, const std::string& hotKeys);
// PICK1234 on the bottom row in the menu colours.
MenuResult MENUBAR(Ui& ui, const MenuList& list, int current, const std::string& hotKeys);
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
