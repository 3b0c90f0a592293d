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

}  // namespace twinx
