// The deletion report: its lines, REPORTLINE's open and write, and the
// choice of destination.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>

#include "params/report.hpp"
#include "params/screens/reportdest.hpp"
#include "tests/harness/harness.hpp"
#include "tui/dialog.hpp"

namespace twinx {
namespace {

// Pins the fixed wording of the deletion report, then drives the choice of destination headlessly
// and reads the resulting files back. Each destination test queues its keys before h.run, because
// the dialogs inside take their answers from that queue. REPORTDEST leaves an open handle in
// ReportFile and its name in Params, and REPORTHEAD and REPORTDEL then write using that shared
// state. The tests of refused destinations check both, since name and handle must still belong to
// the earlier file.
TEST(ReportText, LinesAsWritten) {
  EXPECT_EQ(deletionLine(1, 2), "Record  1 = Record  2. Deleted Record  2");
  EXPECT_EQ(deletionLine(12, 15), "Record  12 = Record  15. Deleted Record  15");
  EXPECT_EQ(deletedCountLine(3), "Number of records deleted:  3");
  std::tm date{};
  // std::tm counts years from 1900 and months from 0, so 126, 2 and 4 come out as 03-04-2026.
  date.tm_year = 126;
  date.tm_mon = 2;
  date.tm_mday = 4;
  std::vector<std::string> head = {"Twinx Version 1.1 Deletion Report", " ",
                                   "FileName..: D:\\DATA\\CUST.DBF", "Print Date: 03-04-2026", " "};
  EXPECT_EQ(reportHeadLines("D:\\DATA\\CUST.DBF", date), head);
}

struct ReportTest : ::testing::Test {
  test::Harness h;
  void SetUp() override {
    h.boot();
    h.t.params.Params[ReportParam] = "None";
  }
  std::string file(const std::string& name) { return test::readBytes(h.dir.path() / name); }
};

TEST_F(ReportTest, LineOpensEmptiesAndWritesWithCrLf) {
  test::writeBytes("OUT.DEL", "old\r\n");
  platform::File handle;
  int error = 0;
  // An empty text empties the file without writing a line, so "old" is gone; the trailing blanks
  // are not part of the file's name.
  REPORTLINE("OUT.DEL  ", handle, "", error);
  REPORTLINE("OUT.DEL", handle, "first", error);
  // A single blank is text, not a request to open, so it gives a line of its own.
  REPORTLINE("OUT.DEL", handle, " ", error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(file("OUT.DEL"), "first\r\n \r\n");
}

TEST_F(ReportTest, FailuresOnlySetTheError) {
  std::filesystem::create_directory(h.dir.path() / "DIR.DEL");
  platform::File handle;
  int openError = 0, writeError = 0;
  REPORTLINE("DIR.DEL", handle, "", openError);
  // The separate variable shows that the write sets -99 itself.
  REPORTLINE("DIR.DEL", handle, "text", writeError);
  EXPECT_EQ(openError, -99);
  EXPECT_EQ(writeError, -99);
  EXPECT_FALSE(handle.isOpen());
}

TEST_F(ReportTest, FileDestinationAppendsAndAHeadFollowsEarlierRuns) {
  test::writeBytes("CUST.DEL", "earlier run\r\n");
  h.t.table.TableName = "CUST.DBF";
  h.keys("\"cust\" Enter");
  h.run([](Twinx& t) {
    REPORTDEST(t.ui, t.params, 5);
    REPORTHEAD(t.params, t.table.TableName);
  });
  EXPECT_TRUE(h.t.params.Params[ReportParam] == "cust.DEL" || h.t.params.Params[ReportParam] == "CUST.DEL");
  std::string text = file("CUST.DEL");
  // rfind at position 0 tests for a prefix, which ends before the Print Date line because that
  // changes with the day.
  EXPECT_EQ(text.rfind("earlier run\r\nTwinx Version 1.1 Deletion Report\r\n \r\nFileName..: CUST.DBF\r\n", 0), 0u)
      << text;
}

// A report that cannot be opened keeps the previous destination, with the
// message that says why: a file that is there but may not be written to,
// or one that cannot be made at all.
TEST_F(ReportTest, AFileThatCannotBeOpenedKeepsThePreviousDestination) {
  namespace fs = std::filesystem;
  const bool superUser = geteuid() == 0;  // permissions do not bind it
  const struct {
    const char* what;
    const char* name;  // as typed
    std::function<void()> make;
    Msg msg;
    const char* arg;
    // Set where only permission bits cause the failure, as they would not stop a superuser.
    bool forOthersOnly;
  } cases[] = {
      {"a directory of that name", "BAD", [] { fs::create_directory("BAD.DEL"); }, Msg::CannotWriteFile, "BAD.DEL", false},
      {"a read-only directory", "NEW",
       [] { fs::permissions(".", fs::perms::owner_read | fs::perms::owner_exec); }, Msg::CannotWriteFile, "NEW.DEL", true},
      {"a read-only file", "LOCKED",
       [] {
         test::writeBytes("LOCKED.DEL", "earlier\r\n");
         fs::permissions("LOCKED.DEL", fs::perms::owner_read);
       },
       Msg::CannotOpenReadWrite, "", true},
  };
  for (const auto& c : cases) {
    if (c.forOthersOnly && superUser) continue;
    h.keys("\"KEEP\" Enter");
    h.run([](Twinx& t) { REPORTDEST(t.ui, t.params, 5); });
    // KEEP.DEL must be open before this, because a read-only directory would stop its creation.
    c.make();
    h.shownArgs.line1.clear();
    h.keys("\"" + std::string(c.name) + "\" Enter Enter");
    h.run([](Twinx& t) { REPORTDEST(t.ui, t.params, 5); });
    // The next pass has to create files here again, so write permission must come back first.
    fs::permissions(".", fs::perms::owner_all);
    EXPECT_EQ(h.shownMsg, c.msg) << c.what;
    EXPECT_EQ(h.shownArgs.line1, c.arg) << c.what;
    EXPECT_EQ(h.t.params.Params[ReportParam], "KEEP.DEL") << c.what;
    ASSERT_TRUE(h.t.params.ReportFile.isOpen()) << c.what;
    EXPECT_TRUE(h.console.exhausted()) << c.what;
  }
  // No table was opened, so both record numbers are 0; the line landing in KEEP.DEL proves the
  // kept handle still writes there.
  h.run([](Twinx& t) { REPORTDEL(t.params, t.table.CurRec, t.table.BottomRec); });
  EXPECT_EQ(file("KEEP.DEL"), "Record  0 = Record  0. Deleted Record  0\r\n");
}

TEST_F(ReportTest, APrinterThatCannotBeOpenedShowsMessage13AndKeepsTheFile) {
  if (std::filesystem::exists("/dev/lp2")) GTEST_SKIP() << "a printer is attached";
  h.keys("\"KEEP\" Enter Enter");
  h.run([](Twinx& t) {
    REPORTDEST(t.ui, t.params, 5);
    REPORTDEST(t.ui, t.params, 4);
  });
  EXPECT_EQ(h.shownMsg, Msg::PrinterUnavailable);
  EXPECT_EQ(h.t.params.Params[ReportParam], "KEEP.DEL");
  EXPECT_TRUE(h.t.params.ReportFile.isOpen());
}

TEST_F(ReportTest, NoneClosesAndCancelChangesNothing) {
  // The first dialog takes the name and Enter, which leaves Esc for the second.
  h.keys("\"KEEP\" Enter Esc");
  h.run([](Twinx& t) {
    REPORTDEST(t.ui, t.params, 5);
    REPORTDEST(t.ui, t.params, 5);  // cancelled
  });
  EXPECT_EQ(h.t.params.Params[ReportParam], "KEEP.DEL");
  EXPECT_TRUE(h.t.params.ReportFile.isOpen());
  h.run([](Twinx& t) { REPORTDEST(t.ui, t.params, 1); });
  EXPECT_EQ(h.t.params.Params[ReportParam], "None");
  EXPECT_FALSE(h.t.params.ReportFile.isOpen());
}

}  // namespace
}  // namespace twinx
