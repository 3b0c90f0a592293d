// An interactive search in a real terminal: open a table, set the sort
// field, search, delete the bottom record of a pair, finish the search.
#include <gtest/gtest.h>

#include "tests/e2e/tmux.hpp"
#include "tests/harness/harness.hpp"
#include "tests/search/tables.hpp"

namespace twinx::e2e {
namespace {

// Drives the built program through tmux on a three-record table, where records 1 and 2 share the
// sort value AA and record 3 stands alone. After nearly every key it waits for text to appear or
// vanish, because the screen is redrawn by another process and an early key could reach the wrong
// menu. Once the program has exited, the table file is compared byte for byte.
TEST(SearchEndToEnd, InteractiveSearchDeletesTheChosenRecordOnly) {
  const std::vector<test::Field> fields = {{"SORT", 'C', 2}, {"NAME", 'C', 6}};
  test::TempDir dir;
  const std::string table =
      test::dbfImage(fields, {test::record(fields, {"AA", "ANN"}), test::record(fields, {"AA", "BOB"}),
                              test::record(fields, {"BB", "CY"})});
  test::writeBytes(dir.path() / "T.DBF", table);

  TmuxSession s(binary("twinx"), dir.path().string());
  ASSERT_TRUE(s.waitFor("Hit Any Key To Continue")) << s.dump();
  s.send("x");
  ASSERT_TRUE(s.waitFor("File   Search", 25)) << s.dump();
  s.send("f");
  ASSERT_TRUE(s.waitFor("Use    Info", 25)) << s.dump();
  s.send("u");
  ASSERT_TRUE(s.waitFor("Enter File Name")) << s.dump();
  s.sendLiteral("T.DBF");
  s.send("Enter");
  ASSERT_TRUE(s.waitFor("(File: T.DBF", 1)) << s.dump();

  s.send("p");
  ASSERT_TRUE(s.waitFor("Sort Field      : Not defined")) << s.dump();
  s.send("r");
  ASSERT_TRUE(s.waitFor("║ NAME        ║")) << s.dump();
  s.send("Down");
  s.send("Enter");
  ASSERT_TRUE(s.waitFor("Sort Field      : SORT")) << s.dump();
  s.send("Escape");
  // The key r picked the sort field in this dialog and leaves the menu below it, so the dialog
  // must be gone first.
  ASSERT_TRUE(s.waitGone("Sort Field      :")) << s.dump();
  s.send("r");
  ASSERT_TRUE(s.waitFor("File   Search", 25)) << s.dump();

  s.send("s");
  ASSERT_TRUE(s.waitFor("Delete 1 Delete 2", 25)) << s.dump();
  EXPECT_NE(s.line(14).find("AA"), std::string::npos) << s.dump();
  EXPECT_NE(s.line(15).find("BOB"), std::string::npos) << s.dump();
  EXPECT_NE(s.line(23).find("Record #:          2"), std::string::npos) << s.dump();
  s.send("2");
  // Record 3 taking the place of record 2 shows that the deletion has been handled.
  ASSERT_TRUE(s.waitFor("Record #:          3", 23)) << s.dump();
  s.send("c");
  ASSERT_TRUE(s.waitGone("Delete 1 Delete 2")) << s.dump();
  s.send("Enter");  // the end-of-search message
  ASSERT_TRUE(s.waitFor("File   Search", 25)) << s.dump();
  s.send("q");
  EXPECT_EQ(s.waitExit(), 0);

  std::string expected = table;
  // The header takes 32 + 64 + 1 = 97 bytes and record 1 takes 1 + 2 + 6 = 9, so the mark is at
  // offset 106.
  expected[32 + 32 * 2 + 1 + 9] = '*';  // record 2's delete mark
  EXPECT_EQ(test::readBytes(dir.path() / "T.DBF"), expected);
}

}  // namespace
}  // namespace twinx::e2e
