// The search passes: the pairs they test and in which order, deleted
// records, resuming, and automatic searches with their report.
#include <gtest/gtest.h>

#include <cstdio>

#include <functional>
#include <utility>

#include "params/report.hpp"
#include "platform/files.hpp"
#include "shell/searches.hpp"
#include "table/screens/open.hpp"
#include "table/screens/records.hpp"
#include "tests/search/scenario.hpp"
#include "tui/dialog.hpp"
#include "tui/screen.hpp"

namespace twinx {
namespace {

using test::Field;
using Pair = std::pair<int64_t, int64_t>;

const std::vector<Field> kSortName = {{"SORT", 'C', 2}, {"NAME", 'C', 6}};

std::string rec(const std::string& sort, const std::string& name = "X", char mark = ' ') {
  return test::record(kSortName, {sort, name}, mark);
}

enum class Pass { Plain, Index };

// The pairs an interactive search shows, found by answering Continue to
// the first k pairs and looking at the pair on screen after them. Every
// pair matches: the search field NAME holds the same value everywhere.
std::vector<Pair> shownPairs(const test::SearchTable& table, Pass pass,
                             const std::vector<std::pair<std::string, uint32_t>>& index = {}) {
  std::vector<Pair> pairs;
  for (int k = 0;; ++k) {
    test::Harness h;
    h.boot();
    test::openSearchTable(h, table, 1);
    h.t.params.Search1FieldNo = 2;
    if (pass == Pass::Index) test::openTwi(h, "SORT", index);
    std::string keys;
    for (int i = 0; i < k; ++i) keys += "C ";
    h.keys(keys);
    h.run([pass](Twinx& t) { pass == Pass::Plain ? PLAINSEARCH(t) : INDEXSEARCH(t); });
    if (h.shownMsg == Msg::SearchComplete || k > 20) break;  // the end of the search
    pairs.emplace_back(h.t.table.CurRec, h.t.table.BottomRec);
  }
  return pairs;
}

TEST(PlainPass, PairsFollowTheSortGroups) {
  struct Case {
    const char* name;
    std::vector<std::string> records;
    std::vector<Pair> pairs;
  } cases[] = {
      {"A A A B", {rec("A"), rec("A"), rec("A"), rec("B")},
       {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}}},
      {"deleted top records are skipped", {rec("A", "X", '*'), rec("A", "X", '*'), rec("A"), rec("A")},
       {{3, 4}}},
      {"a table of one record", {rec("A")}, {}},
      {"different sort values pair with the next record only", {rec("A"), rec("B"), rec("C")},
       {{1, 2}, {2, 3}}},
      {"sort values that differ in their last byte", {rec("AB"), rec("AC"), rec("AB")}, {{1, 2}, {2, 3}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shownPairs({kSortName, c.records}, Pass::Plain), c.pairs) << c.name;
}

TEST(IndexPass, PairsFollowRunsOfEqualKeys) {
  std::vector<std::string> records(9, rec("A"));
  records[2 - 1] = rec("A", "X", '*');  // record 2 deleted: never a top
  EXPECT_EQ(shownPairs({kSortName, records}, Pass::Index,
                       {{"A ", 5}, {"A ", 9}, {"A ", 2}, {"A ", 3}, {"B ", 1}}),
            (std::vector<Pair>{{5, 9}, {5, 2}, {5, 3}, {9, 2}, {9, 3}}));
}

TEST(IndexPass, AnEntryOutsideTheTableEndsThePassWithoutItsClosingLines) {
  for (uint32_t outside : {99u, 0u}) {
    test::Harness h;
    h.boot();
    test::openSearchTable(h, {kSortName, {rec("A"), rec("A")}}, 1, "Automatic");
    test::openTwi(h, "SORT", {{"A ", 1}, {"A ", 2}, {"B ", 1}, {"B ", outside}});
    ASSERT_TRUE(h.t.params.ReportFile.open("R.DEL", platform::File::Mode::Append));
    h.keys("Enter");
    h.run([](Twinx& t) { INDEXSEARCH(t); });
    EXPECT_EQ(h.shownMsg, Msg::BeyondLastRecord) << outside;
    EXPECT_EQ(h.t.search.AutoDeleted, 1) << outside;
    h.t.params.ReportFile.close();
    std::string report = test::readBytes("R.DEL");
    EXPECT_EQ(report.find("Number of records deleted"), std::string::npos) << report;
  }
}

// An interactive pass has no screen of its own to bring back: the windows
// stay as the search left them, and say so (the field list it took away
// stays away).
TEST(IndexPass, AnInteractivePassEndedOutsideTheTableLeavesItsWindows) {
  test::Harness h;
  h.boot();
  test::openSearchTable(h, {kSortName, {rec("A"), rec("A")}}, 1);
  test::openTwi(h, "SORT", {{"A ", 1}, {"A ", 99}});
  // The field list, as a table just opened shows it, under the last
  // dialog that saved the screen (Params, say).
  h.run([](Twinx& t) {
    FIELDLIST(t.ui, t.table);
    SAVESCREEN(t.ui, 1);
  });
  ASSERT_EQ(h.t.table.FieldListShown, 1);
  ASSERT_NE(h.dump().find("Length"), std::string::npos) << h.dump();
  h.keys("s Enter");
  h.mainMenu();
  EXPECT_EQ(h.shownMsg, Msg::BeyondLastRecord);
  EXPECT_EQ(h.t.table.FieldListShown, 0);
  EXPECT_EQ(h.dump().find("Length"), std::string::npos) << h.dump();
}

// Search draws a line over the top window's notices; a top record already
// on screen when the search starts gets them back with its first pair.
TEST(PlainPass, TheFirstPairShowsTheNoticesOfATopAlreadyOnScreen) {
  const std::vector<Field> withMemo = {{"SORT", 'C', 2}, {"NOTE", 'M', 10}};
  test::Harness h;
  h.boot();
  test::openSearchTable(h,
                        {withMemo, {test::record(withMemo, {"A", "         1"}), test::record(withMemo, {"A", "         2"})}},
                        1);
  h.run([](Twinx& t) { SHOWCURRENT(t.ui, t.table, t.search); });
  ASSERT_EQ(h.t.table.TopShown, 1);
  ASSERT_TRUE(h.textAt(h.t.ui.MidRow, 24, "↑ Memo")) << h.dump();
  h.keys("s");
  h.mainMenu();
  EXPECT_EQ(Pair(h.t.table.CurRec, h.t.table.BottomRec), Pair(1, 2));
  EXPECT_TEXT_AT(h, h.t.ui.MidRow, 24, "↑ Memo");
  EXPECT_TEXT_AT(h, h.t.ui.ScreenLines - 2, 24, "↑ Memo");
}

TEST(PlainPass, DeletedBottomIsShownWithItsNotice) {
  test::Harness h;
  h.boot();
  test::openSearchTable(h, {kSortName, {rec("A"), rec("A", "X", '*')}}, 1);
  h.t.params.Search1FieldNo = 2;
  h.run([](Twinx& t) { PLAINSEARCH(t); });
  EXPECT_EQ(h.t.table.BottomShown, 2);
  EXPECT_TEXT_AT(h, h.t.ui.ScreenLines - 2, 40, "↑ Deleted");
}

TEST(PlainPass, StopKeepsTheTopAndTheNextSearchStartsThere) {
  test::Harness h;
  h.boot();
  test::openSearchTable(h, {kSortName, {rec("A"), rec("B"), rec("B"), rec("C")}}, 1);
  h.keys("C S");
  h.run([](Twinx& t) { PLAINSEARCH(t); });
  EXPECT_EQ(h.t.table.CurRec, 2);
  EXPECT_EQ(h.t.search.SearchRunning, 0);
  EXPECT_NE(h.shownMsg, Msg::SearchComplete);
  EXPECT_TEXT_AT(h, h.t.ui.ScreenLines, 3, "Delete 1");  // the bar stays
  h.run([](Twinx& t) { PLAINSEARCH(t); });
  EXPECT_EQ(Pair(h.t.table.CurRec, h.t.table.BottomRec), Pair(2, 3));
}

TEST(PlainPass, EscInTheMenuGoesOnAndEndsWithoutTheEndMessage) {
  const test::SearchTable table{kSortName, {rec("A"), rec("A"), rec("B")}};
  {
    test::Harness h;
    h.boot();
    test::openSearchTable(h, table, 1);
    h.keys("Esc");
    h.run([](Twinx& t) { PLAINSEARCH(t); });
    EXPECT_EQ(Pair(h.t.table.CurRec, h.t.table.BottomRec), Pair(1, 3));
  }
  test::Harness h;
  h.boot();
  test::openSearchTable(h, table, 1);
  h.keys("C C Esc");
  h.run([](Twinx& t) { PLAINSEARCH(t); });
  EXPECT_EQ(h.t.search.PairAction, 7);
  EXPECT_NE(h.shownMsg, Msg::SearchComplete);
  EXPECT_EQ(h.t.table.CurRec, 3);
}

TEST(PlainPass, EscWaitingStopsAtTheTopInHand) {
  test::Harness h;
  h.boot();
  test::openSearchTable(h, {kSortName, {rec("A"), rec("A"), rec("A")}}, 1, "Automatic");
  h.t.table.CurRec = 2;
  h.keys("!Esc Enter Enter");
  h.run([](Twinx& t) { PLAINSEARCH(t); });
  EXPECT_EQ(h.t.table.CurRec, 2);
  EXPECT_EQ(h.t.search.AutoDeleted, 0);
}

TEST(AutomaticPass, TheBoxCountsAndWaitsForAKey) {
  struct Case {
    Pass pass;
    const char* keys;  // up to the closing wait
    int waitRow;       // offset from MidRow
  } cases[] = {{Pass::Plain, "Enter", 0}, {Pass::Index, "", 1}};
  for (const Case& c : cases) {
    for (bool keyPressed : {false, true}) {
      // A table with one duplicate, and one without: the count is shown
      // from the start.
      for (bool duplicate : {true, false}) {
        test::Harness h;
        h.boot();
        test::openSearchTable(h, {kSortName, {rec("A"), rec("A", duplicate ? "X" : "Y"), rec("B")}}, 1,
                              "Automatic");
        if (c.pass == Pass::Index) test::openTwi(h, "SORT", {{"A ", 1}, {"A ", 2}, {"B ", 3}});
        h.keys(std::string(c.keys) + (keyPressed ? " x" : ""));
        h.run([&c](Twinx& t) { c.pass == Pass::Plain ? PLAINSEARCH(t) : INDEXSEARCH(t); });
        const int mid = h.t.ui.MidRow;
        if (!keyPressed) {
          EXPECT_TEXT_AT(h, mid - 1, 27, duplicate ? "Records Deleted: 1 " : "Records Deleted: 0 ");
          EXPECT_TEXT_AT(h, mid + c.waitRow, 27, "Press Any Key to Continue");
        } else {
          EXPECT_EQ(h.dump().find("Records Deleted"), std::string::npos) << h.dump();
        }
      }
    }
  }
}

// An automatic search over a table with planted duplicates.
// Fields SORT, NAME, PHONE (the exclude field).
const std::vector<Field> kAutoFields = {{"SORT", 'C', 2}, {"NAME", 'C', 6}, {"PHONE", 'C', 4}};

std::string arec(const std::string& sort, const std::string& name, const std::string& phone,
                 char mark = ' ') {
  return test::record(kAutoFields, {sort, name, phone}, mark);
}

const std::vector<std::string> kAutoRecords = {
    arec("AA", "SMITH", "1111"), arec("AA", "SMITH", "1111"),       // 2 equals 1
    arec("AA", "SMITH", "2222"),                                      // 3 differs by PHONE only
    arec("BB", "JONES", "3333"), arec("BB", "JONES", "3333", '*'),  // 5 already deleted
    arec("BB", "JONES", "3333"),                                      // 6 equals 4
    arec("CC", "LOCKD", "4444"), arec("CC", "LOCKD", "4444"),       // 8 locked by another program
};

// The report of one automatic pass that deleted the bottoms of `deleted`.
std::string reportOf(const std::vector<Pair>& deleted) {
  std::string report;
  for (const std::string& line : reportHeadLines("T.DBF", platform::today())) report += line + "\r\n";
  for (const Pair& p : deleted) report += deletionLine(p.first, p.second) + "\r\n";
  return report + " \r\n" + deletedCountLine(static_cast<int>(deleted.size())) + "\r\n";
}

struct AutoCase {
  const char* name;
  Pass pass;
  std::string type;
  std::vector<Pair> deleted;
  const char* report = "AUTO.DEL";
};

void PrintTo(const AutoCase& c, std::ostream* os) { *os << c.name; }

class AutomaticSearch : public ::testing::TestWithParam<AutoCase> {};

TEST_P(AutomaticSearch, DeletesExactlyTheEqualBottomsAndReportsEach) {
  const AutoCase& c = GetParam();
  test::Harness h;
  h.boot();
  test::openSearchTable(h, {kAutoFields, kAutoRecords}, 1, c.type);
  h.t.params.ExcludeFieldNo = c.type == "Auto, Exclude..." ? 3 : 0;
  if (c.pass == Pass::Index)
    test::openTwi(h, "SORT", {{"AA", 1}, {"AA", 2}, {"AA", 3}, {"BB", 4}, {"BB", 5}, {"BB", 6},
                              {"CC", 7}, {"CC", 8}});
  ASSERT_TRUE(h.t.params.ReportFile.open(c.report, platform::File::Mode::Append));
  h.t.params.Params[ReportParam] = c.report;
  const std::string before = test::readBytes("T.DBF");

  // Another program holds the lock of record 8.
  platform::File other;
  ASSERT_TRUE(other.open("T.DBF", platform::File::Mode::ReadWrite));
  const int64_t header = 32 + 32 * 3 + 1, length = 13;
  ASSERT_EQ(other.lockRange(header + 7 * length + 1, length), platform::LockResult::Locked);

  h.keys(c.pass == Pass::Plain ? "Enter Enter" : "Enter");
  h.run([&c](Twinx& t) { c.pass == Pass::Plain ? PLAINSEARCH(t) : INDEXSEARCH(t); });
  other.close();

  std::string expected = before;
  for (const Pair& p : c.deleted) expected[static_cast<size_t>(header + (p.second - 1) * length)] = '*';
  EXPECT_EQ(test::readBytes("T.DBF"), expected);
  EXPECT_EQ(h.t.search.AutoDeleted, static_cast<int>(c.deleted.size()));

  h.t.params.ReportFile.close();
  EXPECT_EQ(test::readBytes(c.report), reportOf(c.deleted));
}

INSTANTIATE_TEST_SUITE_P(
    Passes, AutomaticSearch,
    ::testing::Values(AutoCase{"PlainAutomatic", Pass::Plain, "Automatic", {{1, 2}, {4, 6}}},
                      AutoCase{"PlainExclude", Pass::Plain, "Auto, Exclude...", {{1, 2}, {1, 3}, {4, 6}}},
                      AutoCase{"IndexAutomatic", Pass::Index, "Automatic", {{1, 2}, {4, 6}}},
                      AutoCase{"IndexExclude", Pass::Index, "Auto, Exclude...", {{1, 2}, {1, 3}, {4, 6}}},
                      // A report file whose name begins with N is no "None".
                      AutoCase{"ReportNamedWithN", Pass::Plain, "Automatic", {{1, 2}, {4, 6}}, "NIGHTLY.DEL"}),
    [](const ::testing::TestParamInfo<AutoCase>& i) { return i.param.name; });

}  // namespace
}  // namespace twinx

namespace twinx {
namespace {

constexpr int64_t kAutoHeader = 32 + 32 * 3 + 1, kAutoLength = 13;

size_t autoAt(int64_t n) { return static_cast<size_t>(kAutoHeader + (n - 1) * kAutoLength); }

// Another program writes `bytes` at `offset` inside record n, under its own
// lock of the record.
void anotherProgramWrites(int64_t n, size_t offset, const std::string& bytes) {
  platform::File other;
  ASSERT_TRUE(other.open("T.DBF", platform::File::Mode::ReadWrite));
  const int64_t at = static_cast<int64_t>(autoAt(n));
  ASSERT_EQ(other.lockRange(at + 1, kAutoLength), platform::LockResult::Locked);
  other.writeAt(at + static_cast<int64_t>(offset), bytes.data(), static_cast<int64_t>(bytes.size()));
  other.unlockRange(at + 1, kAutoLength);
}

// Runs an automatic search with a report on three equal records; the first
// time the search is about to lock record 2, `change` plays another program.
struct ChangedPair {
  std::string table;   // after the search
  std::string report;
  int counted;
};
ChangedPair searchWhileAnotherProgramChanges(Pass pass, const std::string& type,
                                             const std::function<void()>& change) {
  test::Harness h;
  h.boot();
  const std::string same = arec("AA", "SMITH", "1111");
  test::openSearchTable(h, {kAutoFields, {same, same, same}}, 1, type);
  h.t.params.ExcludeFieldNo = 3;  // PHONE, for "Auto, Exclude..."
  if (pass == Pass::Index) test::openTwi(h, "SORT", {{"AA", 1}, {"AA", 2}, {"AA", 3}});
  EXPECT_TRUE(h.t.params.ReportFile.open("AUTO.DEL", platform::File::Mode::Append));
  h.t.params.Params[ReportParam] = "AUTO.DEL";
  bool changed = false;
  h.t.table.BeforeLock = [&](int64_t n) {
    if (n != 2 || changed) return;
    changed = true;
    change();
  };
  h.keys(pass == Pass::Plain ? "Enter Enter" : "Enter");
  h.run([pass](Twinx& t) { pass == Pass::Plain ? PLAINSEARCH(t) : INDEXSEARCH(t); });
  EXPECT_TRUE(changed);
  h.t.params.ReportFile.close();
  return {test::readBytes("T.DBF"), test::readBytes("AUTO.DEL"), h.t.search.AutoDeleted};
}

// Between the pass's read of a pair and its locks another program changes
// a record: the pair is judged on what the table holds under the locks,
// and a record that no longer matches, or that is deleted already, is
// left alone, not counted and not reported.
TEST(AutomaticPass, APairIsJudgedAgainUnderItsLocks) {
  struct Case {
    const char* what;
    std::function<void()> change;
    std::vector<Pair> automatic, exclude;  // the pairs deleted
  } cases[] = {
      {"nothing changes", [] {}, {{1, 2}, {1, 3}}, {{1, 2}, {1, 3}}},
      {"the bottom's NAME changes", [] { anotherProgramWrites(2, 3, "SMYTH"); }, {{1, 3}}, {{1, 3}}},
      {"the bottom is deleted by the other program", [] { anotherProgramWrites(2, 0, "*"); }, {{1, 3}},
       {{1, 3}}},
      {"the top's NAME changes", [] { anotherProgramWrites(1, 3, "SMYTH"); }, {{2, 3}}, {{2, 3}}},
      {"the top is deleted", [] { anotherProgramWrites(1, 0, "*"); }, {{2, 3}}, {{2, 3}}},
      {"the bottom's exclude field changes", [] { anotherProgramWrites(2, 9, "9999"); }, {{1, 3}},
       {{1, 2}, {1, 3}}},
  };
  for (Pass pass : {Pass::Plain, Pass::Index}) {
    for (const Case& c : cases) {
      for (const std::string type : {"Automatic", "Auto, Exclude..."}) {
        SCOPED_TRACE(std::string(c.what) + (pass == Pass::Plain ? ", record order, " : ", index order, ") + type);
        // What the table holds after the other program's change alone.
        test::TempDir scratch;
        const std::string same = arec("AA", "SMITH", "1111");
        test::writeBytes("T.DBF", test::dbfImage(kAutoFields, {same, same, same}));
        c.change();
        std::string expected = test::readBytes("T.DBF");
        const std::vector<Pair>& deleted = type == "Automatic" ? c.automatic : c.exclude;
        for (const Pair& p : deleted) expected[autoAt(p.second)] = '*';

        const ChangedPair got = searchWhileAnotherProgramChanges(pass, type, c.change);
        EXPECT_EQ(got.table, expected);
        EXPECT_EQ(got.counted, static_cast<int>(deleted.size()));
        EXPECT_EQ(got.report, reportOf(deleted));
      }
    }
  }
}

// Another program renames a new table over T.DBF, before the search or
// while it gathers its deletions: nothing is written into the old file, no
// deletion is counted, and the pass stops saying why.
TEST(AutomaticPass, NothingIsDeletedInATableAnotherProgramReplaced) {
  for (Pass pass : {Pass::Plain, Pass::Index}) {
    for (const bool during : {false, true}) {
      SCOPED_TRACE(std::string(pass == Pass::Plain ? "record order" : "index order") +
                   (during ? ", replaced during the search" : ", replaced before it"));
      test::Harness h;
      h.boot();
      const std::string same = arec("AA", "SMITH", "1111");
      test::openSearchTable(h, {kAutoFields, {same, same, same}}, 1, "Automatic");
      if (pass == Pass::Index) test::openTwi(h, "SORT", {{"AA", 1}, {"AA", 2}, {"AA", 3}});
      const std::string before = test::readBytes("T.DBF");
      const auto replace = [&before] {
        test::writeBytes("NEW.TMP", before);
        ASSERT_EQ(::rename("NEW.TMP", "T.DBF"), 0);
      };
      if (during)
        h.t.table.BeforeLock = [&](int64_t n) {
          if (n == 2) replace();
        };
      else
        replace();
      h.run([pass](Twinx& t) { pass == Pass::Plain ? PLAINSEARCH(t) : INDEXSEARCH(t); });
      EXPECT_NE(h.dump().find("was replaced or removed by another"), std::string::npos) << h.dump();
      // Replaced during the search, the two deletions gathered are given up.
      EXPECT_NE(h.dump().find(during ? "2 records were not deleted" : "the record was not deleted"),
                std::string::npos)
          << h.dump();
      EXPECT_EQ(h.t.search.AutoDeleted, 0);
      EXPECT_EQ(test::readBytes("T.DBF"), before);
      std::string old(before.size(), '\0');
      h.t.table.TableFile.readAt(0, old.data(), static_cast<int64_t>(old.size()));
      EXPECT_EQ(old, before) << "the old file";
    }
  }
}

// The report destination fails at the second deletion: that deletion is
// not made, the pass stops there and says how many the report holds.
TEST(AutomaticPass, ADeletionWhoseReportLineCannotBeWrittenIsNotMade) {
  for (Pass pass : {Pass::Plain, Pass::Index}) {
    SCOPED_TRACE(pass == Pass::Plain ? "record order" : "index order");
    test::Harness h;
    h.boot();
    const std::string a = arec("AA", "SMITH", "1111"), b = arec("BB", "JONES", "2222");
    test::openSearchTable(h, {kAutoFields, {a, a, a, b, b}}, 1, "Automatic");
    if (pass == Pass::Index)
      test::openTwi(h, "SORT", {{"AA", 1}, {"AA", 2}, {"AA", 3}, {"BB", 4}, {"BB", 5}});
    ASSERT_TRUE(h.t.params.ReportFile.open("AUTO.DEL", platform::File::Mode::Append));
    h.t.params.Params[ReportParam] = "AUTO.DEL";
    const std::string before = test::readBytes("T.DBF");
    h.t.table.BeforeLock = [&](int64_t n) {
      // The disk fills up: from here on nothing can be added to the report.
      if (n == 3) ASSERT_TRUE(h.t.params.ReportFile.open("AUTO.DEL", platform::File::Mode::Read));
    };
    h.run([pass](Twinx& t) { pass == Pass::Plain ? PLAINSEARCH(t) : INDEXSEARCH(t); });

    EXPECT_EQ(h.shownMsg, Msg::ReportNotWritten);
    const int mid = h.t.ui.MidRow;
    EXPECT_TEXT_AT(h, mid - 2, 22, "The report cannot be written, so ");
    EXPECT_TEXT_AT(h, mid - 1, 22, "the search stopped after 1 ");
    EXPECT_TEXT_AT(h, mid, 22, "deletions, each in the report.");
    std::string expected = before;
    expected[autoAt(2)] = '*';
    EXPECT_EQ(test::readBytes("T.DBF"), expected) << "no mark after the failed line";
    EXPECT_EQ(h.t.search.AutoDeleted, 1);
    EXPECT_EQ(h.t.table.CurRec, 1) << "the next search starts at the top in hand";
    h.t.params.ReportFile.close();
    const std::string report = test::readBytes("AUTO.DEL");
    EXPECT_NE(report.find(deletionLine(1, 2) + "\r\n"), std::string::npos) << report;
    EXPECT_EQ(report.find(deletionLine(1, 3)), std::string::npos) << report;
  }
}

}  // namespace
}  // namespace twinx
