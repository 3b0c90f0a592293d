// Pick boxes: layout arithmetic, drawing, keys, the field list and the file
// picker.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.hpp"
#include "table/state.hpp"
#include "table/screens/fieldpick.hpp"
#include "tests/harness/harness.hpp"
#include "tui/pick.hpp"
#include "tui/picklayout.hpp"

namespace twinx {
namespace {

using test::Harness;

std::vector<std::string> entries(int n, int width) { return std::vector<std::string>(n, std::string(width, 'a')); }

struct LayoutCase {
  const char* name;
  int n, width, top, left, bottom, right;
  int gap, columns, rows;
};

TEST(PickLayout, GapColumnsAndRows) {
  const LayoutCase cases[] = {
      {"25 file names in the 16-64 box", 25, 12, 6, 16, 18, 64, 6, 2, 11},
      {"20 file names in the 32-48 box", 20, 12, 6, 32, 18, 48, 1, 1, 11},
      {"90 file names in the 4-76 box", 90, 12, 6, 4, 18, 76, 1, 5, 11},
      {"parameter list fits one column", 10, 34, 5, 15, 16, 66, 12, 1, 10},
      {"field list narrower than its entries", 129, 11, 14, 33, 22, 47, 1, 1, 7},
      {"few short entries spread out", 3, 4, 1, 1, 10, 40, 90, 1, 8},
      {"empty list", 0, 0, 1, 1, 10, 40, 1, 36, 8},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    const PickLayout l = pickLayout(entries(c.n, c.width), c.top, c.left, c.bottom, c.right);
    EXPECT_EQ(l.width, c.width);
    EXPECT_EQ(l.gap, c.gap);
    EXPECT_EQ(l.columns, c.columns);
    EXPECT_EQ(l.rows, c.rows);
  }
}

TEST(PickLayout, FirstShownMovesByWholeColumns) {
  PickLayout l;
  l.rows = 5;
  l.columns = 2;
  struct Case {
    int first, current, n, expected;
  } cases[] = {
      {7, 3, 10, 1},   // everything fits: page starts at 1
      {1, 10, 30, 1},  // current on the page: kept
      {1, 11, 30, 6},
      {1, 30, 30, 21},
      {21, 3, 30, 1},
      {16, 14, 30, 11},
      {0, 1, 30, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "first " << c.first << " current " << c.current);
    EXPECT_EQ(pickFirstShown(l, c.first, c.current, c.n), c.expected);
  }
}

TEST(PickLayout, FileBoxWidthFollowsTheNameCount) {
  struct Case {
    int n, left, right;
  } cases[] = {{1, 32, 48}, {20, 32, 48}, {21, 16, 64}, {40, 16, 64},
               {41, 8, 72}, {80, 8, 72},  {81, 4, 76},  {400, 4, 76}};
  for (const Case& c : cases) EXPECT_EQ(fileBoxColumns(c.n), std::make_pair(c.left, c.right)) << c.n;
}

// A box on a booted 25-line screen; entries set by each test.
class PickBoxTest : public ::testing::Test {
 protected:
  void SetUp() override { h.boot(); }
  Ui& ui() { return h.t.ui; }
  // An entry "-" stands for a separator.
  void setEntries(const std::vector<std::string>& items, const std::string& hotLetters) {
    spec = PickSpec{};
    for (const std::string& item : items) {
      PickEntry entry{item, item.empty() || item == "-" ? 0 : 1};
      entry.separator = item == "-";
      spec.entries.push_back(entry);
    }
    spec.hotKeys = hotLetters + EscKey + FKeyCodes;
  }
  // Run the box at rows 5-16, columns 15-66 and return the chosen entry
  // (0 when the keys ran out before the box ended).
  int pick(const std::string& script, int start = 1) {
    spec.top = 5;
    spec.bottom = 16;
    spec.left = 15;
    spec.right = 66;
    spec.current = start;
    h.keys(script);
    last = PickResult{};
    h.run([&](Twinx& t) { last = PICKLIST(t.ui, spec); });
    return last.choice;
  }
  uint8_t boxAttr() { return ui().attr(PickBoxSlot); }
  uint8_t letterAttr() { return ui().attr(PickLetterSlot); }
  uint8_t highAttr() { return ui().attr(PickItemSlot); }
  Harness h;
  PickSpec spec;
  PickResult last;  // how the last run of pick() ended
};

TEST_F(PickBoxTest, DrawsFrameEntriesHotLettersAndShadow) {
  setEntries({"Alpha", "Beta", "-", "Gamma"}, "ABXG");
  spec.entries[1].disabled = true;
  pick("");
  EXPECT_TEXT_AT(h, 5, 15, "╔══");
  EXPECT_TEXT_AT(h, 16, 64, "══╝");
  EXPECT_TEXT_AT(h, 10, 15, "║");
  // Gap 12 for width 5 and 4 entries; entries from column 17.
  EXPECT_TEXT_AT(h, 6, 17, "Alpha");
  EXPECT_ATTR_AT(h, 6, 17, highAttr());
  EXPECT_TRUE(h.attrAt(6, 17, highAttr(), 5));
  EXPECT_TEXT_AT(h, 7, 17, "Beta ");
  EXPECT_TRUE(h.attrAt(7, 17, letterAttr(), 5));  // disabled
  EXPECT_TEXT_AT(h, 8, 15, "├───────┤");
  EXPECT_ATTR_AT(h, 9, 17, letterAttr());  // hot letter G
  EXPECT_ATTR_AT(h, 9, 18, boxAttr());
  // Two-column shadow of attribute 7 beside and below the frame.
  EXPECT_TRUE(h.attrAt(6, 67, 0x07, 2));
  EXPECT_TRUE(h.attrAt(17, 17, 0x07, 52));
  EXPECT_NE(h.attr(17, 16), 0x07);
  EXPECT_NE(h.attr(5, 67), 0x07);
}

// Only an entry flagged as a separator is one: its text plays no part, and
// a text that starts with "-" is an entry like any other.
TEST_F(PickBoxTest, OnlyAFlaggedEntryIsASeparator) {
  struct Case {
    const char* script;
    int start, choice;
  } cases[] = {{"Down Enter", 1, 3}, {"Up Enter", 4, 3}, {"Up Up Enter", 4, 1}, {"End Up Enter", 1, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    setEntries({"abc", "-", "-dash", "abcde"}, "");
    spec.entries[1].text = std::string(30, '-');
    EXPECT_EQ(pick(c.script, c.start), c.choice);
  }
  // Slots of width 5: the separator's long text does not widen them.
  EXPECT_TEXT_AT(h, 7, 15, "├───────┤ ");
  EXPECT_TEXT_AT(h, 8, 17, "-dash");
  EXPECT_TRUE(h.attrAt(8, 17, highAttr(), 5));  // current at the end
}

TEST_F(PickBoxTest, NarrowAndNoShadow) {
  setEntries({"One", "Two"}, "OT");
  ui().NarrowShadow = 1;
  pick("");
  EXPECT_TRUE(h.attrAt(6, 67, 0x07, 1));
  EXPECT_NE(h.attr(6, 68), 0x07);
  EXPECT_TRUE(h.attrAt(17, 16, 0x07, 52));

  Harness plain;
  plain.boot();
  PickSpec one;
  one.entries = {{"One"}};
  one.noShadow = true;
  one.hotKeys = EscKey;
  const uint8_t under = plain.attr(17, 30);
  one.top = 5, one.bottom = 16, one.left = 15, one.right = 66;
  plain.run([&](Twinx& t) { PICKLIST(t.ui, one); });
  EXPECT_EQ(plain.attr(17, 30), under);
}

TEST_F(PickBoxTest, KeysMoveChooseAndEnd) {
  // Entry 2 disabled, entry 4 a separator: the cursor keys skip both.
  const std::vector<std::string> items = {"Alpha", "Beta", "Gamma", "-", "Delta", "Omega"};
  const std::string hot = "ABGXDO";
  struct Case {
    const char* script;
    int start;
    int choice;
    int scan, key;
  } cases[] = {
      {"Down Enter", 1, 3, 0, 13},
      {"Down Down Enter", 1, 5, 0, 13},
      {"Up Enter", 1, 6, 0, 13},        // before the first wraps to the last
      {"Down Enter", 6, 1, 0, 13},      // after the last wraps to the first
      {"Up Up Enter", 5, 1, 0, 13},
      {"End Home Enter", 3, 1, 0, 13},
      {"g", 1, 3, 0, 'G'},              // hot letter in lower case
      {"b Enter", 1, 1, 0, 13},         // a disabled entry's hot letter is ignored
      {"Esc", 3, 7, 0, 27},             // Esc gives n + 1
      {"F1", 3, 8, 59, 0},              // function keys end the box
      {"? Right Enter", 1, 6, 0, 13},   // one column holds everything: Right goes to the end
      {"Enter", 2, 3, 0, 13},           // a disabled start moves on
      {"PgDn Enter", 1, 6, 0, 13},
      {"PgUp Enter", 5, 1, 0, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    setEntries(items, hot);
    spec.entries[1].disabled = true;
    EXPECT_EQ(pick(c.script, c.start), c.choice);
    EXPECT_EQ(last.scan, c.scan);
    EXPECT_EQ(last.key, c.key);
    EXPECT_EQ(last.entered(), c.key == platform::keys::Enter);
  }
}

TEST_F(PickBoxTest, PagesMoveByColumnsAndStayFromCallToCall) {
  // 30 entries of width 8 in a box of 10 rows and 2 columns.
  std::vector<std::string> items;
  for (int i = 1; i <= 30; ++i) items.push_back("Entry " + std::string(i < 10 ? "0" : "") + std::to_string(i));
  setEntries(items, "");
  for (PickEntry& e : spec.entries) e.hotPos = 0;
  ui().PickFirstShown = 1;
  auto run = [&](int start, const std::string& script) {
    spec.top = 5, spec.bottom = 16, spec.left = 20, spec.right = 45;
    spec.current = start;
    spec.hotKeys = EscKey;
    h.keys(script);
    last = PickResult{};
    h.run([&](Twinx& t) { last = PICKLIST(t.ui, spec); });
  };
  const PickLayout l = pickLayout(items, 5, 20, 16, 45);
  ASSERT_EQ(l.rows, 10);
  ASSERT_EQ(l.columns, 2);
  const int column2 = 22 + l.width + l.gap;

  // End shows entry 30: the page moves by whole columns to start at 11.
  run(1, "End Enter");
  EXPECT_EQ(last.choice, 30);
  EXPECT_EQ(ui().PickFirstShown, 11);
  EXPECT_TEXT_AT(h, 6, 22, "Entry 11");
  EXPECT_TEXT_AT(h, 15, column2, "Entry 30");
  EXPECT_TRUE(h.attrAt(15, column2, highAttr(), 8));

  // The next call keeps that page while its entry is on it.
  run(25, "");
  EXPECT_TEXT_AT(h, 6, 22, "Entry 11");
  EXPECT_TRUE(h.attrAt(10, column2, highAttr(), 8));

  // Left steps one column back; from the page's first column the page moves.
  run(25, "Left Left Enter");
  EXPECT_EQ(last.choice, 5);
  EXPECT_EQ(ui().PickFirstShown, 1);
  EXPECT_TEXT_AT(h, 6, 22, "Entry 01");
  EXPECT_TEXT_AT(h, 6, column2, "Entry 11");
}

TEST_F(PickBoxTest, HotKeyStringIsPreparedForMatching) {
  setEntries({"alpha", "beta"}, "ab");
  spec.entries[1].disabled = true;
  EXPECT_EQ(pickHotKeys(spec).substr(0, 3), std::string("A\xC8\x1b"));
  EXPECT_EQ(pick("Esc"), 3);
}

TableState fieldTable(const std::vector<std::pair<std::string, char>>& fields) {
  TableState table;
  table.FieldCount = static_cast<int>(fields.size());
  for (size_t k = 0; k < fields.size(); ++k) {
    auto& d = table.FieldTable[k + 1].bytes;
    for (size_t i = 0; i < fields[k].first.size(); ++i) d[i] = static_cast<uint8_t>(fields[k].first[i]);
    d[11] = static_cast<uint8_t>(fields[k].second);
    d[16] = 10;
  }
  return table;
}

TEST_F(PickBoxTest, FieldListSkipsMemoFields) {
  const TableState table = fieldTable({{"NOTES", 'M'}, {"NAME", 'C'}, {"CITY", 'C'}, {"REMARK", 'M'}});
  const std::string before = h.dump();
  struct Case {
    const char* script;
    int start;
    int choice;
  } cases[] = {{"Down Enter", 1, 3}, {"Up Enter", 1, 4}, {"Esc", 1, 6}, {"Enter", 1, 1},
               {"Enter", 4, 4},      {"Enter", 2, 3},    {"Up Enter", 4, 3}};  // a memo start moves on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.script << " from " << c.start);
    h.keys(c.script);
    PickResult r;
    h.run([&](Twinx& t) { r = PICKFIELD(t.ui, pickFields(table), c.start); });
    EXPECT_EQ(r.choice, c.choice);
    EXPECT_EQ(h.dump(), before);  // slot 3 restored
  }

  h.run([&](Twinx& t) { PICKFIELD(t.ui, pickFields(table), 1); });
  EXPECT_TEXT_AT(h, 14, 33, "╔");
  EXPECT_TEXT_AT(h, 14 + ui().FieldRows, 47, "╝");
  EXPECT_TEXT_AT(h, 15, 35, "Not defined");
  EXPECT_TEXT_AT(h, 16, 35, "NOTES      ");
  EXPECT_TRUE(h.attrAt(16, 35, letterAttr(), 11));
  EXPECT_TEXT_AT(h, 17, 35, "NAME       ");
  EXPECT_TRUE(h.attrAt(17, 35, boxAttr(), 11));
}

}  // namespace
}  // namespace twinx
