#include "tui/menu.hpp"

#include <algorithm>

#include "tui/keyboard.hpp"
#include "tui/screen.hpp"

namespace twinx {

namespace menus {
const MenuList Main{"", {"File", "Search", "Goto", "Utils", "About", "Quit"}};
const MenuList Pair{"8811111", {"Delete 1", "Delete 2", "Zoom", "Memo", "Undelete", "Continue", "Stop"}};
const MenuList File{"11111221", {"Use", "Info", "Params", "Save", "Load", "Index", "Recall", "Return"}};
const MenuList Goto{"", {"Goto #", "Next", "Prev", "Deleted", "Return"}};
const MenuList IndexGoto{"", {"Top", "Next", "Prev", "Advance", "Deleted", "Return"}};
const MenuList Utils{"", {"Set colors", "Undo", "Return"}};
const MenuList ParamList{"1131111821",
                         {"1st Search Field: ", "2nd Search Field: ", "Sort Field      : ",
                          "Index           : ", "Format          : ", "Soundex         : ",
                          "Alphanumer. only: ", "Search Type     : ", "Exclude Field   : ",
                          "Print Report    : "}};
const MenuList Memo{"661", {"Memo 1", "Memo 2", "Return"}};
const MenuList Zoom{"661", {"Zoom 1", "Zoom 2", "Return"}};
const MenuList Recall{"881", {"Recall 1", "Recall 2", "Return"}};
const MenuList ReportDest{"14441", {"None", "LPT1:", "LPT2:", "LPT3:", "File..."}};
const MenuList FKeyLegend{"", {"F1", "Help", "F2", "Swap", "F3", "Del1", "F4", "Del2", "F5", "Undl1",
                               "F6", "Undl2", "F7", "Zm1", "F8", "Zm2", "F9", "Mmo1", "F10", "Mmo2"}};
}  // namespace menus

void LOADMENU(Ui& ui, const MenuList& list) {
  int n = static_cast<int>(list.items.size());
  ui.MenuHotPos[0] = n;
  for (int i = 1; i <= n && i <= 10; ++i) {
    ui.MenuItems[i] = list.items[i - 1];
    if (list.positions.empty()) {
      ui.MenuHotPos[i] = 1;
    } else {
      char c = i <= static_cast<int>(list.positions.size()) ? list.positions[i - 1] : ' ';
      ui.MenuHotPos[i] = (c >= '0' && c <= '9') ? c - '0' : 0;
    }
  }
}

std::string menuKeys(const Ui& ui, const std::string& hotLetters) {
  return hotLetters + ui.EscKey + ui.FKeyCodes;
}

namespace {

struct BarLayout {
  int n, w, perPage;
  int slot(int k, int left) const { return left + 2 + (k - 1) * (w + 1); }
};

BarLayout barLayout(const Ui& ui, int left, int right) {
  BarLayout l{ui.MenuHotPos[0], 0, 0};
  for (int i = 1; i <= l.n; ++i) l.w = std::max(l.w, static_cast<int>(ui.MenuItems[i].size()));
  l.perPage = std::max(1, ((right - left) - 3) / (l.w + 1));
  return l;
}

void placePage(Ui& ui, const BarLayout& l, int current) {
  int& first = ui.MenuFirstShown;
  if (l.perPage >= l.n || first < 1) first = 1;
  while (current < first) first -= l.perPage;
  while (current >= first + l.perPage) first += l.perPage;
  if (first < 1) first = 1;
}

bool onPage(const Ui& ui, const BarLayout& l, int item) {
  return item >= ui.MenuFirstShown && item < ui.MenuFirstShown + l.perPage;
}

int itemColumn(const Ui& ui, const BarLayout& l, int item, int left) {
  return l.slot(item - ui.MenuFirstShown + 1, left);
}

void drawItem(Ui& ui, const BarLayout& l, int item, int row, int left, uint8_t normal, uint8_t letter) {
  int col = itemColumn(ui, l, item, left);
  std::string text = ui.MenuItems[item];
  text.resize(static_cast<size_t>(l.w), ' ');
  PRINTAT(ui, text, 0, row, col, normal);
  if (ui.MenuHotPos[item] != 0) PAINTAT(ui, 0, row, col + ui.MenuHotPos[item] - 1, letter, 1);
}

void drawBar(Ui& ui, const BarLayout& l, int row, int left, int right, uint8_t normal, uint8_t letter) {
  PRINTAT(ui, std::string(static_cast<size_t>(right - left + 1), ' '), 0, row, left, normal);
  for (int k = 1; k <= l.perPage; ++k) {
    int item = ui.MenuFirstShown + k - 1;
    if (item <= l.n) drawItem(ui, l, item, row, left, normal, letter);
  }
}

// Position of a one-character key among the hot letters and Esc (the part
// of the hot-key string before the two-character function-key codes).
int hotKeyPosition(const std::string& hotKeys, char c) {
  size_t end = hotKeys.find('\0');
  std::string singles = hotKeys.substr(0, end);
  size_t at = singles.find(c);
  return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

bool isFunctionKeyIn(const std::string& hotKeys, const Key& key) {
  return key.size() == 2 && hotKeys.find(key) != std::string::npos;
}

}  // namespace

void PICK1234(Ui& ui, int page, int row, int left, int right, int& current, uint8_t normal,
              uint8_t letter, uint8_t highlight, const std::string& hotKeys) {
  (void)page;
  BarLayout l = barLayout(ui, left, right);
  current = std::clamp(current, 1, std::max(1, l.n));
  placePage(ui, l, current);
  drawBar(ui, l, row, left, right, normal, letter);
  auto highlightCurrent = [&] { PAINTAT(ui, 0, row, itemColumn(ui, l, current, left), highlight, l.w); };
  highlightCurrent();
  ui.MenuScan = 0;
  ui.MenuKey = 0;
  for (;;) {
    Key key = GETKEY(ui);
    ui.MenuScan = 0;
    ui.MenuKey = 0;
    int scan = scanOf(key);
    if (scan) {
      ui.MenuScan = scan;
    } else {
      char c = key[0];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      key[0] = c;
      ui.MenuKey = static_cast<unsigned char>(c);
    }
    ui.MenuHighlight = current;
    if (key == "\r") break;
    if (!scan) {
      if (int q = hotKeyPosition(hotKeys, key[0])) {
        current = q;
        break;
      }
    } else if (isFunctionKeyIn(hotKeys, key)) {
      break;
    }
    drawItem(ui, l, current, row, left, normal, letter);
    switch (scan) {
      case 72: case 73: current = ui.MenuFirstShown == 1 ? l.n : current - l.perPage; break;
      case 80: case 81: current = current == l.n ? 1 : current + l.perPage; break;
      case 77: current = current == l.n ? 1 : current + 1; break;
      case 75: current = current == 1 ? l.n : current - 1; break;
      case 71: current = ui.MenuFirstShown; break;
      case 79: current = l.n; break;
      default: break;
    }
    current = std::clamp(current, 1, l.n);
    if (!onPage(ui, l, current)) {
      placePage(ui, l, current);
      drawBar(ui, l, row, left, right, normal, letter);
    }
    highlightCurrent();
  }
  // Finish: every shown item in the normal colours, the current one highlighted.
  if (current >= 1 && current <= l.n && onPage(ui, l, current)) {
    drawBar(ui, l, row, left, right, normal, letter);
    highlightCurrent();
  }
}

void MENUBAR(Ui& ui) {
  PICK1234(ui, 0, ui.ScreenLines, 1, 80, ui.MenuChoice, ui.attr(MenuBarSlot), ui.attr(MenuLetterSlot),
           ui.attr(MenuItemSlot), ui.MenuHotKeys);
}

void CLEARBAR(Ui& ui) {
  CLEAR(ui, ui.ScreenLines - 1, 1, ui.ScreenLines, 80, ' ', ui.attr(MenuBarSlot));
}

void FKEYLINE(Ui& ui) {
  gotoRC(ui, ui.ScreenLines - 1, 1);
  const auto& pairs = menus::FKeyLegend.items;
  for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
    setColour(ui, MenuLetterSlot);
    PRINTCUR(ui, pairs[i]);
    setColour(ui, MenuBarSlot);
    PRINTCUR(ui, ":" + pairs[i + 1] + (i + 2 < pairs.size() ? " " : ""));
  }
  gotoRC(ui, ui.ScreenLines - 2, 1);
}

int menuPass(Ui& ui, const MenuList& list, const std::string& hotLetters, int& item,
             const std::string& helpTopic, bool withLegend) {
  ui.MenuHotKeys = menuKeys(ui, hotLetters);
  LOADMENU(ui, list);
  if (withLegend) FKEYLINE(ui);
  ui.MenuChoice = item;
  MENUBAR(ui);
  // Esc (item n + 1) leaves the highlight where it stood, so a menu that
  // stays up after Esc shows its bar as before.
  item = ui.MenuChoice <= static_cast<int>(list.items.size()) ? ui.MenuChoice : ui.MenuHighlight;
  if (ui.MenuScan >= 59 && ui.MenuScan <= 68) {
    ui.HelpTopic = helpTopic;
    if (ui.functionKeys) ui.functionKeys->act(ui.MenuScan);
    return 0;
  }
  return ui.MenuChoice;
}

}  // namespace twinx
