// SIGKILL at random moments of an automatic search, an index build (and
// the search over it), keymill's sort and a recall. After every kill each
// record is unchanged or differs only in its delete mark, the report lists
// every deletion the table shows, the journal undoes every change exactly,
// and a TWI file left behind does not become the index in use by the next
// build.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <iostream>
#include <random>
#include <set>

#include "shell/indexbuild.hpp"
#include "shell/indexopen.hpp"
#include "index/twi.hpp"
#include "params/screens/navigate.hpp"
#include "shell/searches.hpp"
#include "shell/session.hpp"
#include "table/dbf.hpp"
#include "table/journal.hpp"
#include "table/screens/open.hpp"
#include "tests/reliability/child.hpp"
#include "tests/reliability/files.hpp"

namespace twinx {
namespace {

using namespace std::chrono;
using test::Headless;

constexpr int kKillsPerScenario = 30;
constexpr int64_t kHeader = 32 + 32 * 2 + 1;
constexpr int64_t kRecordLength = 15;

// Groups of equal records one after the other (for a search in record
// order) or interleaved (for a search through an index on NAME).
std::string searchTable(bool interleaved, int groups = 1500, int size = 3) {
  std::vector<std::string> records = test::duplicateRecords(groups, size);
  if (!interleaved) std::sort(records.begin(), records.end());
  return test::tableImage(test::kNameCity, records);
}

void openWithReport(Twinx& t) {
  t.table.TableName = "T.DBF";
  OPENTABLE(t);
  t.params.Params[SearchTypeParam] = "Automatic";
  t.params.SortFieldNo = 1;
  t.params.Params[ReportParam] = "R.DEL";
  t.params.ReportFile.open("R.DEL", platform::File::Mode::Append);
  t.table.CurRec = 1;
}

void automaticPlainSearch() {
  Headless h;
  openWithReport(h.t);
  PLAINSEARCH(h.t);
}

// File, Index on NAME (no Soundex, not letters only), then the automatic
// search through it.
const char* const kBuildKeys = "\"IX\" Enter Down Enter Enter Enter Enter Enter";
void buildThenIndexSearch() {
  Headless h(kBuildKeys);
  openWithReport(h.t);
  BUILDINDEX(h.t);
  if (!h.t.index.IndexInUse) return;
  INDEXSEARCH(h.t);
}

void recallAll() {
  Headless h("Left Enter Enter");
  openWithReport(h.t);
  RECALL(h.t.ui, h.t.table, h.t.search, h.t.params);
}

struct Outcome {
  test::TableChanges fullRun;  // of the run left to its end
  int kills = 0;
  int damaged = 0;
  int unreported = 0;
  int notUndone = 0;  // kills after which the journal did not give the table back
  int64_t undone = 0;  // changes undone over all kills
};

// Undoes every action of the journal of T.DBF, newest first; the number of
// changes undone, or -1 when the journal is not usable or an undo left
// anything alone.
int64_t undoEverything() {
  TableState tb;
  tb.TableName = "T.DBF";
  if (OPENDBF(tb) != TableOpened) return -1;
  JournalContents all = readJournal(tb);
  if (all.status == JournalContents::Status::Missing) return 0;
  if (all.status != JournalContents::Status::Usable) return -1;
  int64_t undone = 0;
  for (auto a = all.actions.rbegin(); a != all.actions.rend(); ++a) {
    JournalContents one = readJournal(tb, a->number);
    for (const JournalAction& action : one.actions) {
      if (action.number != a->number) continue;
      UndoOutcome o = undoAction(tb, action, false);
      if (!o.changedSince.empty() || !o.locked.empty() || o.stopped) return -1;
      undone += o.restored;
    }
  }
  return undone;
}

// Writes the table, runs `scenario` once to its end to learn how long it
// takes, then kills it `kKillsPerScenario` times at seeded random moments
// and checks the files after each kill.
Outcome killRepeatedly(const std::string& table, void (*scenario)(), bool checkReport, uint32_t seed) {
  Outcome o;
  auto fresh = [&] {
    test::writeBytes("T.DBF", table);
    std::filesystem::remove("R.DEL");
    std::filesystem::remove("IX.TWI");
    std::filesystem::remove("T.TWJ");
  };
  fresh();
  auto start = steady_clock::now();
  EXPECT_EQ(test::runChild(scenario), test::kChildDone);
  const auto whole = duration_cast<microseconds>(steady_clock::now() - start);
  o.fullRun = test::compareTables(table, test::readBytes("T.DBF"), kHeader, kRecordLength);
  EXPECT_TRUE(o.fullRun.damaged.empty());
  std::mt19937 random(seed);
  std::uniform_int_distribution<int64_t> moment(0, whole.count());
  for (int k = 0; k < kKillsPerScenario; ++k) {
    fresh();
    pid_t pid = test::startChild(scenario);
    test::killChildAfter(pid, microseconds(moment(random)));
    ++o.kills;
    const auto c = test::compareTables(table, test::readBytes("T.DBF"), kHeader, kRecordLength);
    EXPECT_FALSE(c.sizeChanged);
    o.damaged += static_cast<int>(c.damaged.size());
    if (checkReport) {
      auto listed = test::reportedDeletions(test::readBytes("R.DEL"));
      std::set<int64_t> reported(listed.begin(), listed.end());
      for (int64_t r : c.deleted)
        if (!reported.count(r)) {
          ++o.unreported;
          ADD_FAILURE() << "record " << r << " deleted but not reported; " << c.deleted.size()
                        << " deleted, " << reported.size() << " reported";
        }
    }
    const int64_t undone = undoEverything();
    o.undone += std::max<int64_t>(undone, 0);
    if (undone < 0 || test::readBytes("T.DBF") != table) {
      ++o.notUndone;
      ADD_FAILURE() << "the journal did not give the table back after kill " << k;
    }
  }
  return o;
}

TEST(Kill, AutomaticSearchKeepsEveryRecordAndReportsEveryDeletion) {
  test::TempDir dir;
  const std::string table = searchTable(false);
  Outcome o = killRepeatedly(table, automaticPlainSearch, true, 1);
  EXPECT_EQ(o.fullRun.deleted.size(), 3000u);  // two of each three
  EXPECT_EQ(o.damaged, 0);
  std::cout << "kills " << o.kills << ", damaged records " << o.damaged << ", unreported deletions "
            << o.unreported << ", changes undone " << o.undone << ", tables not given back " << o.notUndone
            << "\n";
}

TEST(Kill, IndexBuildAndIndexSearchKeepEveryRecord) {
  test::TempDir dir;
  const std::string table = searchTable(true);
  Outcome o = killRepeatedly(table, buildThenIndexSearch, true, 2);
  EXPECT_EQ(o.fullRun.deleted.size(), 3000u);
  EXPECT_EQ(o.damaged, 0);
  std::cout << "kills " << o.kills << ", damaged records " << o.damaged << ", unreported deletions "
            << o.unreported << ", changes undone " << o.undone << ", tables not given back " << o.notUndone
            << "\n";
}

TEST(Kill, RecallKeepsEveryRecord) {
  test::TempDir dir;
  std::string table = searchTable(false);
  for (int64_t r = 1; r <= 4500; r += 2) table[static_cast<size_t>(kHeader + (r - 1) * kRecordLength)] = '*';
  Outcome o = killRepeatedly(table, recallAll, false, 3);
  EXPECT_EQ(o.damaged, 0);
  std::cout << "kills " << o.kills << ", damaged records " << o.damaged << ", changes undone " << o.undone
            << ", tables not given back " << o.notUndone << "\n";
}

// The entries of a TWI file as a sorted list, to compare as multisets.
std::vector<std::string> entriesOf(const std::string& image, int entrySize) {
  std::vector<std::string> entries;
  for (size_t at = twi::kHeaderSize; at + static_cast<size_t>(entrySize) <= image.size();
       at += static_cast<size_t>(entrySize))
    entries.push_back(image.substr(at, static_cast<size_t>(entrySize)));
  std::sort(entries.begin(), entries.end());
  return entries;
}

TEST(Kill, LeftoverTwiFileIsNotTakenByTheNextBuild) {
  test::TempDir dir;
  const std::string table = searchTable(true);
  std::mt19937 random(4);
  std::uniform_int_distribution<int> moment(0, 150000);
  for (int k = 0; k < 10; ++k) {
    test::writeBytes("T.DBF", table);
    std::filesystem::remove("IX.TWI");
    test::killChildAfter(test::startChild(buildThenIndexSearch), microseconds(moment(random)));
    // The next build, to the end, over whatever was left.
    test::Harness h;
    h.boot();
    std::filesystem::copy_file(dir.path() / "T.DBF", "T.DBF");
    if (std::filesystem::exists(dir.path() / "IX.TWI")) std::filesystem::copy_file(dir.path() / "IX.TWI", "IX.TWI");
    h.t.table.TableName = "T.DBF";
    h.run([](Twinx& t) { OPENTABLE(t); });
    // Overwrite an existing file (Yes), the rest as before.
    const bool leftover = std::filesystem::exists("IX.TWI");
    h.keys(leftover ? "\"IX\" Enter Left Enter Down Enter Enter Enter Enter Enter"
                    : "\"IX\" Enter Down Enter Enter Enter Enter Enter");
    h.run([](Twinx& t) { BUILDINDEX(t); });
    ASSERT_EQ(h.t.index.IndexInUse, 1) << h.dump();
    const std::string image = test::readBytes("IX.TWI");
    const int entrySize = 8 + 4;
    ASSERT_EQ(static_cast<int64_t>(image.size()), twi::kHeaderSize + h.t.table.RecCount * entrySize);
    std::vector<std::string> inFile;
    for (size_t at = twi::kHeaderSize; at < image.size(); at += entrySize) inFile.push_back(image.substr(at, entrySize));
    EXPECT_TRUE(std::is_sorted(inFile.begin(), inFile.end()));
    std::set<uint32_t> recs;
    for (const std::string& e : inFile) recs.insert(static_cast<uint32_t>(twi::getInt32(reinterpret_cast<const uint8_t*>(e.data()) + 8)));
    EXPECT_EQ(static_cast<int64_t>(recs.size()), h.t.table.RecCount);
  }
}

TEST(Kill, KeymillKilledLeavesNoFileMarkedSorted) {
  test::TempDir dir;
  // An unsorted TWI file far larger than keymill's memory budget.
  const int keyLength = 20;
  std::string image = twi::headerImage("NAME", keyLength + 8);
  image[twi::kStatusOffset] = twi::kWritten;
  image[twi::kStatusOffset + 1] = 0;
  std::mt19937 keys(5);
  for (uint32_t r = 1; r <= 60000; ++r) {
    std::string key(keyLength, ' ');
    for (int i = 0; i < 6; ++i) key[i] = static_cast<char>('A' + keys() % 26);
    image += key;
    for (int i = 0; i < 4; ++i) image += static_cast<char>((r >> (8 * i)) & 0xff);
  }
  const std::vector<std::string> before = entriesOf(image, keyLength + 4);
  const std::string keymill = std::string(TWINX_BINARY_DIR) + "/keymill";
  ASSERT_TRUE(std::filesystem::exists(keymill));
  auto runKeymill = [&] {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    execl(keymill.c_str(), "keymill", "S.TWI", "25", "15", "15", "5", "1", "7", nullptr);
    _exit(127);
  };
  test::writeBytes("S.TWI", image);
  auto start = steady_clock::now();
  ASSERT_EQ(test::runChild(runKeymill), 0);
  const auto whole = duration_cast<microseconds>(steady_clock::now() - start);
  const std::string sorted = test::readBytes("S.TWI");
  EXPECT_EQ(twi::getInt16(reinterpret_cast<const uint8_t*>(sorted.data()) + twi::kStatusOffset), twi::kSorted);
  EXPECT_EQ(entriesOf(sorted, keyLength + 4), before);

  std::mt19937 random(6);
  std::uniform_int_distribution<int64_t> moment(0, whole.count());
  int lost = 0;
  for (int k = 0; k < kKillsPerScenario; ++k) {
    test::writeBytes("S.TWI", image);
    test::killChildAfter(test::startChild(runKeymill), microseconds(moment(random)));
    const std::string left = test::readBytes("S.TWI");
    const int status = twi::getInt16(reinterpret_cast<const uint8_t*>(left.data()) + twi::kStatusOffset);
    // Whatever keymill left: either marked sorted and really sorted with
    // every entry, or not marked sorted.
    if (status == twi::kSorted) {
      EXPECT_EQ(entriesOf(left, keyLength + 4), before);
    } else if (entriesOf(left, keyLength + 4) != before) {
      ++lost;  // the entries of an unfinished sort need writing again
    }
  }
  std::cout << "keymill kills " << kKillsPerScenario << ", left with entries lost or doubled " << lost << "\n";
}

// The pid of the first child of process `pid`, 0 when it has none.
pid_t firstChildOf(pid_t pid) {
  std::string path = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children";
  return static_cast<pid_t>(std::atol(test::readBytes(path).c_str()));
}

// twinx builds an index with keymill (found on PATH) and keymill alone is
// killed: twinx goes on as when keymill did not finish, and the index it
// then uses still holds every record exactly once, in order.
TEST(Kill, KeymillKilledUnderTwinxLeavesACompleteIndex) {
  test::TempDir dir;
  const std::string table = searchTable(true, 8000, 3);
  auto build = [] {
    const std::string path = std::string(TWINX_BINARY_DIR) + ":" + std::getenv("PATH");
    setenv("PATH", path.c_str(), 1);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    Headless h(kBuildKeys);
    openWithReport(h.t);
    BUILDINDEX(h.t);
  };
  // How long keymill runs when left alone.
  test::writeBytes("T.DBF", table);
  pid_t pid = test::startChild(build);
  pid_t sorter = 0;
  for (int i = 0; i < 2000 && !(sorter = firstChildOf(pid)); ++i) std::this_thread::sleep_for(microseconds(500));
  ASSERT_NE(sorter, 0) << "keymill was not started";
  auto start = steady_clock::now();
  while (kill(sorter, 0) == 0 && firstChildOf(pid) == sorter) std::this_thread::sleep_for(microseconds(200));
  const auto sortTime = duration_cast<microseconds>(steady_clock::now() - start);
  test::waitChild(pid);

  std::mt19937 random(7);
  std::uniform_int_distribution<int64_t> moment(0, sortTime.count());
  int incomplete = 0;
  const int kills = 10;
  for (int k = 0; k < kills; ++k) {
    test::writeBytes("T.DBF", table);
    std::filesystem::remove("IX.TWI");
    pid = test::startChild(build);
    sorter = 0;
    for (int i = 0; i < 2000 && !(sorter = firstChildOf(pid)); ++i) std::this_thread::sleep_for(microseconds(500));
    std::this_thread::sleep_for(microseconds(moment(random)));
    if (sorter) kill(sorter, SIGKILL);
    test::waitChild(pid);
    const std::string image = test::readBytes("IX.TWI");
    std::vector<std::string> entries;
    std::set<uint32_t> records;
    for (size_t at = twi::kHeaderSize; at + 12 <= image.size(); at += 12) {
      entries.push_back(image.substr(at, 12));
      records.insert(static_cast<uint32_t>(twi::getInt32(reinterpret_cast<const uint8_t*>(image.data()) + at + 8)));
    }
    if (records.size() != 24000 || entries.size() != 24000 || !std::is_sorted(entries.begin(), entries.end())) {
      ++incomplete;
      ADD_FAILURE() << "records " << records.size() << ", entries " << entries.size() << ", sorted "
                    << std::is_sorted(entries.begin(), entries.end()) << ", status "
                    << twi::getInt16(reinterpret_cast<const uint8_t*>(image.data()) + twi::kStatusOffset);
    }
  }
  EXPECT_EQ(incomplete, 0) << "of " << kills << " builds whose keymill was killed";
}

// The same without chance, for a keymill that sorted in place (no room for
// its working copy) and stopped half way through its merge.
TEST(Kill, KeymillStoppedHalfWayLeavesACompleteIndex) {
  test::TempDir dir;
  const std::string table = searchTable(true);
  test::writeBytes("T.DBF", table);
  test::runChild([] {
    setenv("PATH", INTERRUPTED_KEYMILL_DIR, 1);
    Headless h(kBuildKeys);
    openWithReport(h.t);
    BUILDINDEX(h.t);
  });
  const std::string image = test::readBytes("IX.TWI");
  std::set<uint32_t> records;
  for (size_t at = twi::kHeaderSize; at + 12 <= image.size(); at += 12)
    records.insert(static_cast<uint32_t>(twi::getInt32(reinterpret_cast<const uint8_t*>(image.data()) + at + 8)));
  EXPECT_EQ(records.size(), 4500u) << "records missing from the index in use";
}

}  // namespace
}  // namespace twinx
