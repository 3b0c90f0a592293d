// The actions on a pair under review: delete, undelete, zoom, memo and the
// field swap, in an interactive search.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/files.hpp"
#include "search/screens/actions.hpp"
#include "shell/searches.hpp"
#include "table/dbf.hpp"
#include "table/screens/records.hpp"
#include "tui/dialog.hpp"
#include "tui/screen.hpp"
#include "tests/search/scenario.hpp"

namespace twinx {
namespace {

using test::Field;

const std::vector<Field> kFields = {{"SORT", 'C', 2}, {"NAME", 'C', 6}};
constexpr int64_t kHeader = 32 + 32 * 2 + 1, kLength = 9;

// Records 1 and 2 are a pair (equal SORT, the search field); 3 pairs with
// neither.
struct Review {
  test::Harness h;
  std::string before;
  platform::File other;  // another program's handle on the table

  explicit Review(char secondMark = ' ') {
    h.boot();
    test::openSearchTable(h,
                          {kFields,
                           {test::record(kFields, {"AA", "ANN"}), test::record(kFields, {"AA", "BOB"}, secondMark),
                            test::record(kFields, {"BB", "CY"})}},
                          1);
    h.t.params.Search1FieldNo = 1;
    before = test::readBytes("T.DBF");
  }
  // Hold the range that a write of record n locks, as another program would.
  bool lock(int64_t n) {
    return other.open("T.DBF", platform::File::Mode::ReadWrite) &&
           other.lockRange(kHeader + (n - 1) * kLength + 1, kLength) == platform::LockResult::Locked;
  }
  void search(const std::string& keys) {
    h.keys(keys);
    h.run([](Twinx& t) { PLAINSEARCH(t); });
  }
  // Another program writes `name` into record n's NAME right before this
  // program locks it.
  void renameBeforeItsLock(int64_t n, const std::string& name) {
    h.t.table.BeforeLock = [n, name](int64_t locked) {
      if (locked != n) return;
      platform::File other;
      ASSERT_TRUE(other.open("T.DBF", platform::File::Mode::ReadWrite));
      other.writeAt(kHeader + (n - 1) * kLength + 3, name.data(), static_cast<int64_t>(name.size()));
    };
  }
  std::string table() { return test::readBytes("T.DBF"); }
  char mark(int64_t n) { return table()[static_cast<size_t>(kHeader + (n - 1) * kLength)]; }
  std::string name(int64_t n) { return table().substr(static_cast<size_t>(kHeader + (n - 1) * kLength + 3), 6); }
};

TEST(Actions, DeleteTwoMarksTheBottomAndTheSearchGoesOn) {
  Review r;
  auto& h = r.h;
  r.search("2 Enter");
  EXPECT_EQ(r.mark(2), '*');
  EXPECT_EQ(r.mark(1), ' ');
  EXPECT_EQ(h.shownMsg, Msg::SearchComplete);
  EXPECT_EQ(h.t.search.PairAction, 2);
}

TEST(Actions, DeleteOneMovesTheSearchToTheNextTop) {
  Review r;
  auto& h = r.h;
  r.search("1 Enter");
  EXPECT_EQ(r.mark(1), '*');
  EXPECT_EQ(r.mark(2), ' ');
  EXPECT_EQ(h.shownMsg, Msg::SearchComplete);
}

TEST(Actions, F3DeletesTheTopAndThePairStaysUnderReview) {
  Review r;
  auto& h = r.h;
  r.search("F3");
  EXPECT_EQ(r.mark(1), '*');
  EXPECT_EQ(h.t.table.CurRec, 1);
  EXPECT_EQ(h.t.table.BottomRec, 2);
  EXPECT_TEXT_AT(h, h.t.ui.MidRow, 40, "↑ Deleted");
  EXPECT_TEXT_AT(h, h.t.ui.ScreenLines, 3, "Delete 1");
}

TEST(Actions, ALockedRecordIsNotDeletedAndMessage2NamesIt) {
  Review r;
  auto& h = r.h;
  ASSERT_TRUE(r.lock(2));
  r.search("2");
  EXPECT_EQ(h.shownMsg, Msg::RecordCannotChange);
  EXPECT_EQ(h.shownArgs.line1, " 2");
  EXPECT_EQ(r.table(), r.before);
}

// After a refused Delete 1 or Delete 2 the pair stays under review: the
// same pair, the menu back, the deletion there to try again.
TEST(Actions, ARefusedDeletionLeavesThePairUnderReview) {
  for (int which : {1, 2}) {
    SCOPED_TRACE(which);
    Review r;
    auto& h = r.h;
    ASSERT_TRUE(r.lock(which));
    r.search(std::to_string(which) + " Enter");
    EXPECT_EQ(h.shownMsg, Msg::RecordCannotChange);
    EXPECT_EQ(h.t.table.CurRec, 1);
    EXPECT_EQ(h.t.table.BottomShown, 2);
    EXPECT_TEXT_AT(h, h.t.ui.ScreenLines, 3, "Delete 1");
    EXPECT_EQ(r.table(), r.before);
  }
}

// Another program changed a record of the pair after it was drawn, right
// before this program locks the record it deletes: the record deleted, or
// the other record of the pair (renamed, or deleted, as another copy of the
// program deleting its own duplicate would). Nothing is written or
// journaled and the message says so; past it, the window of the record
// changed shows it as it is now, so that a second Delete deletes only what
// the user has seen.
TEST(Actions, ADeletionWaitsForBothRecordsOfThePairAsShown) {
  struct Case {
    const char* what;
    std::string keys;
    int64_t changed;  // record another program changes, 0 none
    char how;         // 'N' gives it another NAME, '*' deletes it
    std::string marks;  // of records 1 and 2 afterwards
    std::string message;
  };
  const Case cases[] = {
      {"Delete 2, the bottom renamed", "2", 2, 'N', "  ", "Record 2 was changed by another program"},
      {"Delete 2, the top renamed", "2", 1, 'N', "  ", "Record 1 was changed by another program"},
      {"Delete 1, the bottom renamed", "1", 2, 'N', "  ", "Record 2 was changed by another program"},
      {"Delete 1, the bottom deleted", "1", 2, '*', " *", "Record 2 was changed by another program"},
      {"F4, the top deleted", "F4", 1, '*', "* ", "Record 1 was changed by another program"},
  };
  for (const Case& c : cases) {
    for (const bool pastTheMessage : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (pastTheMessage ? ", past the message" : ""));
      Review r;
      auto& h = r.h;
      // The record deleted is the one locked first or alone: the change
      // comes before the locks.
      const int64_t deleted = c.keys.back() == '1' ? 1 : 2;
      if (c.changed != 0) {
        const int64_t n = c.changed;
        const char how = c.how;
        h.t.table.BeforeLock = [n, how, deleted](int64_t locked) {
          if (locked != deleted) return;
          platform::File other;
          ASSERT_TRUE(other.open("T.DBF", platform::File::Mode::ReadWrite));
          const int64_t at = kHeader + (n - 1) * kLength;
          if (how == '*')
            other.writeAt(at, "*", 1);
          else
            other.writeAt(at + 3, "ZED   ", 6);
        };
      }
      r.search(c.keys + (pastTheMessage ? " Enter" : ""));
      EXPECT_EQ(std::string() + r.mark(1) + r.mark(2), c.marks);
      if (!pastTheMessage) {
        EXPECT_NE(h.dump().find(c.message), std::string::npos) << h.dump();
        if (c.changed != 0) {
          // Nothing of the refused deletion reached the journal.
          EXPECT_FALSE(platform::fileExists("T.TWJ"));
        }
      } else if (c.how == 'N') {
        const bool top = c.changed == 1;
        EXPECT_EQ((top ? h.t.table.TopFields : h.t.table.BottomFields)[2], "ZED   ");
        EXPECT_TEXT_AT(h, top ? 4 : h.t.ui.LowerFieldRow + 1, 14, "ZED   ");
      } else if (c.how == '*') {
        EXPECT_TEXT_AT(h, c.changed == 1 ? h.t.ui.MidRow : h.t.ui.ScreenLines - 2, 40, "↑ Deleted");
      }
      // The pair is still under review.
      EXPECT_EQ(h.t.table.CurRec, 1);
      EXPECT_EQ(h.t.table.BottomShown, 2);
    }
  }
}

// The user may delete both records of a pair, one after the other: the
// first deleted is still as its window shows it.
TEST(Actions, BothRecordsOfAPairMayBeDeletedOneAfterTheOther) {
  Review r;
  r.search("F3 Space F4");
  EXPECT_EQ(std::string() + r.mark(1) + r.mark(2), "**");
  EXPECT_EQ(r.h.t.table.CurRec, 1);
  EXPECT_EQ(r.h.t.table.BottomShown, 2);
}

// Outside a pair under review a record is deleted whatever the record
// shown below it holds.
TEST(Actions, ARecordIsDeletedOutsideAPairWhateverTheOtherWindowShows) {
  Review r('*');
  auto& h = r.h;
  h.run([](Twinx& t) {
    TableState& tb = t.table;
    tb.CurRec = 1;
    tb.BottomRec = 2;
    readTop(tb);
    readBottom(tb);
    SHOWTOP(t.ui, tb);
    SHOWBOTTOM(t.ui, tb);
    EXPECT_TRUE(DELETE1(t.ui, tb, t.search));
  });
  EXPECT_EQ(r.mark(1), '*');
  EXPECT_EQ(r.mark(2), '*');
}

TEST(Actions, RecallTwoClearsTheMarkAndTheNotice) {
  Review r('*');
  auto& h = r.h;
  r.search("U 2");
  EXPECT_EQ(r.mark(2), ' ');
  EXPECT_TEXT_AT(h, h.t.ui.ScreenLines - 2, 40, "────────────");
}

TEST(Actions, ZoomListsTheFieldsOfTheRecord) {
  Review r;
  auto& h = r.h;
  r.search("Z 2");
  EXPECT_NE(h.dump().find("NAME      : BOB"), std::string::npos) << h.dump();
}

TEST(Actions, MemoWithoutMemoFieldShowsMessage25) {
  Review r;
  auto& h = r.h;
  r.search("M");
  EXPECT_EQ(h.shownMsg, Msg::NoMemoFields);
}

struct SwapCase {
  const char* name;
  std::string keys;  // after F2
  int locked;        // record held by another program, 0 none
  std::string top, bottom;
  Msg message;
};

TEST(Actions, SwapAndTransfersChangeBothRecordsOrNeither) {
  const SwapCase cases[] = {
      {"swap", "Down Down Enter Down Down Enter", 0, "BOB   ", "ANN   ", Msg::None},
      {"to bottom", "Down Down Enter Enter", 0, "ANN   ", "ANN   ", Msg::None},
      {"to top", "Down Down Enter Down Enter", 0, "BOB   ", "BOB   ", Msg::None},
      {"cancel", "Down Down Enter Down Down Down Enter", 0, "ANN   ", "BOB   ", Msg::None},
      {"no field", "Esc", 0, "ANN   ", "BOB   ", Msg::None},
      {"swap, bottom locked", "Down Down Enter Down Down Enter", 2, "ANN   ", "BOB   ", Msg::RecordCannotChange},
      {"swap, top locked", "Down Down Enter Down Down Enter", 1, "ANN   ", "BOB   ", Msg::RecordCannotChange},
      {"to bottom, bottom locked", "Down Down Enter Enter", 2, "ANN   ", "BOB   ", Msg::RecordCannotChange},
  };
  for (const SwapCase& c : cases) {
    Review r;
    if (c.locked) {
      ASSERT_TRUE(r.lock(c.locked)) << c.name;
    }
    r.search("F2 " + c.keys);
    EXPECT_EQ(r.name(1), c.top) << c.name;
    EXPECT_EQ(r.name(2), c.bottom) << c.name;
    if (c.message != Msg::None) {
      EXPECT_EQ(r.h.shownMsg, c.message) << c.name;
      EXPECT_EQ(r.h.shownArgs.line1, numText(c.locked)) << c.name;
    } else {
      // The windows show what the table holds, and the pair is still under review.
      EXPECT_TEXT_AT(r.h, 4, 14, c.top) << c.name;
      EXPECT_TEXT_AT(r.h, r.h.t.ui.LowerFieldRow + 1, 14, c.bottom) << c.name;
      EXPECT_TEXT_AT(r.h, r.h.t.ui.ScreenLines, 3, "Delete 1") << c.name;
    }
    r.other.close();
    if (c.message != Msg::None) {
      EXPECT_EQ(r.table(), r.before) << c.name;
    }
  }
}

// Another program changes the SORT field of one record of the pair, or
// deletes it, after the pair was drawn and before the swap takes its locks;
// the swap of NAME keeps that change, and the windows show the table.
TEST(Actions, SwapAndTransfersKeepWhatAnotherProgramWroteMeanwhile) {
  struct Case {
    const char* name;
    std::string keys;  // after F2
    int64_t changed;   // record another program changes
    size_t offset;     // in the record
    const char* bytes;
    std::string top, bottom;  // records 1 and 2 afterwards
  } cases[] = {
      {"swap, the top changed", "Down Down Enter Down Down Enter", 1, 1, "ZZ", " ZZBOB   ", " AAANN   "},
      {"swap, the bottom changed", "Down Down Enter Down Down Enter", 2, 1, "ZZ", " AABOB   ", " ZZANN   "},
      {"swap, the bottom deleted", "Down Down Enter Down Down Enter", 2, 0, "*", " AABOB   ", "*AAANN   "},
      {"to bottom, the top changed", "Down Down Enter Enter", 1, 1, "ZZ", " ZZANN   ", " AAANN   "},
      {"to bottom, the bottom changed", "Down Down Enter Enter", 2, 1, "ZZ", " AAANN   ", " ZZANN   "},
      {"to top, the top changed", "Down Down Enter Down Enter", 1, 1, "ZZ", " ZZBOB   ", " AABOB   "},
      {"to top, the bottom changed", "Down Down Enter Down Enter", 2, 1, "ZZ", " AABOB   ", " ZZBOB   "},
  };
  for (const Case& c : cases) {
    Review r;
    bool changed = false;
    r.h.t.table.BeforeLock = [&](int64_t) {
      if (changed) return;
      changed = true;
      std::string image = r.table();
      image.replace(static_cast<size_t>(kHeader + (c.changed - 1) * kLength) + c.offset, std::strlen(c.bytes),
                    c.bytes);
      test::writeBytes("T.DBF", image);
    };
    r.search("F2 " + c.keys);
    EXPECT_TRUE(changed) << c.name;
    EXPECT_EQ(r.table().substr(kHeader, kLength), c.top) << c.name;
    EXPECT_EQ(r.table().substr(kHeader + kLength, kLength), c.bottom) << c.name;
    EXPECT_TEXT_AT(r.h, 3, 14, c.top.substr(1, 2)) << c.name;
    EXPECT_TEXT_AT(r.h, 4, 14, c.top.substr(3)) << c.name;
    EXPECT_TEXT_AT(r.h, r.h.t.ui.LowerFieldRow, 14, c.bottom.substr(1, 2)) << c.name;
    EXPECT_TEXT_AT(r.h, r.h.t.ui.LowerFieldRow + 1, 14, c.bottom.substr(3)) << c.name;
  }
}

TEST(Actions, SwapWhileBothWindowsShowOneRecordShowsMessage16) {
  Review r;
  r.h.t.table.TopShown = r.h.t.table.BottomShown = 1;
  r.h.run([](Twinx& t) { SWAPFIELD(t.ui, t.table, t.search); });
  EXPECT_EQ(r.h.shownMsg, Msg::SameRecordNoSwap);
}

TEST(ZoomLines, LongValuesContinueAndTheStructureListsFields) {
  TableState table = test::fieldTable({{"NAME", 'C', 130}, {"AGE", 'N', 3}});
  table.TopFields = {" ", std::string(62, 'a') + std::string(62, 'b') + "cccccc", "42 "};
  std::vector<std::string> lines = zoomLines(table, 1);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "NAME      : " + std::string(62, 'a'));
  EXPECT_EQ(lines[1], std::string(12, ' ') + std::string(62, 'b'));
  EXPECT_EQ(lines[2], std::string(12, ' ') + "cccccc");
  EXPECT_EQ(lines[3], "AGE       : 42 ");
  std::vector<std::string> structure = zoomLines(table, 3);
  EXPECT_EQ(structure[0], "NAME       C  130" + std::string(74 - 17, ' '));
  EXPECT_EQ(structure[1], "AGE        N  3");
}

}  // namespace
}  // namespace twinx
