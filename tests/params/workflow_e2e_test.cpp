// Whole workflows in the real program on a real terminal, as a user goes
// through them: open a table, set the parameters, search, delete, recall,
// report, index, save and load the parameters, format files.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <thread>

#include "tests/e2e/tmux.hpp"
#include "tests/harness/harness.hpp"
#include "tests/params/scenario.hpp"

namespace twinx::e2e {
namespace {

using test::PeopleCount;

// Screen places on 25 lines: the record counters of the two windows, the
// Params dialog's items and the entries of the field list.
constexpr int TopNoticeRow = 12;
constexpr int BottomNoticeRow = 23;
constexpr int MenuRow = 25;
int paramRow(int item) { return 5 + item; }
int fieldListRow(int entry) { return 14 + entry; }
constexpr int FieldListColumn = 35;
constexpr int HighlightBackground = 7;  // pick item colour: blue on light grey

std::string counter(int64_t record) {
  const std::string digits = std::to_string(record);
  return "Record #: " + std::string(10 - digits.size(), ' ') + digits;
}

class Workflow : public ::testing::Test {
 protected:
  void start() {
    s = std::make_unique<TmuxSession>(binary("twinx"), dir.path().string());
    ASSERT_TRUE(s->waitFor("Hit Any Key")) << s->dump();
    s->send("x");
    ASSERT_TRUE(mainMenu()) << s->dump();
  }
  bool mainMenu() { return s->waitFor("File   Search Goto", MenuRow); }
  // A key, then the text it must bring up.
  bool press(const std::string& key, const std::string& text, int row = 0) {
    s->send(key);
    return s->waitFor(text, row);
  }
  bool type(const std::string& literal, const std::string& text, int row = 0) {
    s->sendLiteral(literal);
    s->send("Enter");
    return s->waitFor(text, row);
  }
  bool highlighted(int row, int col) {
    for (int tries = 0; tries < 200; ++tries) {
      const auto cells = s->cells(row);
      if (static_cast<int>(cells.size()) >= col && cells[col - 1].bg == HighlightBackground) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }
  // In an open field list: move to `entry` (1 = "Not defined", k + 1 =
  // field k) one key at a time, as the list discards keys typed ahead.
  bool chooseField(int entry) {
    if (!highlighted(fieldListRow(1), FieldListColumn)) {
      s->send("Home");
      if (!highlighted(fieldListRow(1), FieldListColumn)) return false;
    }
    for (int e = 2; e <= entry; ++e) {
      s->send("Down");
      if (!highlighted(fieldListRow(e), FieldListColumn)) return false;
    }
    s->send("Enter");
    return true;
  }
  // File, Use of the sample table; the File menu stays up.
  void openPeople() {
    ASSERT_TRUE(press("F", "Use    Info", MenuRow)) << s->dump();
    ASSERT_TRUE(press("U", "Enter File Name")) << s->dump();
    ASSERT_TRUE(type("PEOPLE", "(File: PEOPLE.dbf )", 1)) << s->dump();
  }
  // In the File menu: Params, a field for item `item` (1, 2, r or x).
  void setField(const std::string& hotKey, int item, int entry, const std::string& shown) {
    ASSERT_TRUE(press(hotKey, "Not defined", fieldListRow(1))) << s->dump();
    ASSERT_TRUE(chooseField(entry)) << s->dump();
    ASSERT_TRUE(s->waitFor(shown, paramRow(item))) << s->dump();
  }
  void openParams() { ASSERT_TRUE(press("P", "1st Search Field", paramRow(1))) << s->dump(); }
  void closeParamsAndSearch() {
    s->send("Escape");
    ASSERT_TRUE(s->waitGone("1st Search Field")) << s->dump();
    ASSERT_TRUE(press("R", "File   Search", MenuRow)) << s->dump();
    s->send("S");
  }
  bool pairShown(int64_t top, int64_t bottom) {
    return s->waitFor(counter(top), TopNoticeRow) && s->waitFor(counter(bottom), BottomNoticeRow) &&
           s->waitFor("Delete 1 Delete 2", MenuRow);
  }
  void quit() {
    s->send("q");
    EXPECT_EQ(s->waitExit(), 0);
  }
  std::string marks() { return test::deleteMarks((dir.path() / "PEOPLE.DBF").string()); }
  std::string marksWith(std::initializer_list<int> deleted) {
    std::string m(PeopleCount, ' ');
    for (int r : deleted) m[r - 1] = '*';
    return m;
  }

  test::TempDir dir;
  std::unique_ptr<TmuxSession> s;
};

TEST_F(Workflow, SearchInteractivelyDeleteADuplicateAndRecallIt) {
  dir.copy("params/people.dbf", "PEOPLE.DBF");
  start();
  openPeople();
  openParams();
  setField("1", 1, 3, "1st Search Field: FIRST");
  setField("r", 3, 2, "Sort Field      : LAST");
  closeParamsAndSearch();
  ASSERT_TRUE(pairShown(1, 2)) << s->dump();
  s->send("2");  // Delete 2; the search goes on with record 3
  ASSERT_TRUE(pairShown(1, 3)) << s->dump();
  EXPECT_EQ(marks(), marksWith({2, 9, 21}));
  ASSERT_TRUE(press("S", "File   Search", MenuRow)) << s->dump();

  ASSERT_TRUE(press("F", "Use    Info", MenuRow)) << s->dump();
  ASSERT_TRUE(press("e", "Recall (undelete)")) << s->dump();
  ASSERT_TRUE(press("y", "Records Recalled: 3")) << s->dump();
  EXPECT_EQ(marks(), marksWith({}));
  s->send("x");
  ASSERT_TRUE(s->waitGone("Recall Records")) << s->dump();
  ASSERT_TRUE(press("R", "File   Search", MenuRow)) << s->dump();
  quit();
}

// "1 Down Enter" sent in one burst: the field list opens on "1" and throws
// the rest away, so it waits on "Not defined" and nothing is picked.
TEST_F(Workflow, AKeyBurstIntoTheFieldListIsDiscarded) {
  dir.copy("params/people.dbf", "PEOPLE.DBF");
  start();
  openPeople();
  openParams();
  s->send("1 Down Enter");
  ASSERT_TRUE(s->waitFor("Not defined", fieldListRow(1))) << s->dump();
  EXPECT_TRUE(highlighted(fieldListRow(1), FieldListColumn)) << s->dump();
  s->send("Escape");  // the field list; the dialog's last item shows again
  ASSERT_TRUE(s->waitFor("Print Report    : None", fieldListRow(1))) << s->dump();
  s->send("Escape");
  ASSERT_TRUE(s->waitGone("1st Search Field")) << s->dump();
  EXPECT_TRUE(press("P", "1st Search Field: Not defined", paramRow(1))) << s->dump();
  s->send("Escape");
  ASSERT_TRUE(s->waitGone("1st Search Field")) << s->dump();
  ASSERT_TRUE(press("R", "File   Search", MenuRow)) << s->dump();
  quit();
}

TEST_F(Workflow, AutomaticSearchWritesTheDeletionReport) {
  dir.copy("params/people.dbf", "PEOPLE.DBF");
  start();
  openPeople();
  openParams();
  setField("r", 3, 2, "Sort Field      : LAST");
  ASSERT_TRUE(press("T", "Search Type     : Automatic", paramRow(8))) << s->dump();
  ASSERT_TRUE(press("P", "File...")) << s->dump();
  ASSERT_TRUE(press("F", "Report file name")) << s->dump();
  ASSERT_TRUE(type("dups", "Print Report    : DUPS.DEL", paramRow(10))) << s->dump();
  closeParamsAndSearch();
  ASSERT_TRUE(s->waitFor("Search complete")) << s->dump();
  ASSERT_TRUE(press("Enter", "Records Deleted: 6")) << s->dump();
  ASSERT_TRUE(press("x", "File   Search", MenuRow)) << s->dump();
  EXPECT_EQ(marks(), marksWith({2, 9, 16, 17, 21, 24, 25, 33}));

  const std::time_t now = std::time(nullptr);
  char date[16];
  std::strftime(date, sizeof date, "%m-%d-%Y", std::localtime(&now));
  // The header and one line per deletion, in the order of the deletions.
  const std::string report = test::readBytes(dir.path() / "DUPS.DEL");
  EXPECT_EQ(report.substr(0, report.find(" 33\r\n") + 5),
            "Twinx Version 1.1 Deletion Report\r\n \r\nFileName..: PEOPLE.dbf\r\n"
            "Print Date: " + std::string(date) + "\r\n \r\n"
            "Record  1 = Record  2. Deleted Record  2\r\n"
            "Record  15 = Record  16. Deleted Record  16\r\n"
            "Record  15 = Record  17. Deleted Record  17\r\n"
            "Record  23 = Record  24. Deleted Record  24\r\n"
            "Record  23 = Record  25. Deleted Record  25\r\n"
            "Record  32 = Record  33. Deleted Record  33\r\n");
  quit();
}

TEST_F(Workflow, BuildASoundexIndexAndSearchInItsOrder) {
  dir.copy("params/people.dbf", "PEOPLE.DBF");
  start();
  openPeople();
  ASSERT_TRUE(press("n", "File to create")) << s->dump();
  ASSERT_TRUE(type("LASTSX", "Index on what field?")) << s->dump();
  ASSERT_TRUE(chooseField(2)) << s->dump();
  ASSERT_TRUE(s->waitFor("Soundex")) << s->dump();
  ASSERT_TRUE(press("y", "Index complete. Press any key.")) << s->dump();
  ASSERT_TRUE(press("x", "This index is in Twinx TWI format.")) << s->dump();
  s->send("Enter");
  ASSERT_TRUE(s->waitGone("This index is in")) << s->dump();
  openParams();
  EXPECT_TRUE(s->waitFor("Index           : LASTSX.TWI", paramRow(4))) << s->dump();
  EXPECT_TRUE(s->waitFor("Sort Field      : Index = LAST", paramRow(3))) << s->dump();
  setField("1", 1, 3, "1st Search Field: FIRST");
  closeParamsAndSearch();
  // The Soundex codes put O'BRIEN, OBRIEN, O'Brien and BROWN first: the
  // first pair with equal first names is records 10 and 11.
  ASSERT_TRUE(pairShown(10, 11)) << s->dump();
  ASSERT_TRUE(press("S", "File   Search", MenuRow)) << s->dump();
  quit();
}

TEST_F(Workflow, SavedParametersGiveTheSameSearchAfterARestart) {
  dir.copy("params/people.dbf", "PEOPLE.DBF");
  start();
  openPeople();
  openParams();
  setField("1", 1, 3, "1st Search Field: FIRST");
  setField("r", 3, 2, "Sort Field      : LAST");
  s->send("Escape");
  ASSERT_TRUE(s->waitGone("1st Search Field")) << s->dump();
  ASSERT_TRUE(press("S", "Save as (.SPT added)")) << s->dump();
  ASSERT_TRUE(type("work", "Use    Info", MenuRow)) << s->dump();
  ASSERT_TRUE(press("R", "File   Search", MenuRow)) << s->dump();
  s->send("S");
  ASSERT_TRUE(pairShown(1, 2)) << s->dump();
  auto firstRun = s->lines();
  firstRun.resize(BottomNoticeRow);
  ASSERT_TRUE(press("S", "File   Search", MenuRow)) << s->dump();
  quit();

  start();
  ASSERT_TRUE(press("F", "Use    Info", MenuRow)) << s->dump();
  ASSERT_TRUE(press("L", "WORK.spt")) << s->dump();
  s->send("Enter");
  ASSERT_TRUE(s->waitFor("Sort Field      : LAST", paramRow(3))) << s->dump();
  EXPECT_TRUE(s->waitFor("1st Search Field: FIRST", paramRow(1))) << s->dump();
  closeParamsAndSearch();
  ASSERT_TRUE(pairShown(1, 2)) << s->dump();
  auto secondRun = s->lines();
  secondRun.resize(BottomNoticeRow);
  EXPECT_EQ(secondRun, firstRun);
  ASSERT_TRUE(press("S", "File   Search", MenuRow)) << s->dump();
  quit();
}

// With no file allowed to grow (ulimit -f 0, as on a full disk), File,
// Save says the file cannot be written, the old file stays as it was and
// the program goes on.
TEST_F(Workflow, ASaveThatCannotBeWrittenKeepsTheOldFileAndTheSession) {
  dir.copy("params/people.dbf", "PEOPLE.DBF");
  const std::string old = "PEOPLE.DBF\r\nkept as it was\r\n";
  test::writeBytes(dir.path() / "WORK.spt", old);
  s = std::make_unique<TmuxSession>("(ulimit -f 0; exec " + binary("twinx") + ")", dir.path().string());
  ASSERT_TRUE(s->waitFor("Hit Any Key")) << s->dump();
  s->send("x");
  ASSERT_TRUE(mainMenu()) << s->dump();
  openPeople();
  ASSERT_TRUE(press("S", "Save as (.SPT added)")) << s->dump();
  ASSERT_TRUE(type("work", "cannot be created or written.")) << s->dump();
  EXPECT_TRUE(s->waitFor("File WORK.spt")) << s->dump();
  s->send("Enter");
  ASSERT_TRUE(s->waitGone("cannot be created")) << s->dump();
  ASSERT_TRUE(s->waitFor("Use    Info", MenuRow)) << s->dump();
  EXPECT_EQ(test::readBytes(dir.path() / "WORK.spt"), old);
  ASSERT_TRUE(press("R", "File   Search", MenuRow)) << s->dump();
  quit();
}

TEST_F(Workflow, ConvertADbaseIndexAndSearchInItsOrder) {
  dir.copy("params/lopeople.dbf", "PEOPLE.DBF");
  dir.copy("params/lopeople.dbt", "PEOPLE.DBT");
  dir.copy("params/plast.ndx", "PLAST.NDX");
  start();
  openPeople();
  openParams();
  ASSERT_TRUE(press("I", "Index Name:")) << s->dump();
  ASSERT_TRUE(type("PLAST.NDX", "This index is in Dbase III format.")) << s->dump();
  ASSERT_TRUE(press("Enter", "Index           : PLAST.TWI", paramRow(4))) << s->dump();
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "PLAST.TWI"));
  setField("1", 1, 3, "1st Search Field: FIRST");
  closeParamsAndSearch();
  // In LAST order JONES comes first with records 31, 8 and 9.
  ASSERT_TRUE(pairShown(31, 8)) << s->dump();
  ASSERT_TRUE(press("S", "File   Search", MenuRow)) << s->dump();
  quit();
}

TEST_F(Workflow, AFormatFileLaysOutThePair) {
  dir.copy("params/people.dbf", "PEOPLE.DBF");
  test::writeBytes(dir.path() / "PEOPLE.FMT",
                   "@ 2,0 SAY \"Name\" GET LAST\r\n@ 3,0 SAY \"First\" GET FIRST\r\nREAD\r\n");
  start();
  openPeople();
  openParams();
  ASSERT_TRUE(press("F", "Format Name:")) << s->dump();
  ASSERT_TRUE(type("PEOPLE.FMT", "Format          : PEOPLE.FMT", paramRow(5))) << s->dump();
  EXPECT_TRUE(s->waitFor("Name SMITH", 3)) << s->dump();
  setField("1", 1, 3, "1st Search Field: FIRST");
  setField("r", 3, 2, "Sort Field      : LAST");
  closeParamsAndSearch();
  ASSERT_TRUE(pairShown(1, 2)) << s->dump();
  EXPECT_EQ(s->text(3, 2, 10), "Name SMITH");
  EXPECT_EQ(s->text(4, 2, 10), "First JOHN");
  EXPECT_EQ(s->text(14, 2, 10), "Name SMITH");
  EXPECT_EQ(s->text(15, 2, 10), "First JOHN");
  ASSERT_TRUE(press("S", "File   Search", MenuRow)) << s->dump();
  quit();
}

}  // namespace
}  // namespace twinx::e2e
