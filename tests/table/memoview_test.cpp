// The memo viewer, the Memo menu and F9 / F10.
#include <gtest/gtest.h>

#include "shell/session.hpp"
#include "table/dbf.hpp"
#include "table/memo.hpp"
#include "table/screens/memoview.hpp"
#include "table/screens/open.hpp"
#include "tests/harness/harness.hpp"
#include "tests/table/table_files.hpp"
#include "tui/screen.hpp"

namespace twinx {
namespace {

using test::buildTable;
using test::Harness;
using test::TableImage;
using test::writeBytes;

// Runs the memo viewer on a small table and memo file written for each test, and compares the
// simulated screen with what should be shown. The fixture opens the table, and view() loads a
// record and shows its memo with a given row of keys. When the keys run out with the box still
// open, it stays on the screen for the test to inspect; tests of closing compare the screen with a
// copy taken earlier. The last test reaches the same viewer through the function keys and the
// menu.
std::string numbered(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += "line " + std::to_string(i) + "\r\n";
  return s;
}

// A dBASE III memo file: block 1 two lines, block 2 twenty lines, blocks
// 3.. 150 lines.
std::string memoFile() {
  std::string f(512, '\0');
  // Blocks must be put in rising order: resize() pads up to the block's start, but would cut off
  // text already written beyond it. The twenty lines take 171 bytes and so end well before block 3
  // at offset 1536.
  auto put = [&f](int block, const std::string& text) {
    f.resize(static_cast<size_t>(block) * 512, '\0');
    f += text + "\x1a\x1a";
  };
  put(1, "AB\r\nXY");
  put(2, numbered(20));
  put(3, numbered(150));
  return f;
}

// Records: 1 block 1, 2 block 2, 3 block 3, 4 blank, 5 block 90 (beyond the file).
TableImage memoTable() {
  TableImage t;
  t.fields = {{"NAME", 'C', 8}, {"NOTES", 'M', 10}};
  // Each record is 18 characters, the name in 8 and the block number right-aligned in 10.
  t.records = {"ONE              1", "TWO              2", "THREE            3",
               "FOUR              ", "FIVE            90"};
  return t;
}

class MemoView : public ::testing::Test {
 protected:
  void SetUp() override {
    writeBytes("MEMO.DBF", buildTable(memoTable()));
    writeBytes("memo.dbt", memoFile());  // found case-blind
    h.boot();
    h.run([](Twinx& t) {
      t.table.TableName = "MEMO.DBF";
      OPENTABLE(t);
    });
    // A fatal failure in SetUp() keeps the test body from running, so the tests can rely on an
    // open table.
    ASSERT_EQ(h.t.table.NoTableOpen, 0);
  }
  // Show the memo of record `rec` as the top record, with `keys`.
  void view(int64_t rec, const std::string& keys = "") {
    // The keys are queued first because the viewer reads them while it runs. The record must also
    // be loaded by readTop() before its memo is asked for; setting CurRec alone does not read it.
    h.keys(keys);
    h.run([rec](Twinx& t) {
      t.table.CurRec = rec;
      readTop(t.table);
      memoOfRecord(t.ui, t.table, true);
    });
  }
  Harness h{25};
};

TEST_F(MemoView, BoxHintAndLines) {
  view(1);
  const uint8_t dialog = h.t.ui.attr(DialogSlot);
  EXPECT_TEXT_AT(h, 4, 6, "[Memo Contents, Record 1]");
  EXPECT_TEXT_AT(h, 21, 33, "( ↑, ↓, Esc )");
  // Lines are padded to the full 67 columns, and rows without text are blank, so nothing of the
  // table shows through.
  EXPECT_TEXT_AT(h, 6, 8, "AB" + std::string(65, ' '));
  EXPECT_TEXT_AT(h, 7, 8, "XY" + std::string(65, ' '));
  EXPECT_TEXT_AT(h, 8, 8, std::string(67, ' '));
  EXPECT_TRUE(h.attrAt(6, 8, dialog, 67));
  EXPECT_TRUE(h.attrAt(22, 8, 0x08, 69));  // the shadow under the box
}

TEST_F(MemoView, Scrolling) {
  struct Case {
    const char* what;
    int64_t rec;
    std::string keys;
    const char* top;
    std::string bottom;
  } cases[] = {
      {"two lines do not scroll", 1, "Down Down", "AB", std::string(67, ' ')},
      {"Up at the top does nothing", 2, "Up", "line 1", "line 14"},
      {"twenty lines stop with slot 21 on row 19", 2, "Down Down Down Down Down Down Down Down Down Down",
       "line 8", std::string(67, ' ')},
      {"and scroll back", 2, "Down Down Down Up", "line 3", "line 16"},
      {"the truncation notice is the last slot", 3, [] {
         std::string k;
         for (int i = 0; i < 120; ++i) k += "Down ";
         return k;
       }(),
       "line 87", "        *** Memo truncated at line #100 ***"},
  };
  for (const Case& c : cases) {
    view(c.rec, c.keys);
    std::string bottom = c.bottom;
    // Padding to the full width also catches characters left over from a longer line.
    bottom.resize(67, ' ');
    EXPECT_TEXT_AT(h, 6, 8, c.top) << c.what;
    EXPECT_TEXT_AT(h, 19, 8, bottom) << c.what;
  }
}

TEST_F(MemoView, AnyOtherKeyClosesAndRestores) {
  std::string before = h.dump();
  view(2, "Down x");
  EXPECT_EQ(h.dump(), before);
  view(1, "Esc");
  EXPECT_EQ(h.dump(), before);
}

// No key is queued, so a box opened by mistake would still be on the screen.
TEST_F(MemoView, NothingForABlankMemo) {
  std::string before = h.dump();
  view(4);
  EXPECT_EQ(h.dump(), before);
}

// Unlike a blank field, a block number above 0 opens the box even when the file has nothing there.
TEST_F(MemoView, ABlockBeyondTheFileShowsNoText) {
  view(5);
  EXPECT_TEXT_AT(h, 4, 6, "[Memo Contents, Record 5]");
  for (int row = 6; row <= 19; ++row) EXPECT_TEXT_AT(h, row, 8, std::string(67, ' '));
}

TEST_F(MemoView, TheMemoFileStaysOpen) {
  view(1, "Esc");
  // Removing the name leaves an open file readable, so the next view succeeds only if the viewer
  // kept its file open.
  std::filesystem::remove("memo.dbt");
  view(1);
  EXPECT_TEXT_AT(h, 6, 8, "AB");
  // Loading parameters closes every file: now the memo file is missing.
  h.run([](Twinx& t) { forgetMemoFile(t.table); });
  view(1);
  EXPECT_NE(h.dump().find("memo file cannot be found"), std::string::npos) << h.dump();
}

TEST_F(MemoView, AMissingMemoFileGivesMessage31) {
  // This comes before any memo is shown, so it also requires that opening the table does not keep
  // the memo file open.
  std::filesystem::remove("memo.dbt");
  view(1);
  EXPECT_NE(h.dump().find("memo file cannot be found"), std::string::npos) << h.dump();
  EXPECT_EQ(h.dump().find("Memo Contents"), std::string::npos);
}

TEST_F(MemoView, FunctionKeysAndTheMemoMenu) {
  // Both windows need a record loaded: F9 and the first menu item use the top one, F10 and the
  // second item the bottom one.
  h.run([](Twinx& t) {
    t.table.CurRec = 1;
    readTop(t.table);
    t.table.BottomRec = 2;
    readBottom(t.table);
    t.table.BottomShown = 2;
  });
  struct Case {
    const char* keys;
    bool menu;
    const char* title;
    const char* firstLine;
  } cases[] = {
      {"F9", false, "[Memo Contents, Record 1]", "AB"},
      {"F10", false, "[Memo Contents, Record 2]", "line 1"},
      {"1", true, "[Memo Contents, Record 1]", "AB"},
      {"2", true, "[Memo Contents, Record 2]", "line 1"},
      {"Right Enter", true, "[Memo Contents, Record 2]", "line 1"},
  };
  // Rows 24 and 25 are left out, since the menu bar is drawn in row 25 and may differ from the
  // start.
  auto windows = [](const Harness& hh) {
    std::string rows;
    for (int r = 1; r <= 23; ++r) rows += hh.row(r) + "\n";
    return rows;
  };
  const std::string before = windows(h);
  for (const Case& c : cases) {
    h.keys(c.keys);
    if (c.menu)
      h.run([](Twinx& t) { MEMOMENU(t.ui, t.table); });
    else
      h.mainMenu();
    EXPECT_TEXT_AT(h, 4, 6, c.title) << c.keys;
    EXPECT_TEXT_AT(h, 6, 8, c.firstLine) << c.keys;
    // No key closed the box, so the saved screen is put back by hand; otherwise the next case
    // would start with the old box in view.
    h.run([](Twinx& t) { RESTSCREEN(t.ui, 1); });
    EXPECT_EQ(windows(h), before) << c.keys;
  }
  // Esc and Return leave the menu and clear its bar.
  for (const char* keys : {"Esc", "R"}) {
    h.keys(keys);
    h.run([](Twinx& t) { MEMOMENU(t.ui, t.table); });
    EXPECT_EQ(h.row(25).find("Memo 1"), std::string::npos) << keys;
  }
}

}  // namespace
}  // namespace twinx
