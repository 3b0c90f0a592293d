// SIGINT, SIGTERM and SIGHUP end the real program in order: it exits, the
// terminal is back in its ordinary mode, and a table under an automatic
// search keeps every record.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "tests/e2e/tmux.hpp"
#include "tests/reliability/files.hpp"

namespace twinx {
namespace {

constexpr int64_t kHeader = 32 + 32 * 2 + 1;
constexpr int64_t kRecordLength = 15;

// The program under a wrapper that leaves its pid in PID; afterwards the
// terminal modes are printed.
std::string command(const std::string& before = "", const std::string& options = "") {
  return before + "sh -c 'echo $$ > PID; exec " + e2e::binary("twinx") + options + "'; c=$?; printf '\\r\\n'; stty -a | tr ' ;' '\\n\\n' | "
         "grep -x -e '-*icanon' -e '-*echo' | tr '\\n' ' '; echo MODES-SHOWN; (exit $c)";
}

pid_t programPid() {
  for (int i = 0; i < 200; ++i) {
    std::ifstream in("PID");
    pid_t pid = 0;
    if (in >> pid && pid > 0) return pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return 0;
}

TEST(Signals, EndTheProgramInOrderWithTheTerminalRestored) {
  struct Case {
    int signal;
    bool duringSearch;
  } cases[] = {{SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGINT, true}, {SIGTERM, true}, {SIGHUP, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.duringSearch ? " during a search" : " at the menu"));
    test::TempDir dir;
    std::vector<std::string> records = test::duplicateRecords(60000, 3);
    std::sort(records.begin(), records.end());
    const std::string table = test::tableImage(test::kNameCity, records);
    test::writeBytes("T.DBF", table);
    test::writeBytes("AUTO.spt",
                     "T.DBF\r\nNAME\r\nNot defined\r\nNAME\r\nNot defined\r\nNot defined\r\nNO\r\nNO\r\n"
                     "Automatic\r\nNot defined\r\n");
    e2e::TmuxSession s(command(), dir.path().string());
    ASSERT_TRUE(s.waitFor("Hit Any Key To Continue")) << s.dump();
    s.send("x");
    ASSERT_TRUE(s.waitFor("File   Search")) << s.dump();
    if (c.duringSearch) {
      s.send("f");
      s.send("l");
      ASSERT_TRUE(s.waitFor("AUTO")) << s.dump();
      s.send("Enter");
      ASSERT_TRUE(s.waitFor("Automatic")) << s.dump();
      s.send("Escape");  // the Params box
      ASSERT_TRUE(s.waitGone("Automatic")) << s.dump();
      s.send("Escape");  // the File menu
      ASSERT_TRUE(s.waitFor("File   Search")) << s.dump();
      s.send("s");
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    const pid_t pid = programPid();
    ASSERT_GT(pid, 0);
    kill(pid, c.signal);
    ASSERT_TRUE(s.waitFor("MODES-SHOWN")) << s.dump();
    EXPECT_EQ(s.waitExit(), 130);  // each of the three stops the program alike
    const std::string screen = s.dump();
    EXPECT_NE(screen.find("icanon"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("-icanon"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("-echo"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("File   Search"), std::string::npos) << "the program's screen is still shown\n" << screen;
    const auto changes = test::compareTables(table, test::readBytes("T.DBF"), kHeader, kRecordLength);
    EXPECT_TRUE(changes.damaged.empty());
    if (c.duringSearch) EXPECT_FALSE(changes.deleted.empty()) << "the search had not begun";
  }
}

// A disk that fills up under the program (a file size limit set by the
// shell): the write that fails goes to the failure handler, which ends the
// program with the terminal restored; no record is damaged.
TEST(Signals, AFullDiskEndsThroughTheFailureHandler) {
  test::TempDir dir;
  std::vector<std::string> records = test::duplicateRecords(300, 3);
  std::sort(records.begin(), records.end());
  const std::string table = test::tableImage(test::kNameCity, records);
  test::writeBytes("T.DBF", table);
  test::writeBytes("AUTO.spt",
                   "T.DBF\r\nNAME\r\nNot defined\r\nNAME\r\nNot defined\r\nNot defined\r\nNO\r\nNO\r\n"
                   "Automatic\r\nNot defined\r\n");
  // 8 blocks of at most 1024 bytes: the table's later records lie beyond.
  // The journal, which would fill them first, is off.
  e2e::TmuxSession s(command("ulimit -f 8; ", " --no-journal"), dir.path().string());
  ASSERT_TRUE(s.waitFor("Hit Any Key To Continue")) << s.dump();
  s.send("x");
  ASSERT_TRUE(s.waitFor("File   Search")) << s.dump();
  s.send("f");
  s.send("l");
  ASSERT_TRUE(s.waitFor("AUTO")) << s.dump();
  s.send("Enter");
  ASSERT_TRUE(s.waitFor("Automatic")) << s.dump();
  s.send("Escape");
  ASSERT_TRUE(s.waitGone("Automatic")) << s.dump();
  s.send("Escape");
  ASSERT_TRUE(s.waitFor("File   Search")) << s.dump();
  s.send("s");
  EXPECT_TRUE(s.waitFor("An unexpected error occurred.", 0, 5)) << s.dump();
  s.send("Right");
  s.send("Enter");
  ASSERT_TRUE(s.waitFor("MODES-SHOWN")) << s.dump();
  EXPECT_EQ(s.waitExit(), 1);
  const std::string screen = s.dump();
  EXPECT_EQ(screen.find("-icanon"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("-echo"), std::string::npos) << screen;
  const auto changes = test::compareTables(table, test::readBytes("T.DBF"), kHeader, kRecordLength);
  EXPECT_TRUE(changes.damaged.empty());
  EXPECT_FALSE(changes.deleted.empty());
}

}  // namespace
}  // namespace twinx
