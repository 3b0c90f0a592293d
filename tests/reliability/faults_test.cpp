// Disk full and write failures while writing a TWI file, report lines, a
// parameter file, delete marks, whole records and a field swap: the
// defined message, or the failure handler; the table never damaged. The
// failures come from a file size limit in a child process (a write past it
// fails as on a full disk) and, where this machine allows a mount, from a
// small real tmpfs.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cstdlib>

#include "shell/indexbuild.hpp"
#include "shell/params.hpp"
#include "shell/searches.hpp"
#include "shell/menus.hpp"
#include "shell/session.hpp"
#include "table/dbf.hpp"
#include "table/journal.hpp"
#include "table/screens/open.hpp"
#include "tests/reliability/child.hpp"
#include "tests/reliability/files.hpp"

namespace twinx {
namespace {

using test::Headless;

constexpr int64_t kHeader = 32 + 32 * 2 + 1;
constexpr int64_t kRecordLength = 15;

std::string sortedTable(int groups) {
  std::vector<std::string> records = test::duplicateRecords(groups, 3);
  std::sort(records.begin(), records.end());
  return test::tableImage(test::kNameCity, records);
}

// These cases are about the table and the report: the journal, which
// would reach the file size limit first, is off (its own failures are
// tested with the journal).
void openTable(Twinx& t, const std::string& name = "T.DBF") {
  t.table.TableName = name;
  t.table.Journal.Enabled = false;
  OPENTABLE(t);
  t.params.Params[SortParam] = "NAME";
  t.params.SortFieldNo = 1;
  t.params.Search1FieldNo = 1;
  t.table.CurRec = 1;
}

// Runs `command` as the main menu runs a command: an I/O failure goes to
// the failure handler, whose question is answered with End.
std::string underFailureHandler(Headless& h, const std::function<void()>& command) {
  Twinx& t = h.t;
  try {
    command();
  } catch (const platform::IoFailure& failure) {
    h.console.push("Right Enter");
    try {
      ERRTRAP(t, failure.code);
    } catch (const platform::ProgramEnd& end) {
      return "failure handler: end " + std::to_string(end.status) + " after message " +
             std::to_string(static_cast<int>(h.shownMsg));
    }
  }
  return "went on, message " + std::to_string(static_cast<int>(h.shownMsg)) + ", report error " +
         std::to_string(t.params.ReportError);
}

const char* const kBuildKeys = "\"IX\" Enter Down Enter Enter Enter Enter Enter";

TEST(Faults, WriteFailuresNeverDamageTheTable) {
  struct Case {
    const char* what;
    int groups;            // table size: 3 records per group
    rlim_t limit;          // bytes any file may reach
    std::function<void(Headless&)> command;
    std::string outcome;   // what the user sees
  } cases[] = {
      {"the TWI file fills the disk after its header", 300, 400,
       [](Headless& h) {
         Twinx& t = h.t;
         h.console.push(kBuildKeys);
         BUILDINDEX(t);
       },
       "failure handler: end 1 after message 29"},
      // The limit cuts a line right after "Deleted Record  3" (of 32).
      {"report lines fill the disk during an automatic search", 12, 1008,
       [](Headless& h) {
         Twinx& t = h.t;
         t.params.Params[SearchTypeParam] = "Automatic";
         t.params.Params[ReportParam] = "R.DEL";
         t.params.ReportFile.open("R.DEL", platform::File::Mode::Append);
         h.console.push("Enter Enter Enter");
         PLAINSEARCH(t);
       },
       "went on, message 17, report error -99"},
      {"the parameter file cannot be written", 10, 10,
       [](Headless& h) {
         Twinx& t = h.t;
         t.params.ParamFileName = "P";
         h.console.push("Enter");
         SAVEPARAMS(t);
       },
       "went on, message 10, report error 0"},
      {"delete marks past the end of the disk", 300, 2000,
       [](Headless& h) {
         Twinx& t = h.t;
         t.params.Params[SearchTypeParam] = "Automatic";
         PLAINSEARCH(t);
       },
       "failure handler: end 1 after message 29"},
      {"a whole record past the end of the disk", 300, 2000,
       [](Headless& h) {
         Twinx& t = h.t;
         std::string record;
         readRecord(t.table, 800, record);
         record[1] = 'Z';
         WRITERECORD(t.table, 800, record);
       },
       "failure handler: end 1 after message 29"},
      // The top record lies within the limit, the bottom past it: the top's
      // half of the swap is taken back.
      {"a field swap whose second write is past the end of the disk", 300, 2000,
       [](Headless& h) {
         int64_t refused = 0;
         moveField(h.t.table, 1, 800, 1, FieldMove::Swap, refused);
       },
       "failure handler: end 1 after message 29"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    const std::string table = sortedTable(c.groups);
    test::writeBytes("T.DBF", table);
    const std::string outcome = test::runChildCapture([&] {
      test::limitFileSize(c.limit);
      Headless h;
      openTable(h.t);
      return underFailureHandler(h, [&] { c.command(h); });
    });
    EXPECT_EQ(outcome, c.outcome);
    const auto changes = test::compareTables(table, test::readBytes("T.DBF"), kHeader, kRecordLength);
    EXPECT_TRUE(changes.damaged.empty());
    EXPECT_FALSE(changes.sizeChanged);
    // Only records the disk could hold were deleted, each a later one of
    // its group, and each in the report when there is one.
    for (int64_t r : changes.deleted) EXPECT_LT(kHeader + (r - 1) * kRecordLength, static_cast<int64_t>(c.limit));
    if (std::filesystem::exists("R.DEL")) {
      EXPECT_FALSE(changes.deleted.empty());
      EXPECT_EQ(test::reportedDeletions(test::readBytes("R.DEL")), changes.deleted);
    }
  }
}

// The journal reaches the file size limit in the middle of an automatic
// search: the search stops with the journal's message, every deletion the
// table shows is in the journal, and the journal holds no cut entry.
TEST(Faults, AJournalThatFillsTheDiskStopsTheSearch) {
  test::TempDir dir;
  const std::string table = sortedTable(300);
  test::writeBytes("T.DBF", table);
  const std::string outcome = test::runChildCapture([&] {
    test::limitFileSize(2000);
    Headless h("Enter Enter");
    h.t.table.TableName = "T.DBF";
    OPENTABLE(h.t);
    h.t.params.Params[SortParam] = "NAME";
    h.t.params.SortFieldNo = 1;
    h.t.params.Params[SearchTypeParam] = "Automatic";
    h.t.table.CurRec = 1;
    const std::string outcome = underFailureHandler(h, [&] { PLAINSEARCH(h.t); });
    return outcome + ", counted " + std::to_string(h.t.search.AutoDeleted);
  });
  const auto changes = test::compareTables(table, test::readBytes("T.DBF"), kHeader, kRecordLength);
  // The count shown is that of the deletions the table holds.
  EXPECT_EQ(outcome, "went on, message 0, report error 0, counted " + std::to_string(changes.deleted.size()))
      << "no \"search complete\" after the journal's message";
  EXPECT_TRUE(changes.damaged.empty());
  ASSERT_FALSE(changes.deleted.empty());
  EXPECT_LT(changes.deleted.size(), 600u) << "the search stopped when the journal was full";
  TableState tb;
  tb.TableName = "T.DBF";
  ASSERT_EQ(OPENDBF(tb), TableOpened);
  JournalContents journal = readJournal(tb, 1);
  ASSERT_EQ(journal.status, JournalContents::Status::Usable) << journal.problem;
  EXPECT_EQ(journal.cutAt, -1) << "no cut entry is left behind";
  ASSERT_EQ(journal.actions.size(), 1u);
  std::vector<int64_t> journaled;
  for (const JournalChange& c : journal.actions[0].changes) journaled.push_back(c.record);
  EXPECT_EQ(journaled, changes.deleted);
}

// A tmpfs of a few pages mounted in a temporary directory, filled up; the
// test is skipped where mounting is not allowed.
class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/twfullXXXXXX";
    if (!mkdtemp(name)) GTEST_SKIP() << "no temporary directory";
    mountPoint_ = name;
    if (mount("tmpfs", name, "tmpfs", 0, "size=64k") != 0) {
      rmdir(name);
      mountPoint_.clear();
      GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    std::string filler(4096, 'F');
    platform::File f;
    f.open(mountPoint_ + "/FILLER", platform::File::Mode::Create);
    for (int64_t at = 0; f.writeAt(at, filler.data(), 4096) == 4096; at += 4096) {
    }
  }
  void TearDown() override {
    if (mountPoint_.empty()) return;
    umount(mountPoint_.c_str());
    rmdir(mountPoint_.c_str());
  }
  std::string mountPoint_;
};

TEST_F(FullDisk, IndexReportAndParametersOnAFullFileSystem) {
  test::TempDir tables;
  const std::string table = sortedTable(300);
  test::writeBytes("T.DBF", table);
  const std::string tablePath = (tables.path() / "T.DBF").string();
  struct Case {
    const char* what;
    std::function<void(Headless&)> command;
    std::string outcome;
  } cases[] = {
      {"an index: not enough free space",
       [](Headless& h) {
         Twinx& t = h.t;
         h.console.push(kBuildKeys);
         BUILDINDEX(t);
       },
       "went on, message 26, report error 0"},
      {"report lines of an automatic search",
       [](Headless& h) {
         Twinx& t = h.t;
         t.params.Params[SearchTypeParam] = "Automatic";
         t.params.Params[ReportParam] = "R.DEL";
         t.params.ReportFile.open("R.DEL", platform::File::Mode::Append);
         h.console.push("Enter Enter Enter");
         PLAINSEARCH(t);
       },
       "went on, message 17, report error -99"},
      {"a parameter file",
       [](Headless& h) {
         Twinx& t = h.t;
         t.params.ParamFileName = "P";
         h.console.push("Enter");
         SAVEPARAMS(t);
       },
       "went on, message 10, report error 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::writeBytes(tablePath, table);
    const std::string outcome = test::runChildCapture([&] {
      std::filesystem::current_path(mountPoint_);
      Headless h;
      openTable(h.t, tablePath);
      return underFailureHandler(h, [&] { c.command(h); });
    });
    EXPECT_EQ(outcome, c.outcome);
    const auto changes = test::compareTables(table, test::readBytes(tablePath), kHeader, kRecordLength);
    EXPECT_TRUE(changes.damaged.empty());
    const std::string report = mountPoint_ + "/R.DEL";
    if (std::filesystem::exists(report)) EXPECT_EQ(test::reportedDeletions(test::readBytes(report)), changes.deleted);
  }
}

}  // namespace
}  // namespace twinx
