// The standard record layout: values, notices and the record counter.
#include <gtest/gtest.h>

#include "shell/session.hpp"
#include "table/dbf.hpp"
#include "table/screens/open.hpp"
#include "table/screens/records.hpp"
#include "tests/harness/harness.hpp"
#include "tests/table/table_files.hpp"

namespace twinx {
namespace {

using test::buildTable;
using test::Harness;
using test::TableImage;
using test::writeBytes;

// Ten fields: a long NAME, a memo pointer and eight short ones.
TableImage tenFields() {
  TableImage t;
  t.fields = {{"NAME", 'C', 70}, {"NOTES", 'M', 10}};
  for (int i = 3; i <= 10; ++i) t.fields.push_back({"F" + std::to_string(i), 'C', 3});
  std::string shorts;
  // Each value fills its field's 3 characters: v3 to v9 take a trailing blank, v10 needs none.
  // That makes 24 characters for the eight fields; a value of another length would shift the ones
  // behind it.
  for (int i = 3; i <= 10; ++i) shorts += "v" + std::to_string(i) + (i < 10 ? " " : "");
  // The three memo pointers differ on purpose: a block number, blanks and all zeros. Notices
  // expects a memo only for the first.
  t.records = {
      std::string(70, 'n') + "         1" + shorts,
      "JONES" + std::string(65, ' ') + "          " + shorts,
      "BROWN" + std::string(65, ' ') + "0000000000" + shorts,
  };
  t.deleted = {false, true, false};
  return t;
}

void openTen(Harness& h) {
  writeBytes("TEN.DBF", buildTable(tenFields()));
  h.boot();
  h.run([](Twinx& t) {
    t.table.TableName = "TEN.DBF";
    OPENTABLE(t);
    TOPNAMES(t.ui, t.table);
  });
  // ASSERT_EQ leaves the enclosing function with a plain return, so this helper has to return
  // void.
  ASSERT_EQ(h.t.table.NoTableOpen, 0);
}

void showTop(Harness& h, int64_t rec) {
  h.run([rec](Twinx& t) {
    t.table.CurRec = rec;
    SHOWCURRENT(t.ui, t.table, t.search);
  });
}

void showBottom(Harness& h, int64_t rec) {
  h.run([rec](Twinx& t) {
    t.table.BottomRec = rec;
    // The bottom record is read by a call of its own before it is drawn; showTop sets CurRec and
    // needs only SHOWCURRENT.
    readBottom(t.table);
    SHOWBOTTOM(t.ui, t.table);
  });
}

TEST(RecordWindows, ValuesFromColumn14) {
  Harness h(25);
  openTen(h);
  showTop(h, 1);
  uint8_t fields = h.t.ui.attr(RecordFieldsSlot);
  // Field k stands in row k + 2, so eight rows end with F8 in row 10; F9 and F10 find no room.
  EXPECT_EQ(h.t.table.ShownRows, 8);
  // The 70 characters are cut to 62 and three dots, 65 cells in columns 14 to 78.
  EXPECT_TEXT_AT(h, 3, 14, std::string(62, 'n') + "...");
  EXPECT_TEXT_AT(h, 3, 79, " ");  // 65 characters end at column 78
  EXPECT_TRUE(h.attrAt(3, 14, fields, 65));
  EXPECT_TEXT_AT(h, 4, 14, "         1");
  EXPECT_TEXT_AT(h, 10, 14, "v8 ");
  EXPECT_TEXT_AT(h, 11, 3, std::string(20, ' '));  // fields beyond FieldRows are not shown
  EXPECT_TEXT_AT(h, 3, 3, "NAME");

  showTop(h, 2);  // a field over 64 characters is always cut, blanks or not
  EXPECT_TEXT_AT(h, 3, 14, "JONES" + std::string(57, ' ') + "...");

  showBottom(h, 3);
  // In the bottom window field k stands in row k + 13: NAME in row 14, F8 in row 21.
  EXPECT_TEXT_AT(h, 14, 14, "BROWN" + std::string(57, ' ') + "...");
  EXPECT_TEXT_AT(h, 15, 14, "0000000000");
  EXPECT_TEXT_AT(h, 21, 14, "v8 ");
  EXPECT_TEXT_AT(h, 22, 14, std::string(10, ' '));
}

TEST(RecordWindows, Notices) {
  Harness h(25);
  openTen(h);
  const uint8_t notices = h.t.ui.attr(RecordNoticesSlot);
  const uint8_t window = h.t.ui.attr(RecordWindowSlot);
  struct Case {
    int64_t rec;
    bool deleted;
    // The order matters: the deleted record comes first and the one with a memo second, so each
    // notice must also be erased when the next record is drawn over it.
    bool memo;
  } cases[] = {{2, true, false}, {1, false, true}, {3, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rec);
    showTop(h, c.rec);
    showBottom(h, c.rec);
    for (int row : {12, 23}) {
      if (c.deleted) {
        EXPECT_TEXT_AT(h, row, 40, "↑ Deleted");
        // The high bit of a text attribute makes the notice blink; 9 is the length of the arrow,
        // the blank and the word.
        EXPECT_TRUE(h.attrAt(row, 40, notices | 0x80, 9));
      } else {
        EXPECT_TEXT_AT(h, row, 40, "────────────");
        EXPECT_TRUE(h.attrAt(row, 40, window, 12));
      }
      EXPECT_TEXT_AT(h, row, 24, c.memo ? "↑ Memo──" : "────────");
      // Eleven characters of label and a number right-aligned behind them make 22 cells, columns
      // 58 to 79.
      EXPECT_TEXT_AT(h, row, 58, "↑ Record #:          " + std::to_string(c.rec));
      EXPECT_TRUE(h.attrAt(row, 58, notices, 22));
    }
    EXPECT_TEXT_AT(h, 23, 80, "┘");  // the bottom notice ends at column 79
    EXPECT_EQ(h.t.table.TopShown, c.rec);
    EXPECT_EQ(h.t.table.BottomShown, c.rec);
  }
}

TEST(RecordWindows, RecordCounterBlinksPastTheEnd) {
  Harness h(25);
  openTen(h);
  const uint8_t notices = h.t.ui.attr(RecordNoticesSlot);
  // The table has three records, so 3 is the last steady number and 4 the first that blinks.
  for (int64_t rec : {1, 3, 4, 1234567}) {
    showTop(h, rec);
    std::string n = std::to_string(rec);
    // The counter is right-aligned in columns 49 to 58: 1234567 gets three blanks before it.
    EXPECT_TEXT_AT(h, 1, 49, std::string(10 - n.size(), ' ') + n);
    EXPECT_TRUE(h.attrAt(1, 49, rec > 3 ? (notices | 0x80) : notices, 10)) << rec;
  }
  // A record past the end shows as blanks and not deleted.
  EXPECT_TEXT_AT(h, 3, 14, std::string(62, ' ') + "...");
  // The window still shows 1234567 here, the last record of the loop.
  EXPECT_TEXT_AT(h, 12, 40, "────────────");
}

TEST(RecordWindows, TallScreens) {
  Harness h(43);
  TableImage t = tenFields();
  for (int i = 11; i <= 20; ++i) t.fields.push_back({"G" + std::to_string(i), 'C', 2});
  // Ten more fields of 2 characters need 20 more bytes in each record, or the data would not match
  // the field widths.
  for (auto& r : t.records) r += std::string(20, 'g');
  writeBytes("TALL.DBF", buildTable(t));
  h.boot();
  h.run([](Twinx& tw) {
    tw.table.TableName = "TALL.DBF";
    OPENTABLE(tw);
    TOPNAMES(tw.ui, tw.table);
    FIELDLIST(tw.ui, tw.table);
    tw.table.CurRec = 1;
    SHOWCURRENT(tw.ui, tw.table, tw.search);
  });
  // Of the 20 fields 17 fit, in rows 3 to 19, so G17 is the last one shown and row 20 stays blank.
  EXPECT_EQ(h.t.table.ShownRows, 17);
  EXPECT_TEXT_AT(h, 19, 3, "G17");
  EXPECT_TEXT_AT(h, 19, 14, "gg");
  EXPECT_TEXT_AT(h, 20, 3, std::string(20, ' '));
  EXPECT_TEXT_AT(h, 21, 3, "Field Name");
  EXPECT_TEXT_AT(h, 21, 58, "↑ Record #:          1");
  EXPECT_TEXT_AT(h, 39, 3, "G17");  // the field list's last row
  EXPECT_TEXT_AT(h, 39, 33, " 2");
}

}  // namespace
}  // namespace twinx
