// Two processes on one table at once: two automatic searches, and an
// automatic search against a program that rewrites records under record
// locks. No write is lost, no record torn, and every deletion the table
// shows is reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "shell/searches.hpp"
#include "shell/session.hpp"
#include "table/dbf.hpp"
#include "table/screens/open.hpp"
#include "tests/reliability/child.hpp"
#include "tests/reliability/files.hpp"

namespace twinx {
namespace {

using test::Headless;

constexpr int64_t kHeader = 32 + 32 * 2 + 1;
constexpr int64_t kRecordLength = 15;
constexpr int kGroups = 1500;

std::string sortedTable() {
  std::vector<std::string> records = test::duplicateRecords(kGroups, 3);
  std::sort(records.begin(), records.end());
  return test::tableImage(test::kNameCity, records);
}

std::string automaticSearch(const std::string& report) {
  Headless h("Enter Enter Enter");
  h.t.table.TableName = "T.DBF";
  OPENTABLE(h.t);
  h.t.params.Params[SearchTypeParam] = "Automatic";
  h.t.params.SortFieldNo = 1;
  h.t.params.Params[ReportParam] = report;
  h.t.params.ReportFile.open(report, platform::File::Mode::Append);
  h.t.table.CurRec = 1;
  PLAINSEARCH(h.t);
  return "done";
}

// The number of the report's closing line "Number of records deleted: n".
int64_t closingCount(const std::string& report) {
  const std::string words = "Number of records deleted:";
  size_t at = report.rfind(words);
  return at == std::string::npos ? -1 : std::atoll(report.c_str() + at + words.size());
}

std::set<int64_t> reported(const std::string& report) {
  auto listed = test::reportedDeletions(report);
  return {listed.begin(), listed.end()};
}

TEST(Concurrent, TwoAutomaticSearchesOnOneTable) {
  test::TempDir dir;
  const std::string table = sortedTable();
  const int runs = 5;
  for (int run = 0; run < runs; ++run) {
    SCOPED_TRACE(run);
    test::writeBytes("T.DBF", table);
    std::filesystem::remove("R1.DEL");
    std::filesystem::remove("R2.DEL");
    pid_t first = test::startChild([] { automaticSearch("R1.DEL"); });
    pid_t second = test::startChild([] { automaticSearch("R2.DEL"); });
    EXPECT_EQ(test::waitChild(first), test::kChildDone);
    EXPECT_EQ(test::waitChild(second), test::kChildDone);
    const auto c = test::compareTables(table, test::readBytes("T.DBF"), kHeader, kRecordLength);
    EXPECT_TRUE(c.damaged.empty());
    // Two of every three equal records deleted, whichever search did it;
    // each deletion in one of the reports and in one only, so that the two
    // reports' lines and closing counts add up to the marks written.
    EXPECT_EQ(c.deleted.size(), static_cast<size_t>(2 * kGroups));
    const std::string r1 = test::readBytes("R1.DEL"), r2 = test::readBytes("R2.DEL");
    const std::set<int64_t> listed1 = reported(r1), listed2 = reported(r2);
    std::vector<int64_t> inBoth;
    std::set_intersection(listed1.begin(), listed1.end(), listed2.begin(), listed2.end(), std::back_inserter(inBoth));
    EXPECT_EQ(inBoth.size(), 0u) << "record " << inBoth.front() << " and others reported by both searches";
    EXPECT_EQ(test::reportedDeletions(r1).size() + test::reportedDeletions(r2).size(), c.deleted.size());
    EXPECT_EQ(closingCount(r1) + closingCount(r2), static_cast<int64_t>(c.deleted.size()));
    std::set<int64_t> both = listed1;
    both.insert(listed2.begin(), listed2.end());
    for (int64_t r : c.deleted) EXPECT_TRUE(both.count(r)) << "record " << r << " deleted, not reported";
    for (int64_t r : both)
      EXPECT_TRUE(std::binary_search(c.deleted.begin(), c.deleted.end(), r)) << "record " << r << " reported, not deleted";
  }
  std::cout << "concurrent search pairs " << runs << "\n";
}

// Another program: for a while, again and again, locks the first
// `region` records as one range, rewrites the CITY field of each (read
// first, so that a delete mark written meanwhile is kept) with the number
// of the pass, and unlocks. Returns how often it found a lock held, then
// the last CITY it wrote per record.
std::string rewriter(int region, std::chrono::milliseconds duration) {
  platform::File file;
  if (!file.open("T.DBF", platform::File::Mode::ReadWrite)) return "cannot open";
  std::map<int64_t, std::string> last;
  int refused = 0;
  const int64_t length = region * kRecordLength;
  const auto end = std::chrono::steady_clock::now() + duration;
  for (int pass = 0; std::chrono::steady_clock::now() < end; ++pass) {
    while (file.lockRange(kHeader, length) == platform::LockResult::Violation) ++refused;
    std::string records(static_cast<size_t>(length), ' ');
    file.readAt(kHeader, records.data(), length);
    char city[16];
    std::snprintf(city, sizeof city, "W%05d", pass % 100000);
    for (int64_t r = 1; r <= region; ++r) {
      records.replace(static_cast<size_t>((r - 1) * kRecordLength + 9), 6, city);
      last[r] = city;
    }
    file.writeAt(kHeader, records.data(), length);
    std::this_thread::sleep_for(std::chrono::microseconds(500));  // held a while, as an editor would
    file.unlockRange(kHeader, length);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  std::ostringstream out;
  out << refused << '\n';
  for (const auto& [r, c] : last) out << r << ' ' << c << '\n';
  return out.str();
}

TEST(Concurrent, AutomaticSearchAgainstALockingRewriter) {
  test::TempDir dir;
  const std::string table = sortedTable();
  const int runs = 5;
  const int region = 600;
  int lockRefusals = 0, skipped = 0;
  for (int run = 0; run < runs; ++run) {
    SCOPED_TRACE(run);
    test::writeBytes("T.DBF", table);
    std::filesystem::remove("R.DEL");
    pid_t search = test::startChild([] { automaticSearch("R.DEL"); });
    const std::string rewrites = test::runChildCapture([] { return rewriter(region, std::chrono::milliseconds(150)); });
    EXPECT_EQ(test::waitChild(search), test::kChildDone);

    const std::string after = test::readBytes("T.DBF");
    ASSERT_EQ(after.size(), table.size());
    std::istringstream in(rewrites);
    int refused = -1;
    in >> refused;
    ASSERT_GE(refused, 0) << rewrites;
    lockRefusals += refused;
    std::map<int64_t, std::string> last;
    int64_t r;
    std::string city;
    while (in >> r >> city) last[r] = city;
    const std::set<int64_t> listed = reported(test::readBytes("R.DEL"));
    for (int64_t n = 1; n <= 3 * kGroups; ++n) {
      const size_t at = static_cast<size_t>(kHeader + (n - 1) * kRecordLength);
      std::string expected = table.substr(at + 1, kRecordLength - 1);
      if (last.count(n)) expected.replace(8, 6, last[n]);
      // Every rewrite kept, no record torn, no byte beyond the mark changed.
      EXPECT_EQ(after.substr(at + 1, kRecordLength - 1), expected) << "record " << n;
      // A mark in the table was reported, and a reported deletion was not
      // undone by the other program.
      EXPECT_EQ(after[at] == '*', listed.count(n) == 1) << "record " << n;
    }
    // Equal records left live in the rewritten region: deletions the
    // search skipped because the other program held the lock.
    for (int64_t n = 2; n <= region; ++n) {
      const size_t at = static_cast<size_t>(kHeader + (n - 1) * kRecordLength);
      if (after[at] == ' ' && after.compare(at + 1, kRecordLength - 1, after, at + 1 - kRecordLength, kRecordLength - 1) == 0)
        ++skipped;
    }
  }
  std::cout << "search against rewriter runs " << runs << ", locks the rewriter found held " << lockRefusals
            << ", equal records the search had to leave " << skipped << "\n";
}

}  // namespace
}  // namespace twinx
