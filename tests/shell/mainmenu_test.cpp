/*
 * Runs the main menu and the failure handler against a simulated screen and keyboard. A test
 * queues key names on a harness, calls the menu or handler, then reads text and colour attributes
 * at a 1-based row and column, or the recorded exit status and message. Screen, menu highlight and
 * exit state live in the harness, so later calls on one harness build on earlier ones. The report
 * test also compares a table file's bytes on disk.
 */
#include <gtest/gtest.h>

#include "shell/menus.hpp"
#include "shell/session.hpp"
#include "tests/harness/harness.hpp"
#include "tests/search/tables.hpp"
#include "tui/dialog.hpp"

namespace twinx {
namespace {

const char* kNoTable = "No table is open. Open one with";

// The legend fills the row exactly: the first nine entries with their trailing blanks take 72
// columns, so F10 starts at column 73 and its eight characters end at 80. Column 3 is the colon
// after F1, already in the second colour.
TEST(MainMenu, LegendLineIsEightyColumnsWithKeyNamesInTheLetterColour) {
  test::Harness h(25);
  h.keys("x");
  h.startProgram();
  EXPECT_TEXT_AT(h, 24, 1,
                 "F1:Help F2:Swap F3:Del1 F4:Del2 F5:Undl1 F6:Undl2 F7:Zm1 F8:Zm2 F9:Mmo1 F10:Mmo2");
  EXPECT_ATTR_AT(h, 24, 1, 0x0D);
  EXPECT_ATTR_AT(h, 24, 3, 0x0E);
  EXPECT_ATTR_AT(h, 24, 73, 0x0D);
}

TEST(MainMenu, EscChangesNothingAndSubmenusReturn) {
  test::Harness h(25);
  h.keys("x Esc");
  h.startProgram();
  h.keys("f");
  h.run([](Twinx&) {});
  h.mainMenu();
  EXPECT_TEXT_AT(h, 25, 3, "Use    Info");
  h.keys("Esc");
  h.mainMenu();
  EXPECT_TEXT_AT(h, 25, 3, "File   Search");
  h.keys("u");
  h.mainMenu();
  EXPECT_TEXT_AT(h, 25, 3, "Set colors Undo       Return");
  h.keys("r");
  h.mainMenu();
  EXPECT_TEXT_AT(h, 25, 3, "File   Search");
}

TEST(MainMenu, EscLeavesTheHighlightWhereItWas) {
  test::Harness h(25);
  h.boot();
  // Right moves from File to Search, and neither Esc may move it back. File covers columns 3 to 6
  // and three blanks follow, so Search starts at column 10.
  h.keys("Right Esc Esc");
  h.mainMenu();
  const uint8_t highlight = h.t.ui.attr(MenuItemSlot), normal = h.t.ui.attr(MenuBarSlot);
  EXPECT_ATTR_AT(h, 25, 10, highlight);  // Search
  EXPECT_ATTR_AT(h, 25, 39, normal);     // the "u" of Quit
  // The first Enter picks the highlighted item, the second dismisses the message. This works only
  // because the highlight survives from the previous mainMenu call.
  h.keys("Enter Enter");  // Search, not Quit: no table is open
  h.mainMenu();
  EXPECT_FALSE(h.exitStatus.has_value());
  EXPECT_EQ(h.shownMsg, Msg::NoTableOpen);
}

TEST(MainMenu, CommandsThatNeedATableShowMessage21) {
  for (const char* keys : {"s", "g", "f i", "f p", "f s", "f n", "f e", "F I"}) {
    test::Harness h(25);
    h.boot();
    h.keys(keys);
    h.mainMenu();
    EXPECT_TEXT_AT(h, 10, 22, kNoTable) << keys;
    // A second harness replays the same keys plus Enter, to show that the message is also wiped
    // from the screen afterwards.
    test::Harness after(25);
    after.boot();
    after.keys(std::string(keys) + " Enter");
    after.mainMenu();
    EXPECT_TEXT_AT(after, 10, 22, "                ") << keys;
  }
}

// A report destination that is the table itself (a table named X.DEL and
// the report X): neither the search nor the recall starts, and the table
// keeps its bytes. So too when File, Use has set Print Report to None but
// left the file open, as it does.
TEST(MainMenu, NoSearchOrRecallWritesItsReportIntoTheTable) {
  const std::vector<test::Field> fields = {{"NAME", 'C', 6}};
  for (const std::string destination : {"X.DEL", "None"}) {
    for (const std::string keys : {"s", "f e"}) {
      SCOPED_TRACE(destination + ", " + keys);
      test::Harness h(25);
      h.boot();
      // Two equal names, the second record marked deleted with an asterisk, so the table holds
      // material for both the search and the recall.
      const std::string image = test::dbfImage(fields, {test::record(fields, {"A"}), test::record(fields, {"A"}, '*')});
      test::writeBytes("X.DEL", image);
      h.t.table.TableName = "X.DEL";
      h.run([](Twinx& t) { OPENTABLE(t); });
      ASSERT_EQ(h.t.table.NoTableOpen, 0);
      h.t.params.Params[SortParam] = "NAME";
      h.t.params.SortFieldNo = 1;
      h.t.params.Params[SearchTypeParam] = "Automatic";
      // Opening must leave the existing bytes alone, since the file is compared with the original
      // image at the end.
      ASSERT_TRUE(h.t.params.ReportFile.open("X.DEL", platform::File::Mode::Append));
      // With None the parameter no longer names the table, so the refusal has to come from the
      // file that is still open.
      h.t.params.Params[ReportParam] = destination;
      h.keys(keys + " Enter Enter");
      h.mainMenu();
      EXPECT_NE(h.dump().find("a file of the search itself"), std::string::npos) << keys << "\n" << h.dump();
      // Closed before reading back, so that anything still buffered would show up in the
      // comparison.
      h.t.params.ReportFile.close();
      EXPECT_EQ(test::readBytes("X.DEL"), image) << keys;
    }
  }
}

TEST(MainMenu, FunctionKeysWithoutATableDoNothingButF1ShowsHelp) {
  test::Harness h(25);
  h.boot();
  h.keys("F3 F10");
  h.mainMenu();
  EXPECT_TEXT_AT(h, 25, 3, "File");
  EXPECT_FALSE(h.exitStatus.has_value());
  h.keys("F1");
  h.mainMenu();
  EXPECT_EQ(h.t.ui.HelpTopic, "General:");
  EXPECT_TEXT_AT(h, 5, 10, "┌[ Help! ]");
}

TEST(MainMenu, QuitClearsTheScreenAndEndsWithStatusZero) {
  test::Harness h(25);
  h.boot();
  h.keys("Right Right Right Right Right Enter");
  h.mainMenu();
  ASSERT_TRUE(h.exitStatus.has_value());
  EXPECT_EQ(*h.exitStatus, 0);
  EXPECT_TEXT_AT(h, 1, 1, std::string(80, ' '));
  EXPECT_TEXT_AT(h, 25, 1, std::string(80, ' '));
}

TEST(FailureHandler, WithoutATablePrintsTheErrorLineAndEndsWithStatusOne) {
  test::Harness h(25);
  h.boot();
  h.run([](Twinx& t) { ERRTRAP(t, 5); });
  ASSERT_TRUE(h.exitStatus.has_value());
  EXPECT_EQ(*h.exitStatus, 1);
  EXPECT_EQ(h.exitMessage, "Error #: 5 encountered.Terminating program.");
}

TEST(FailureHandler, LoadsReadableDialogColoursWhenTheyAreBlackForeground) {
  test::Harness h(25, false);
  h.boot();
  // Only the flag is set, no table is really opened; that is enough to send ERRTRAP through its
  // dialog, which the queued e answers.
  h.t.table.NoTableOpen = 0;
  h.keys("e");
  h.run([](Twinx& t) { ERRTRAP(t, 5); });
  EXPECT_EQ(h.t.ui.attr(DialogSlot), 0x0F);
  EXPECT_EQ(h.t.ui.attr(DialogHighSlot), 0x70);
  EXPECT_EQ(*h.exitStatus, 1);
}

}  // namespace
}  // namespace twinx
