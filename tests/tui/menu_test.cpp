/*
 * Checks the menu bar at the foot of a 25-line screen: its colours, the keys that end it or move
 * in it, and its clearing. The harness must be booted before runBar queues the keys, runs MENUBAR
 * and copies out the result. Drawing checks pass no keys and inspect the bar left on screen.
 */
#include <gtest/gtest.h>

#include "tests/harness/harness.hpp"
#include "tui/menu.hpp"
#include "tui/screen.hpp"

namespace twinx {
namespace {

struct BarRun {
  int choice = 0, scan = 0, key = 0;
};

// The result stays all zero when the keys run out before the bar ends.
BarRun runBar(test::Harness& h, const MenuList& list, const std::string& letters, int start,
              const std::string& keys) {
  h.keys(keys);
  BarRun r;
  h.run([&](Twinx& t) {
    const MenuResult bar = MENUBAR(t.ui, list, start, menuKeys(letters));
    r.choice = bar.choice;
    r.scan = bar.scan;
    r.key = bar.key;
  });
  return r;
}

TEST(MenuBar, MainMenuSlotsAndColours) {
  test::Harness h(25);
  h.boot();
  runBar(h, menus::Main, "FSGUAQ", 1, "");
  EXPECT_TEXT_AT(h, 25, 1, "  File   Search Goto   Utils  About  Quit  ");
  // Slots are one column wider than the longest item: "Search" has 6 letters, so items start at 3,
  // 10, 17.
  for (int col : {3, 10, 17, 24, 31, 38}) EXPECT_ATTR_AT(h, 25, col, col == 3 ? 0x71 : 0x0D);
  EXPECT_ATTR_AT(h, 25, 11, 0x0E);
  EXPECT_TRUE(h.attrAt(25, 3, 0x71, 6));  // the highlight covers the current item
}

TEST(MenuBar, KeysPickItems) {
  // Esc gives the item count plus one, here 7; a function key keeps the current item. Up from item
  // 3 goes to the last, not to item 2.
  struct Case {
    const char* keys;
    int start;
    int choice;
    int scan;
  } cases[] = {
      {"s", 1, 2, 0},         {"Q", 1, 6, 0},          {"Esc", 3, 7, 0},   {"F1", 4, 4, 59},
      {"Left Enter", 1, 6, 0}, {"Right Enter", 6, 1, 0}, {"? Enter", 2, 2, 0}, {"Up Enter", 3, 6, 0},
      {"Down Enter", 6, 1, 0}, {"End Home Enter", 3, 1, 0}, {"F2", 2, 2, 60},
  };
  for (const auto& c : cases) {
    test::Harness h(25);
    h.boot();
    BarRun r = runBar(h, menus::Main, "FSGUAQ", c.start, c.keys);
    EXPECT_EQ(r.choice, c.choice) << c.keys;
    EXPECT_EQ(r.scan, c.scan) << c.keys;
  }
}

TEST(MenuBar, PairMenuHotDigitsAndShortPositionString) {
  test::Harness h(25);
  h.boot();
  // Starting on item 3 keeps the highlight off item 2, whose digit is checked below.
  BarRun r = runBar(h, menus::Pair, "12ZMUCS", 3, "1");
  EXPECT_EQ(r.choice, 1);
  EXPECT_ATTR_AT(h, 25, 12 + 7, 0x0D);  // the "2" of "Delete 2" (position 8)
  MenuList shortList{"1", {"Alpha", "Beta"}};
  // "Alpha" has 5 letters, so "Beta" starts at 3 + 6 = 9.
  runBar(h, shortList, "AB", 1, "");
  EXPECT_ATTR_AT(h, 25, 9, 0x0E);  // "Beta" has no hot letter painted
}

TEST(MenuBar, ClearBarBlanksBothRows) {
  test::Harness h(25);
  h.boot();
  runBar(h, menus::Main, "FSGUAQ", 1, "");
  h.run([](Twinx& t) { CLEARBAR(t.ui); });
  EXPECT_TEXT_AT(h, 25, 1, std::string(80, ' '));
  EXPECT_ATTR_AT(h, 24, 1, 0x0E);
}

}  // namespace
}  // namespace twinx
