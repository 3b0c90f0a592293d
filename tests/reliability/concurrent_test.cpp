// Two processes on one table at once: two automatic searches, and an
// automatic search against a program that rewrites records under record
// locks. No write is lost, no record torn, and every deletion the table
// shows is reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "search/search.hpp"
#include "table/dbf.hpp"
#include "table/open.hpp"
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
  h.t.params.Params[8] = "Automatic";
  h.t.params.SortFieldNo = 1;
  h.t.params.Params[10] = report;
  h.t.params.ReportFile.open(report, platform::File::Mode::Append);
  h.t.table.CurRec = 1;
  PLAINSEARCH(h.t);
  return "done";
}

std::set<int64_t> reported(const std::string& report) {
  auto listed = test::reportedDeletions(test::readBytes(report));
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
    // Two of every three equal records deleted, whichever search did it,
    // and each deletion in one of the reports.
    EXPECT_EQ(c.deleted.size(), static_cast<size_t>(2 * kGroups));
    std::set<int64_t> both = reported("R1.DEL");
    for (int64_t r : reported("R2.DEL")) both.insert(r);
    for (int64_t r : c.deleted) EXPECT_TRUE(both.count(r)) << "record " << r << " deleted, not reported";
    for (int64_t r : both)
      EXPECT_TRUE(std::binary_search(c.deleted.begin(), c.deleted.end(), r)) << "record " << r << " reported, not deleted";
  }
  std::cout << "concurrent search pairs " << runs << "\n";
}

// Another program: rewrites the CITY field of random records, each time
// under a lock of the whole record, reading it first so that a delete mark
// written meanwhile is kept. Returns the last CITY it wrote per record.
std::string rewriter(uint32_t seed, int writes, int64_t records) {
  platform::File file;
  if (!file.open("T.DBF", platform::File::Mode::ReadWrite)) return "cannot open";
  std::mt19937 random(seed);
  std::map<int64_t, std::string> last;
  for (int i = 0; i < writes; ++i) {
    const int64_t r = static_cast<int64_t>(random() % static_cast<uint32_t>(records)) + 1;
    const int64_t at = kHeader + (r - 1) * kRecordLength;
    while (file.lockRange(at, kRecordLength) == platform::LockResult::Violation) {
    }
    std::string record(kRecordLength, ' ');
    file.readAt(at, record.data(), kRecordLength);
    char city[16];
    std::snprintf(city, sizeof city, "W%05d", i);
    record.replace(9, 6, city);
    std::this_thread::sleep_for(std::chrono::microseconds(20));  // held a while, as an editor would
    file.writeAt(at, record.data(), kRecordLength);
    file.unlockRange(at, kRecordLength);
    last[r] = city;
  }
  std::ostringstream out;
  for (const auto& [r, city] : last) out << r << ' ' << city << '\n';
  return out.str();
}

TEST(Concurrent, AutomaticSearchAgainstALockingRewriter) {
  test::TempDir dir;
  const std::string table = sortedTable();
  const int runs = 5;
  for (int run = 0; run < runs; ++run) {
    SCOPED_TRACE(run);
    test::writeBytes("T.DBF", table);
    std::filesystem::remove("R.DEL");
    pid_t search = test::startChild([] { automaticSearch("R.DEL"); });
    const std::string rewrites = test::runChildCapture(
        [run] { return rewriter(static_cast<uint32_t>(100 + run), 3000, 3 * kGroups); });
    EXPECT_EQ(test::waitChild(search), test::kChildDone);

    const std::string after = test::readBytes("T.DBF");
    ASSERT_EQ(after.size(), table.size());
    std::map<int64_t, std::string> last;
    std::istringstream in(rewrites);
    int64_t r;
    std::string city;
    while (in >> r >> city) last[r] = city;
    ASSERT_FALSE(last.empty()) << rewrites;
    const std::set<int64_t> listed = reported("R.DEL");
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
  }
  std::cout << "search against rewriter runs " << runs << "\n";
}

}  // namespace
}  // namespace twinx
