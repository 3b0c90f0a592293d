// Records drawn by a format layout: the two record windows and the
// full-screen view with its pages.
#include <gtest/gtest.h>

#include "search/screens/layout.hpp"
#include "tui/screen.hpp"
#include "tests/harness/harness.hpp"
#include "tests/search/tables.hpp"

namespace twinx {
namespace {

using test::Field;
const std::string PB(1, PageBreak);

struct LayoutTest : ::testing::Test {
  test::Harness h;
  void SetUp() override {
    h.boot();
    h.t.table = test::fieldTable({{"NAME", 'C', 6}, {"CITY", 'C', 70}});
    h.t.table.RecCount = 2;
    h.t.table.CurRec = 1;
    h.t.table.BottomRec = 2;
    h.t.table.RecordBuffer = " ANN   " + std::string(70, 'c');
    h.t.table.BottomBuffer = " BOB   " + std::string(70, 'd');
    h.t.table.TopFields = {" ", "ANN   ", std::string(70, 'c')};
    h.t.table.BottomFields = {" ", "BOB   ", std::string(70, 'd')};
    h.t.search.FormatActive = 1;
  }
  void items(const std::vector<std::array<std::string, 4>>& rows) {
    h.t.search.Items.clear();
    for (const auto& r : rows) h.t.search.Items.push_back({"", r[0], r[1], r[2], r[3]});
    h.t.search.ItemCount = static_cast<int>(rows.size());
  }
  uint8_t sayAttr() const { return h.t.ui.attr(RecordWindowSlot); }
  uint8_t getAttr() const { return h.t.ui.attr(RecordFieldsSlot); }
};

TEST_F(LayoutTest, WindowsPlaceSayAndGetItems) {
  items({{"3", "5", "SAY", "\"Name:\""},
         {"GET", " 1", "", ""},
         {"4", "5", "say", " 1"},        // a SAY of a field shows its value
         {"5", "2", "SAY", "!"},
         {"6", "2", "GET", "!"},         // no such field: the delete mark
         {"7", "75", "GET", " 2"},       // cut at column 80
         {"8", "81", "SAY", "\"X\""},    // beyond column 80
         {"GET", " 1", "", ""},          // follows an item that was not drawn
         {"11", "2", "SAY", "\"LOW\""},  // the last row of the top window
         {"12", "2", "SAY", "\"OUT\""},  // top: the separator row; bottom: row 23
         {PB, "", "", ""},
         {"9", "2", "SAY", "\"PAGE2\""}});
  h.run([](Twinx& t) {
    FMTTOP(t.ui, t.table, t.search);
    FMTBOTTOM(t.ui, t.table, t.search);
  });
  EXPECT_TEXT_AT(h, 3, 5, "Name: ANN");
  EXPECT_ATTR_AT(h, 3, 5, sayAttr());
  EXPECT_ATTR_AT(h, 3, 11, getAttr());
  EXPECT_TEXT_AT(h, 4, 5, "ANN");
  EXPECT_TEXT_AT(h, 5, 2, "!");
  EXPECT_TEXT_AT(h, 6, 2, " ");
  EXPECT_TEXT_AT(h, 7, 75, "ccccc");
  EXPECT_TEXT_AT(h, 7, 80, "c");
  EXPECT_TEXT_AT(h, 11, 2, "LOW");
  EXPECT_EQ(h.row(12).find("OUT"), std::string::npos);
  EXPECT_EQ(h.dump().find("PAGE2"), std::string::npos);
  // The bottom window: rows move down by LowerFieldRow - 3.
  EXPECT_TEXT_AT(h, 14, 5, "Name: BOB");
  EXPECT_TEXT_AT(h, 22, 2, "LOW");
  EXPECT_EQ(h.row(23).find("OUT"), std::string::npos);
  EXPECT_EQ(h.t.table.TopShown, 1);
  EXPECT_EQ(h.t.table.BottomShown, 2);
}

TEST_F(LayoutTest, FollowingGetAtTheRightEdge) {
  items({{"3", "77", "SAY", "\"ABCD\""}, {"GET", " 1", "", ""},
         {"4", "76", "SAY", "\"ABCD\""}, {"GET", " 1", "", ""},
         {"5", "75", "SAY", "\"ABCD\""}, {"GET", " 1", "", ""}});
  h.run([](Twinx& t) { FMTTOP(t.ui, t.table, t.search); });
  EXPECT_TEXT_AT(h, 3, 77, "ABCD");   // the cursor stands past column 80: no value
  EXPECT_TEXT_AT(h, 4, 76, "ABCDA");  // cursor at column 80: no blank left
  EXPECT_TEXT_AT(h, 5, 75, "ABCD A");
}

TEST_F(LayoutTest, ViewPagesThroughTheLayout) {
  items({{"3", "5", "SAY", "\"ONE\""}, {"GET", " 1", "", ""}, {PB, "", "", ""},
         {"4", "5", "SAY", "\"TWO\""}, {PB, "", "", ""}});
  const std::string review = h.dump();
  h.t.search.ZoomWhich = 2;
  struct Step {
    const char* keys;
    int row;  // where the page's text stands, at column 4
    const char* shown;
    bool box;
  } steps[] = {
      {"", 1, "ONE BOB", true},
      {"PgDn", 2, "TWO", true},
      {"PgDn PgDn", 2, "TWO", true},  // no page after the last
      {"Q PgUp", 1, "ONE BOB", true},
      {"PgUp", 1, "ONE BOB", true},   // none before the first
      {"I", 1, "ONE BOB", true},
      {"Q r", 2, "TWO", false},
      {"R", 1, "ONE BOB", false},
  };
  for (const Step& s : steps) {
    h.keys(s.keys);
    h.run([](Twinx& t) { FMTVIEW(t.ui, t.table, t.search); });
    EXPECT_TEXT_AT(h, s.row, 4, s.shown) << s.keys;
    EXPECT_EQ(h.row(23, 63, 15) == "PgUp, PgDn, Esc", s.box) << s.keys;
    EXPECT_ATTR_AT(h, 10, 10, h.t.ui.attr(RecordWindowSlot));
    h.run([](Twinx& t) { RESTSCREEN(t.ui, 1); });
  }
  h.keys("PgDn Esc");
  h.run([](Twinx& t) { FMTVIEW(t.ui, t.table, t.search); });
  EXPECT_EQ(h.dump(), review);
}

}  // namespace
}  // namespace twinx
