/*
 * Draws and runs the one-row menu bars and holds the item tables they show. PICK1234 does the
 * work: it lays out a Bar, reads keys that move the highlight, and stops on Enter, a hot letter,
 * Esc or a listed function key. MENUBAR calls it for the bottom row in the menu colours, and
 * menuPass wraps that for menu loops, keeping the remembered item and passing function keys to
 * ui.functionKeys. Hot letters must stand in item order, because a letter's position in the
 * hot-key string becomes the item number. The page shown lives in ui.MenuFirstShown, which
 * successive bars share.
 */
#include "tui/menu.hpp"

#include <algorithm>

#include "tui/keyboard.hpp"
#include "tui/screen.hpp"

namespace twinx {

namespace menus {
const MenuList Main{"", {"File", "Search", "Goto", "Utils", "About", "Quit"}};
const MenuList Pair{"8811111", {"Delete 1", "Delete 2", "Zoom", "Memo", "Undelete", "Continue", "Stop"}};
// Digit i is the 1-based column of item i's hot letter: the 2 for "Index" marks its n and the 2
// for "Recall" its e, while "Info" and "Return" use their first letters. An empty string means
// column 1 throughout.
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

// The order carries meaning: with one letter per item, Esc lands at position n + 1, which callers
// read as "no item chosen".
std::string menuKeys(const std::string& hotLetters) {
  return hotLetters + EscKey + FKeyCodes;
}

namespace {

// One run of PICK1234: the list, where the bar lies and how its items are
// spaced.
struct Bar {
  const MenuList& list;
  int row, left, right;
  uint8_t normal, letter;
  int n = 0, w = 0, perPage = 1;
  // A reference, so paging inside the bar writes straight through to ui.MenuFirstShown.
  int& first;  // the first item of the page shown (kept in the Ui)

  // The column of the k-th slot on the page, k from 1. With left 1 and items 6 wide, the slots
  // start at columns 3, 10 and 17.
  int slot(int k) const { return left + 2 + (k - 1) * (w + 1); }
  int column(int item) const { return slot(item - first + 1); }
  bool onPage(int item) const { return item >= first && item < first + perPage; }
  // The cell of an item's hot letter (1-based), 0 for none.
  int hotPos(int item) const {
    if (list.positions.empty()) return 1;
    const size_t i = static_cast<size_t>(item - 1);
    const char c = i < list.positions.size() ? list.positions[i] : ' ';
    return c >= '0' && c <= '9' ? c - '0' : 0;
  }
};

Bar barLayout(Ui& ui, const MenuList& list, int row, int left, int right, uint8_t normal,
              uint8_t letter) {
  Bar bar{list, row, left, right, normal, letter, static_cast<int>(list.items.size()), 0, 1,
          ui.MenuFirstShown};
  for (const std::string& item : list.items) bar.w = std::max(bar.w, static_cast<int>(item.size()));
  // For 18-character items between columns 1 and 80 this is (79 - 3) / 19 = 4 items a page. The
  // lower bound of 1 keeps the page steps in placePage from being zero, which would loop forever.
  bar.perPage = std::max(1, ((right - left) - 3) / (bar.w + 1));
  return bar;
}

// Moves the page by whole pages until it holds the current item. The start may be left over from
// another list, so it is brought back to 1 when the items fit on one page or it has dropped below
// 1.
void placePage(Bar& bar, int current) {
  int& first = bar.first;
  if (bar.perPage >= bar.n || first < 1) first = 1;
  while (current < first) first -= bar.perPage;
  while (current >= first + bar.perPage) first += bar.perPage;
  if (first < 1) first = 1;
}

void drawItem(Ui& ui, const Bar& bar, int item) {
  if (item < 1 || item > bar.n) return;
  int col = bar.column(item);
  std::string text = bar.list.items[static_cast<size_t>(item - 1)];
  text.resize(static_cast<size_t>(bar.w), ' ');
  PRINTAT(ui, text, 0, bar.row, col, bar.normal);
  // A hot position of 0 means the item has no marked letter.
  if (const int hot = bar.hotPos(item)) PAINTAT(ui, 0, bar.row, col + hot - 1, bar.letter, 1);
}

void drawBar(Ui& ui, const Bar& bar) {
  PRINTAT(ui, std::string(static_cast<size_t>(bar.right - bar.left + 1), ' '), 0, bar.row, bar.left,
          bar.normal);
  for (int k = 1; k <= bar.perPage; ++k) {
    int item = bar.first + k - 1;
    if (item <= bar.n) drawItem(ui, bar, item);
  }
}

// Position of a one-character key among the hot letters and Esc (the part
// of the hot-key string before the two-character function-key codes).
int hotKeyPosition(const std::string& hotKeys, char c) {
  // The function-key codes begin with a zero byte, so cutting there keeps their second bytes from
  // being taken for hot letters.
  size_t end = hotKeys.find('\0');
  std::string singles = hotKeys.substr(0, end);
  size_t at = singles.find(c);
  return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

bool isFunctionKeyIn(const std::string& hotKeys, const Key& key) {
  return key.size() == 2 && hotKeys.find(key) != std::string::npos;
}

}  // namespace

MenuResult PICK1234(Ui& ui, int page, int row, int left, int right, const MenuList& list, int current,
                    uint8_t normal, uint8_t letter, uint8_t highlight, const std::string& hotKeys) {
  (void)page;
  Bar bar = barLayout(ui, list, row, left, right, normal, letter);
  const int n = bar.n;
  // A remembered item may lie outside this list, so it is brought into range before the page is
  // placed.
  current = std::clamp(current, 1, std::max(1, n));
  placePage(bar, current);
  drawBar(ui, bar);
  auto highlightCurrent = [&] { PAINTAT(ui, 0, row, bar.column(current), highlight, bar.w); };
  highlightCurrent();
  MenuResult result;
  for (;;) {
    Key key = GETKEY(ui);
    result.scan = 0;
    result.key = 0;
    int scan = scanOf(key);
    if (scan) {
      result.scan = scan;
    } else {
      char c = key[0];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      key[0] = c;
      result.key = static_cast<unsigned char>(c);
    }
    // Recorded before a hot key changes the current item, so after Esc the caller still learns
    // where the highlight stood.
    result.highlighted = current;
    if (key == "\r") break;
    if (!scan) {
      // Esc gives n + 1 here, which is why the closing redraw checks the range before it touches
      // the bar.
      if (int q = hotKeyPosition(hotKeys, key[0])) {
        current = q;
        break;
      }
    } else if (isFunctionKeyIn(hotKeys, key)) {
      break;
    }
    // Repaints the item in its normal colours to take the highlight off before moving.
    drawItem(ui, bar, current);
    switch (scan) {
      // Up and Down move by a page. With 10 items, 4 to a page, Down goes 3, 7, 10 (11 clamped),
      // then 1; Up from anywhere on a page starting at item 1 goes to item 10.
      case keys::Up: case keys::PgUp: current = bar.first == 1 ? n : current - bar.perPage; break;
      case keys::Down: case keys::PgDn: current = current == n ? 1 : current + bar.perPage; break;
      case keys::Right: current = current == n ? 1 : current + 1; break;
      case keys::Left: current = current == 1 ? n : current - 1; break;
      // Home goes to the start of the page shown, whereas End goes to the end of the whole list.
      case keys::Home: current = bar.first; break;
      case keys::End: current = n; break;
      default: break;
    }
    current = std::clamp(current, 1, n);
    if (!bar.onPage(current)) {
      placePage(bar, current);
      drawBar(ui, bar);
    }
    highlightCurrent();
  }
  // Finish: every shown item in the normal colours, the current one highlighted.
  if (current >= 1 && current <= n && bar.onPage(current)) {
    drawBar(ui, bar);
    highlightCurrent();
  }
  result.choice = current;
  return result;
}

MenuResult MENUBAR(Ui& ui, const MenuList& list, int current, const std::string& hotKeys) {
  return PICK1234(ui, 0, ui.ScreenLines, 1, 80, list, current, ui.attr(MenuBarSlot),
                  ui.attr(MenuLetterSlot), ui.attr(MenuItemSlot), hotKeys);
}

void CLEARBAR(Ui& ui) {
  CLEAR(ui, ui.ScreenLines - 1, 1, ui.ScreenLines, 80, ' ', ui.attr(MenuBarSlot));
}

void FKEYLINE(Ui& ui) {
  gotoRC(ui, ui.ScreenLines - 1, 1);
  const auto& pairs = menus::FKeyLegend.items;
  // The legend list alternates key name and label, hence the step of two. The last pair gets no
  // blank after it: ten pairs and nine blanks fill exactly 80 columns.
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
  if (withLegend) FKEYLINE(ui);
  const MenuResult bar = MENUBAR(ui, list, item, menuKeys(hotLetters));
  // Esc (item n + 1) leaves the highlight where it stood, so a menu that
  // stays up after Esc shows its bar as before.
  item = bar.choice <= static_cast<int>(list.items.size()) ? bar.choice : bar.highlighted;
  if (bar.scan >= 59 && bar.scan <= 68) {
    // Set before the handler runs, so a help command finds the topic of this menu. The 0 returned
    // cannot be mistaken for a choice, as those start at 1.
    ui.HelpTopic = helpTopic;
    if (ui.functionKeys) ui.functionKeys->act(bar.scan);
    return 0;
  }
  return bar.choice;
}

}  // namespace twinx
