/*
 * Scripted key presses drive the Goto menu, its index-order counterpart and the recall of deleted
 * records over a 33-record sample table, and the tests then compare the current record, the last
 * message, screen cells and bytes on disk. The fixtures build on each other: the base one opens
 * the table, the index ones open an IDX or TWI file over it, and the recall one adds helpers that
 * read delete marks back from the file. CurRec carries over from one run to the next within a
 * harness, so the order of steps in a table of cases matters. The last test goes through the main
 * menu instead, to tie the record shown to the record F3 deletes.
 */
#include "params/screens/navigate.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "index/twi.hpp"
#include "platform/files.hpp"
#include "table/dbf.hpp"
#include "tests/params/scenario.hpp"
#include "tui/dialog.hpp"
#include "tui/frame.hpp"
#include "tui/screen.hpp"

namespace twinx::test {
namespace {

// Blanks are skipped even between digits ("1 2" is 12) and D serves as an exponent letter like e
// ("2D2" is 200). Reading stops at the first character that does not fit, so "0x10" gives 0 and
// "1e" gives 1. An overflowing number such as "1e999" gives 0, not infinity.
TEST(NumericValue, ReadsTheLeadingNumber) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"12", 12},   {" 7", 7},     {"1 2", 12},   {"-1", -1}, {"+3", 3},  {"12.6", 12.6},
      {".5", 0.5},  {"1e3", 1000}, {"2D2", 200},  {"1e", 1},  {"12abc", 12}, {"abc", 0},
      {"", 0},      {"-", 0},      {"1.2.3", 1.2}, {"0x10", 0}, {"inf", 0}, {"1e999", 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(basicValue(c.text), c.value) << c.text;
}

// The sample table open as File, Use leaves it.
class GotoTest : public ::testing::Test {
 protected:
  void SetUp() override { open(h); }
  // Static, so that a test can also prepare a harness of its own, with another screen height or a
  // state no earlier case has touched.
  static void open(Harness& harness) {
    harness.dir.copy("params/people.dbf", "PEOPLE.DBF");
    harness.boot();
    useTable(harness, "PEOPLE.DBF");
    // A failure here ends only this helper. Called from SetUp it still keeps the test body from
    // running, but a test that calls open itself goes on.
    ASSERT_EQ(harness.t.table.NoTableOpen, 0);
  }
  // CurRec is set without drawing the record, so the screen may still show another one. The
  // message is cleared first, or one left by an earlier run would pass for this run's. A script
  // need not leave the menu: run also comes back when the keys are used up.
  static void gotoMenu(Harness& harness, int64_t from, const std::string& script) {
    harness.t.table.CurRec = from;
    harness.shownMsg = Msg::None;
    harness.keys(script);
    harness.run([](Twinx& t) { GOTOMENU(t.ui, t.table, t.search); });
  }
  void gotoMenu(int64_t from, const std::string& script) { gotoMenu(h, from, script); }
  Harness h{25};
};

// A fraction leads to the next whole record, 12.6 to 13 and 0.4 to 1, yet 33.4 is refused because
// it lies past the last record. Esc after typing 5 still goes to record 5.
TEST_F(GotoTest, GotoNumberTakesOnlyARecordOfTheTable) {
  const struct {
    const char* answer;
    int64_t record;  // 0: refused, asked again
  } cases[] = {
      {"\"33\" Enter", 33}, {"\"12.6\" Enter", 13}, {"\"0.4\" Enter", 1}, {"\" 7\" Enter", 7},
      {"\"5\" Esc", 5},     {"\"0\" Enter", 0},     {"\"abc\" Enter", 0}, {"\"34\" Enter", 0},
      {"\"-5\" Enter", 0},  {"\"33.4\" Enter", 0},
  };
  for (const auto& c : cases) {
    // A refused answer leaves the question open on the screen, so each case gets a new harness.
    Harness fresh(25);
    open(fresh);
    gotoMenu(fresh, 1, std::string("G ") + c.answer);
    if (c.record) {
      const std::string number = std::to_string(c.record);
      EXPECT_EQ(fresh.t.table.CurRec, c.record) << c.answer;
      // The number is right-aligned in ten columns: "33" follows eight blanks.
      EXPECT_TEXT_AT(fresh, 1, 49, std::string(10 - number.size(), ' ') + number);
    } else {
      EXPECT_EQ(fresh.t.table.CurRec, 1) << c.answer;
      EXPECT_TEXT_AT(fresh, 11, 24, "Go to (1 to 33):[1\u2592");  // asked again
    }
  }
}

// At either end the step gives a message and the record stays; the Enter in those scripts
// dismisses the message.
TEST_F(GotoTest, NextAndPrevStopAtTheEnds) {
  gotoMenu(5, "N");
  EXPECT_EQ(h.t.table.CurRec, 6);
  gotoMenu(5, "P");
  EXPECT_EQ(h.t.table.CurRec, 4);
  gotoMenu(PeopleCount, "N Enter");
  EXPECT_EQ(h.shownMsg, Msg::EndOfTable);
  EXPECT_EQ(h.t.table.CurRec, PeopleCount);
  gotoMenu(1, "P Enter");
  EXPECT_EQ(h.shownMsg, Msg::NoRecordThatWay);
  EXPECT_EQ(h.t.table.CurRec, 1);
}

// Records 9 and 21 are the deleted ones. The search starts behind the current record, so from 9 it
// finds 21, and from 21 it runs out and stops on the last record with a message.
TEST_F(GotoTest, DeletedFindsTheNextDeletedRecord) {
  const struct {
    int64_t from;
    int64_t to;
    Msg msg;
  } cases[] = {
      {1, 9, Msg::None}, {8, 9, Msg::None}, {9, 21, Msg::None}, {21, PeopleCount, Msg::EndOfTable}, {PeopleCount, PeopleCount, Msg::EndOfTable},
  };
  for (const auto& c : cases) {
    gotoMenu(c.from, c.msg != Msg::None ? "D Enter" : "D");  // Enter dismisses the message
    EXPECT_EQ(h.t.table.CurRec, c.to) << "from " << c.from;
    EXPECT_EQ(h.shownMsg, c.msg) << "from " << c.from;
  }
  // The notice of the deleted record is shown on the separator row.
  gotoMenu(1, "D");
  EXPECT_TEXT_AT(h, 12, 41, " Deleted");
}

// The scan reads blocks of records, and each scan reads them afresh: a
// mark another program wrote after the last scan is found.
TEST_F(GotoTest, DeletedSeesWhatAnotherProgramMarkedSinceTheLastScan) {
  gotoMenu(1, "D");
  EXPECT_EQ(h.t.table.CurRec, 9);
  platform::File other;
  ASSERT_TRUE(other.open("PEOPLE.DBF", platform::File::Mode::ReadWrite));
  // SEEKRECORD counts bytes from 1 while writeAt counts from 0, hence the - 1. The byte written is
  // the delete mark, the first byte of the record.
  ASSERT_EQ(other.writeAt(SEEKRECORD(h.t.table, 5) - 1, "*", 1), 1);
  gotoMenu(1, "D");
  // Record 5 comes before 9, so a scan that reused the blocks of the first one would stop at 9
  // again.
  EXPECT_EQ(h.t.table.CurRec, 5);
}

// No record follows the last one, so the scan looks at that record itself. The Enter is there for
// an end-of-table message; shownMsg proves that none came.
TEST_F(GotoTest, DeletedOnTheLastRecordExaminesItself) {
  std::string bytes = readBytes("PEOPLE.DBF");
  bytes[peopleOffset(PeopleCount)] = '*';
  // The table is closed before its file is replaced and opened again afterwards, so that the scan
  // works on the new bytes.
  h.run([](Twinx& t) { t.table.TableFile.close(); });
  writeBytes("PEOPLE.DBF", bytes);
  useTable(h, "PEOPLE.DBF");
  gotoMenu(PeopleCount, "D Enter");
  EXPECT_EQ(h.t.table.CurRec, PeopleCount);
  EXPECT_EQ(h.shownMsg, Msg::None);
}

// The key is already waiting when the scan starts. From record 1 the scan has moved on to 2 when
// it notices the key, and it stays there instead of going on to 9.
TEST_F(GotoTest, AKeyStopsTheDeletedScanWhereItIs) {
  gotoMenu(1, "D !x");
  EXPECT_EQ(h.t.table.CurRec, 2);
  EXPECT_EQ(h.shownMsg, Msg::None);
  // Next after Deleted goes on from the record reached.
  gotoMenu(h.t.table.CurRec, "N");
  EXPECT_EQ(h.t.table.CurRec, 3);
}

TEST_F(GotoTest, ReturnAndEscLeaveTheMenuBlank) {
  for (const char* key : {"R", "Esc"}) {
    gotoMenu(1, key);
    EXPECT_TRUE(h.console.exhausted());
    EXPECT_EQ(h.row(25).find_first_not_of(' '), std::string::npos) << key << "\n" << h.dump();
  }
}

TEST_F(GotoTest, AnEmptyTableHasNothingToGoTo) {
  std::string empty = oneFieldTable();
  empty[4] = 0;  // no records
  // Only the header is kept: 32 bytes of file header, 32 for the one field and 1 terminator make
  // 65. The end-of-file mark follows directly, where the first record would stand.
  writeBytes("EMPTY.DBF", empty.substr(0, 65) + "\x1a");
  useTable(h, "EMPTY.DBF");
  ASSERT_EQ(h.t.table.RecCount, 0);
  const struct {
    const char* script;
    Msg msg;
  } cases[] = {{"G Enter", Msg::TableEmpty}, {"D Enter", Msg::TableEmpty}, {"N Enter", Msg::EndOfTable}, {"P Enter", Msg::NoRecordThatWay}};
  for (const auto& c : cases) {
    gotoMenu(1, c.script);
    EXPECT_EQ(h.shownMsg, c.msg) << c.script;
    // CurRec stays 1 even though the table has no record 1.
    EXPECT_EQ(h.t.table.CurRec, 1) << c.script;
    EXPECT_TRUE(h.console.exhausted()) << c.script;
  }
}

class IndexGotoTest : public GotoTest {
 protected:
  void SetUp() override {
    // The table has to be open before an index can be opened over it.
    GotoTest::SetUp();
    h.dir.copy("params/pzip.idx", "PZIP.IDX");
    h.keys("Enter");  // the index kind is confirmed
    h.run([](Twinx& t) {
      t.index.IndexName = "PZIP.IDX";
      OPENINDEX(t);
    });
    ASSERT_EQ(h.t.index.IndexInUse, 1);
  }
  // Unlike gotoMenu, this leaves CurRec alone, so a script goes on from where the last one ended
  // unless it starts with T for the first entry.
  void indexGoto(const std::string& script) {
    h.shownMsg = Msg::None;
    h.keys(script);
    h.run([](Twinx& t) { INDEXGOTO(t.ui, t.table, t.search, t.index, t.params); });
  }
};

// ZIP order of the sample table: 10 11 12 13 14 18 19 20 26 27 28 32 33 23
// 24 25 8 9 31 1 2 3 4 5 6 7 30 22 29 15 16 17 21.
TEST_F(IndexGotoTest, MovesInIndexOrder) {
  // Each step starts where the one before it stopped. Three entries on from 10 is 13; the count -1
  // is refused and asked again, and 2 then leads over 14 to 18. D follows index order too: from 18
  // it meets 9 first and then 21, which is also the last entry, so a further N or D finds the end.
  const struct {
    const char* script;
    int64_t record;
    Msg msg;
  } steps[] = {
      {"T", 10, Msg::None},
      {"N", 11, Msg::None},
      {"P", 10, Msg::None},
      {"P Enter", 10, Msg::NoRecordThatWay},
      {"A \"3\" Enter", 13, Msg::None},
      {"A \"0\" Enter", 13, Msg::None},
      {"A \"-1\" Enter \"2\" Enter", 18, Msg::None},
      {"D", 9, Msg::None},
      {"D", 21, Msg::None},
      {"N Enter", 21, Msg::EndOfTable},
      {"T D D D Enter", 21, Msg::EndOfTable},
  };
  for (const auto& s : steps) {
    indexGoto(s.script);
    EXPECT_EQ(h.t.table.CurRec, s.record) << s.script;
    EXPECT_EQ(h.shownMsg, s.msg) << s.script;
  }
  // The count is kept as the text typed, ready to be offered the next time.
  EXPECT_EQ(h.t.params.LastAdvance, "2");
}

TEST_F(IndexGotoTest, AdvanceCountsItsStepsInABox) {
  indexGoto("T A \"500\" Enter");
  EXPECT_EQ(h.t.table.CurRec, 21);  // stopped at the last entry
  indexGoto("T A Enter");           // the last count is offered again
  EXPECT_EQ(h.t.table.CurRec, 21);
  // The box stands over the record windows only while it counts.
  EXPECT_EQ(h.row(12).find("Advancing"), std::string::npos);
}

// In table order a waiting key stops the scan one record further on; in index order the record
// does not move at all.
TEST_F(IndexGotoTest, DeletedWithAKeyWaitingStaysPut) {
  indexGoto("T D !x");
  EXPECT_EQ(h.t.table.CurRec, 10);
}

// The same ZIP order from a TWI file, walked by the TWI cursor.
class TwiGotoTest : public IndexGotoTest {
 protected:
  void SetUp() override {
    // The base fixture is set up directly, skipping the IDX one, so that no other index is open.
    // The table must be in place first because zipIndex reads its keys from it.
    GotoTest::SetUp();
    writeBytes("PZIP.TWI", zipIndex());
    h.keys("Enter");
    h.run([](Twinx& t) {
      t.index.IndexName = "PZIP.TWI";
      OPENINDEX(t);
    });
    ASSERT_EQ(h.t.index.IndexInUse, 1);
    // Guards the tests below: with the other index kind they would pass without ever using the TWI
    // cursor.
    ASSERT_FALSE(h.t.index.foxBase());
  }
  // Builds the index in memory from the table on disk: a header, then one entry of 9 bytes per
  // record, 5 of ZIP and 4 of record number, in sorted order.
  static std::string zipIndex() {
    const std::string table = readBytes("PEOPLE.DBF");
    constexpr int zipPosition = 1 + 15 + 12 + 25 + 15 + 2;  // after the delete mark and 5 fields
    std::vector<std::string> entries;
    for (int r = 1; r <= PeopleCount; ++r) {
      std::string entry = table.substr(peopleOffset(r) + zipPosition, 5) + std::string(4, '\0');
      twi::putInt32(reinterpret_cast<uint8_t*>(entry.data()) + 5, r);
      entries.push_back(entry);
    }
    // Strings compare byte by byte, so equal ZIPs are ordered by the low byte of the record
    // number. With 33 records that byte is the whole number, and equal keys stay in record order.
    std::sort(entries.begin(), entries.end());
    std::string file = twi::headerImage("ZIP", 5 + 8);
    for (const auto& e : entries) file += e;
    auto* header = reinterpret_cast<uint8_t*>(file.data());
    // The length covers the header and the entries, so it can be filled in only after the last
    // entry is appended.
    twi::putInt32(header + twi::kFileLengthOffset, static_cast<int64_t>(file.size()));
    twi::putInt16(header + twi::kStatusOffset, twi::kWritten);
    return file;
  }
};

// Advancing past the end stops on the last entry, record 21, without a message; only the N after
// it reports the end.
TEST_F(TwiGotoTest, AdvanceSkipsEntriesAndStopsOnTheLast) {
  const struct {
    const char* script;
    int64_t record;
    Msg msg;
  } steps[] = {
      {"T", 10, Msg::None},
      {"A \"3\" Enter", 13, Msg::None},
      {"A \"0\" Enter", 13, Msg::None},
      {"A \"500\" Enter", 21, Msg::None},
      {"N Enter", 21, Msg::EndOfTable},
      {"P", 17, Msg::None},
      {"T D", 9, Msg::None},
  };
  for (const auto& s : steps) {
    indexGoto(s.script);
    EXPECT_EQ(h.t.table.CurRec, s.record) << s.script;
    EXPECT_EQ(h.shownMsg, s.msg) << s.script;
  }
}

// An index of an empty table has no entry to go to: each step says so and
// the record stays where it was.
TEST_F(GotoTest, AnEmptyIndexHasNothingToGoTo) {
  std::string empty = oneFieldTable();
  empty[4] = 0;  // no records
  writeBytes("EMPTY.DBF", empty.substr(0, 65) + "\x1a");
  // The header alone makes a complete index with no entries, and its length field is then the size
  // of the header.
  std::string file = twi::headerImage("NAME", 5 + 8);
  auto* header = reinterpret_cast<uint8_t*>(file.data());
  twi::putInt32(header + twi::kFileLengthOffset, static_cast<int64_t>(file.size()));
  twi::putInt16(header + twi::kStatusOffset, twi::kSorted);
  writeBytes("EMPTY.TWI", file);
  useTable(h, "EMPTY.DBF");
  h.keys("Enter");
  h.run([](Twinx& t) {
    t.index.IndexName = "EMPTY.TWI";
    OPENINDEX(t);
  });
  ASSERT_EQ(h.t.index.IndexInUse, 1);
  const struct {
    const char* script;
    Msg msg;
  } cases[] = {{"T Enter", Msg::TableEmpty},
               {"A \"3\" Enter Enter", Msg::TableEmpty},
               {"A \"0\" Enter Enter", Msg::TableEmpty}};
  for (const auto& c : cases) {
    h.shownMsg = Msg::None;
    h.keys(c.script);
    h.run([](Twinx& t) { INDEXGOTO(t.ui, t.table, t.search, t.index, t.params); });
    EXPECT_EQ(h.shownMsg, c.msg) << c.script;
    EXPECT_EQ(h.t.table.CurRec, 1) << c.script;
    EXPECT_TRUE(h.console.exhausted()) << c.script;
  }
}

// An index built before the table lost its last records names records
// the table no longer has: such an entry is shown and said, as F3 says it.
TEST_F(TwiGotoTest, AnEntryBeyondTheTableIsSaid) {
  std::string file = zipIndex();
  std::string entry = "99999" + std::string(4, '\0');
  // The entry names record 40 of a table with 33. It is appended unsorted, which keeps the order
  // because no five-digit key sorts after 99999.
  twi::putInt32(reinterpret_cast<uint8_t*>(entry.data()) + 5, PeopleCount + 7);
  file += entry;
  // The entry made the file 9 bytes longer, so the length set by zipIndex no longer fits.
  twi::putInt32(reinterpret_cast<uint8_t*>(file.data()) + twi::kFileLengthOffset,
                static_cast<int64_t>(file.size()));
  writeBytes("LONG.TWI", file);
  h.keys("Enter");
  h.run([](Twinx& t) {
    t.index.IndexName = "LONG.TWI";
    OPENINDEX(t);
  });
  ASSERT_EQ(h.t.index.IndexInUse, 1);
  // There are now 34 entries. From the first, 33 steps reach the added one; 32 steps end on record
  // 21 and N takes the last step; 500 is cut short at the end. The Enter added to each script
  // dismisses the message.
  for (const char* script : {"T A \"33\" Enter", "T A \"32\" Enter N", "T A \"500\" Enter"}) {
    indexGoto(std::string(script) + " Enter");
    EXPECT_EQ(h.t.table.CurRec, PeopleCount + 7) << script;
    EXPECT_EQ(h.shownMsg, Msg::BeyondLastRecord) << script;
    EXPECT_TEXT_AT(h, 12, 70, "        40") << script;
    EXPECT_TRUE(h.console.exhausted()) << script;
  }
  // Entries of the table say nothing.
  indexGoto("T A \"32\" CtrlEnd Enter");
  // 32 steps from the first entry end on the 33rd, the last one that names a record of the table.
  EXPECT_EQ(h.t.table.CurRec, 21);
  EXPECT_EQ(h.shownMsg, Msg::None);
}

class RecallTest : public GotoTest {
 protected:
  void recall(const std::string& script) {
    h.shownMsg = Msg::None;
    h.keys(script);
    h.run([](Twinx& t) { RECALL(t.ui, t.table, t.search, t.params); });
  }
  std::string marks() { return deleteMarks("PEOPLE.DBF"); }
  // Gives the marks expected on disk, one character per record: '*' for the records listed, a
  // blank for the others. Record r stands at r - 1.
  std::string marksWith(std::initializer_list<int> deleted) {
    std::string m(PeopleCount, ' ');
    for (int r : deleted) m[r - 1] = '*';
    return m;
  }
};

TEST_F(RecallTest, RecallsEveryDeletedRecordAndCountsThem) {
  // The script ends at "y", so the result box still waits for a key and can be examined. Tests
  // that need the screen after the box give one more key, as in "y x".
  recall("y");
  EXPECT_EQ(marks(), marksWith({}));
  EXPECT_NE(h.row(9).find("Recall Records"), std::string::npos) << h.dump();
  EXPECT_TEXT_AT(h, 11, 27, "Records Recalled: 2");
  EXPECT_TEXT_AT(h, 13, 27, "Press Any Key to Continue");
  // The box's title is not left for the main frame, drawn again later
  // (after the colours are set, say).
  h.run([](Twinx& t) { drawFrameOutline(t.ui); });
  EXPECT_EQ(h.row(1).find('['), std::string::npos) << h.dump();
}

TEST_F(RecallTest, TheFirstAndTheLastRecordAreRecalledToo) {
  std::string bytes = readBytes("PEOPLE.DBF");
  // With 9 and 21 already marked, this makes four; a loop that missed either end would count
  // fewer.
  for (int r : {1, PeopleCount}) bytes[peopleOffset(r)] = '*';
  h.run([](Twinx& t) { t.table.TableFile.close(); });
  writeBytes("PEOPLE.DBF", bytes);
  useTable(h, "PEOPLE.DBF");
  recall("y");
  EXPECT_EQ(marks(), marksWith({}));
  EXPECT_TEXT_AT(h, 11, 27, "Records Recalled: 4");
}

TEST_F(RecallTest, TheBoxStandsAroundTheMiddleRowOnTallScreens) {
  for (int lines : {43, 50}) {
    Harness tall(lines);
    open(tall);
    // The expected rows come from MidRow, so the same check serves both heights.
    const int mid = tall.t.ui.MidRow;
    tall.keys("y");
    tall.run([](Twinx& t) { RECALL(t.ui, t.table, t.search, t.params); });
    EXPECT_TEXT_AT(tall, mid - 1, 27, "Records Recalled: 2");
    EXPECT_TEXT_AT(tall, mid + 1, 27, "Press Any Key to Continue");
  }
}

TEST_F(RecallTest, ReturnsToTheRecordShownBefore) {
  h.t.table.CurRec = 5;
  h.run([](Twinx& t) { SHOWCURRENT(t.ui, t.table, t.search); });
  // CurRec now differs from the record on the screen. The recall returns to the one shown, 5, and
  // not to 7.
  h.t.table.CurRec = 7;
  recall("y x");
  EXPECT_EQ(h.t.table.CurRec, 5);
  EXPECT_EQ(h.row(11).find("Recalled"), std::string::npos);
}

TEST_F(RecallTest, NothingDeletedShowsZeroAndReturns) {
  recall("y x");
  recall("y");
  // The blank after the 0 is part of the check, so that a longer number or a leftover digit would
  // fail.
  EXPECT_TEXT_AT(h, 11, 27, "Records Recalled: 0 ");
  Harness again(25);
  open(again);
  again.keys("y x y x");
  again.t.table.CurRec = 7;
  again.run([](Twinx& t) {
    RECALL(t.ui, t.table, t.search, t.params);
    // The first recall set CurRec back to 1, so it is moved away again to show that a recall
    // finding nothing also returns to the record shown.
    t.table.CurRec = 7;
    RECALL(t.ui, t.table, t.search, t.params);
  });
  EXPECT_EQ(again.t.table.CurRec, 1);  // the record shown before
  EXPECT_TRUE(again.console.exhausted());
}

TEST_F(RecallTest, AnswerNoChangesNothing) {
  recall("n");
  EXPECT_EQ(marks(), marksWith({9, 21}));
  recall("Esc");
  EXPECT_EQ(marks(), marksWith({9, 21}));
}

TEST_F(RecallTest, EscStopsTheLoopWithWhatWasRecalled) {
  // The Esc is already waiting when the loop starts, so it stops before reaching record 9 and both
  // marks remain. The x closes the box.
  recall("y !Esc x");
  EXPECT_EQ(marks(), marksWith({9, 21}));
  EXPECT_EQ(h.t.table.CurRec, 1);
}

TEST_F(RecallTest, ALockedRecordStaysDeletedAndUncounted) {
  platform::File other;
  ASSERT_TRUE(other.open("PEOPLE.DBF", platform::File::Mode::ReadWrite));
  // The lock is held through a second handle until the test ends, so the recall cannot get record
  // 9. It passes over it, goes on to 21 and counts only that one.
  ASSERT_EQ(other.lockRange(peopleOffset(9), PeopleRecord), platform::LockResult::Locked);
  recall("y");
  EXPECT_EQ(marks(), marksWith({9}));
  EXPECT_TEXT_AT(h, 11, 27, "Records Recalled: 1");
}

// Record 21 is recalled by another program after the recall read it and
// before it takes the record's lock: it is neither counted nor reported.
TEST_F(RecallTest, ARecordRecalledMeanwhileByAnotherProgramIsNotThisRecalls) {
  h.run([](Twinx& t) {
    t.params.Params[ReportParam] = "RECALL.DEL";
    // Sets up the report before the recall begins. The empty text adds no line, as the exact file
    // contents checked at the end show.
    REPORTLINE("RECALL.DEL", t.params.ReportFile, "", t.params.ReportError);
  });
  // The hook runs with the record number just before its lock is taken. Clearing the mark at that
  // moment means the recall, which saw 21 as deleted, finds it no longer so once it holds the
  // lock.
  h.t.table.BeforeLock = [](int64_t n) {
    if (n != 21) return;
    std::string image = readBytes("PEOPLE.DBF");
    image[static_cast<size_t>(peopleOffset(21))] = ' ';
    writeBytes("PEOPLE.DBF", image);
  };
  recall("y");
  EXPECT_EQ(marks(), marksWith({}));
  EXPECT_TEXT_AT(h, 11, 27, "Records Recalled: 1 ");
  EXPECT_EQ(readBytes("RECALL.DEL"), "Recalled record #:  9\r\n");
}

TEST_F(RecallTest, WritesOneReportLinePerRecalledRecord) {
  h.run([](Twinx& t) {
    t.params.Params[ReportParam] = "RECALL.DEL";
    REPORTLINE("RECALL.DEL", t.params.ReportFile, "", t.params.ReportError);
  });
  recall("y x");
  EXPECT_EQ(readBytes("RECALL.DEL"), "Recalled record #:  9\r\nRecalled record #:  21\r\n");
}

TEST_F(RecallTest, TheShownRecordLosesItsDeletedNotice) {
  // The deleted record itself is on the screen, so the notice goes away only if the recall reads
  // and draws that record again.
  h.t.table.CurRec = 9;
  h.run([](Twinx& t) { SHOWCURRENT(t.ui, t.table, t.search); });
  EXPECT_TEXT_AT(h, 12, 41, " Deleted");
  recall("y x");
  EXPECT_EQ(h.row(12).find("Deleted"), std::string::npos) << h.dump();
  EXPECT_EQ(h.t.table.CurRec, 9);
}

}  // namespace
}  // namespace twinx::test

namespace twinx::test {
namespace {

// However a record came to be shown (a parameter file that names an index,
// an index chosen in the dialog, another table, a Goto), F3 in the main
// menu deletes the record whose number the top window shows.
TEST(ShownRecord, F3DeletesTheRecordTheWindowShows) {
  const std::string spt = "PEOPLE.DBF\r\nNot defined\r\nNot defined\r\nIndex = ZIP\r\nPZIP.IDX\r\n"
                          "Not defined\r\nNO\r\nNO\r\nInteractive\r\nNot defined\r\n";
  const char* const loadWithIndex = "f l Enter Enter Esc Esc";  // pick, confirm the index, dialog, menu
  const struct {
    const char* what;
    std::string keys;
    const char* table;  // the table F3 writes into
    // Record 10 is the first in ZIP order, and two steps of N lead over 11 to 12. The table opened
    // after the index starts at its own record 1, no longer in index order.
    int64_t shown;
  } cases[] = {
      {"File, Load of a parameter file naming an index", loadWithIndex, "PEOPLE.DBF", 10},
      {"an index chosen in the dialog", "f u \"PEOPLE\" CtrlEnd Enter p i \"PZIP.IDX\" Enter Enter Esc Esc",
       "PEOPLE.DBF", 10},
      {"another table after an index", std::string(loadWithIndex) + " f u n \"OTHER\" CtrlEnd Enter Esc",
       "OTHER.DBF", 1},
      {"Goto in index order", std::string(loadWithIndex) + " g n n r", "PEOPLE.DBF", 12},
      {"Goto by number", "f u \"PEOPLE\" CtrlEnd Enter Esc g g \"7\" CtrlEnd Enter r", "PEOPLE.DBF", 7},
  };
  for (const auto& c : cases) {
    Harness h(25);
    h.dir.copy("params/people.dbf", "PEOPLE.DBF");
    h.dir.copy("params/people.dbf", "OTHER.DBF");
    h.dir.copy("params/pzip.idx", "PZIP.IDX");
    writeBytes("P.spt", spt);
    h.boot();
    h.keys(c.keys);
    h.mainMenu();
    const std::string number = std::to_string(c.shown);
    // Checks the number in the window before F3 is pressed; without it the marks below would not
    // prove that the record shown was the one deleted.
    ASSERT_TRUE(h.textAt(12, 70, std::string(10 - number.size(), ' ') + number)) << c.what;
    h.keys("F3 !x");
    h.mainMenu();
    std::string asShipped(PeopleCount, ' ');
    asShipped[8] = asShipped[20] = '*';  // records 9 and 21
    // Both tables are examined, so a mark written into the table that was open before would be
    // noticed.
    for (const char* table : {"PEOPLE.DBF", "OTHER.DBF"}) {
      std::string expected = asShipped;
      if (std::string(table) == c.table) expected[static_cast<size_t>(c.shown - 1)] = '*';
      EXPECT_EQ(deleteMarks(table), expected) << c.what << ": " << table;
    }
    EXPECT_TEXT_AT(h, 12, 41, " Deleted") << c.what;
  }
}

}  // namespace
}  // namespace twinx::test
