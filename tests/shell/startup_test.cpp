/*
 * Checks start-up from the command tail to the first screen. The parsed options and a display code
 * together decide line count and colour, the line count fixes the row layout, and startProgram
 * then draws the start screen and the main frame. The early tests call the deciding functions
 * directly with tables of cases, while the later ones run the whole start on a harness.
 */
#include <gtest/gtest.h>

#include "shell/startup.hpp"
#include "tests/harness/harness.hpp"

namespace twinx {
namespace {

TEST(CommandLine, OptionsInEitherCaseAnywhere) {
  // Zero lines means no usable request: letters after /L: give 0, and so does /Lx:43, where the
  // colon does not follow the L. The parser does not judge the number, so /L:4 yields 4. A code
  // page name comes back in upper case and ends at the next slash, as in /CP:850/M.
  struct Case {
    const char* tail;
    int lines;
    bool mono;
    const char* codePage = "";
  } cases[] = {{"", 0, false},        {"/L:43", 43, false}, {"  /l:43", 43, false}, {"x /m /L:50", 50, true},
               {"/L:ab", 0, false},   {"/L:4", 4, false},   {"/Lx:43", 0, false},   {"/M", 0, true},
               {"/cp:utf-8", 0, false, "UTF-8"}, {"/L:43 /CP:1252 /M", 43, true, "1252"},
               {"/CP:850/M", 0, true, "850"},  {"/CP:", 0, false, ""}};
  for (const auto& c : cases) {
    CommandLine cmd = parseCommandLine(c.tail);
    EXPECT_EQ(cmd.requestedLines, c.lines) << c.tail;
    EXPECT_EQ(cmd.monochrome, c.mono) << c.tail;
    EXPECT_EQ(cmd.codePage, c.codePage) << c.tail;
  }
  TableState table;
  // An unknown name is refused with false; a known one is stored in the table state.
  EXPECT_FALSE(applyCodePageOption(table, parseCommandLine("/CP:ANSI")));
  EXPECT_TRUE(applyCodePageOption(table, parseCommandLine("/cp:866")));
  EXPECT_EQ(table.CommandCodePage, platform::CodePage::Cp866);
}

TEST(ScreenDecision, LinesAndColourByDisplayCodeAndRequest) {
  // The code supplies a default line count and colour, and the options may override them. Code 7
  // gives 50 lines in colour, /L:25 lowers that to 25, and /M keeps 50 but drops colour. A request
  // for 30 still ends at 25. Code 9 has colour by default but loses it with /L:50.
  struct Case {
    int code;
    const char* tail;
    int lines;
    int colour;
  } cases[] = {
      {7, "", 50, 1},  {6, "", 50, 0},       {5, "", 43, 1},      {4, "", 43, 0},      {3, "", 25, 1},
      {1, "", 25, 0},  {2, "", 25, 0},       {8, "", 50, 0},      {9, "", 50, 1},      {10, "", 25, 0},
      {11, "", 25, 0}, {9, "/L:50", 50, 0},  {7, "/L:25", 25, 1}, {3, "/L:30", 25, 1}, {7, "/M", 50, 0},
      {5, "/L:xx", 43, 1}, {4, "/L:43", 43, 0},
  };
  for (const auto& c : cases) {
    ScreenChoice s = decideScreen(c.code, parseCommandLine(c.tail));
    EXPECT_EQ(s.lines, c.lines) << c.code << " " << c.tail;
    EXPECT_EQ(s.colour, c.colour) << c.code << " " << c.tail;
  }
  EXPECT_EQ(DETECTDISPLAY(50, true), 7);
  // 49 lines fall short of the 50-line class and get code 4, which decideScreen turns into 43
  // lines without colour.
  EXPECT_EQ(DETECTDISPLAY(49, false), 4);
  EXPECT_EQ(DETECTDISPLAY(25, true), 3);
}

TEST(Geometry, RowsDerivedFromTheLineCount) {
  // The middle row is (lines - 1) / 2 rounded down, so 50 gives 24, not 25. The lower field row is
  // two below it, and the field rows number four fewer: 24 gives 26 and 20.
  struct Case {
    int lines, mid, lower, fields, narrow;
  } cases[] = {{25, 12, 14, 8, 0}, {43, 21, 23, 17, 1}, {50, 24, 26, 20, 1}};
  for (const auto& c : cases) {
    test::Harness h(c.lines);
    EXPECT_EQ(h.t.ui.MidRow, c.mid);
    EXPECT_EQ(h.t.ui.LowerFieldRow, c.lower);
    EXPECT_EQ(h.t.ui.FieldRows, c.fields);
    EXPECT_EQ(h.t.ui.NarrowShadow, c.narrow);
    EXPECT_EQ(FKeyCodes.size(), 20u);
  }
}

TEST(StartScreen, BoxOnEveryLineCountAndTheFrameComesBack) {
  for (int lines : {25, 43, 50}) {
    // No key is queued, so the start screen is still showing when it is checked. Its box is placed
    // relative to MidRow; with 25 lines it spans rows 4 to 21.
    test::Harness h(lines);
    h.startProgram();
    int mid = h.t.ui.MidRow;
    EXPECT_TEXT_AT(h, mid - 6, 36, "Twinx 1.1");
    EXPECT_TEXT_AT(h, mid - 5, 30, "Duplicate Record Deleter");
    EXPECT_TEXT_AT(h, mid + 7, 30, "Hit Any Key To Continue");
    EXPECT_TEXT_AT(h, mid - 8, 18, "┌");
    EXPECT_TEXT_AT(h, mid + 9, 62, "┘");
    EXPECT_ATTR_AT(h, mid - 6, 36, 0x5F);
  }
  test::Harness h(25);
  h.keys("x");
  h.startProgram();
  EXPECT_TEXT_AT(h, 1, 1, "┌(File: No File Loaded)");
  EXPECT_TEXT_AT(h, 12, 1, "├──");
  EXPECT_TEXT_AT(h, 12, 80, "┤");
  EXPECT_TEXT_AT(h, 23, 1, "└");
  // Row 5 lay inside the box, so blanks in the frame colour show that the area was restored.
  EXPECT_TEXT_AT(h, 5, 30, "        ");
  EXPECT_ATTR_AT(h, 5, 30, 0x1E);
}

TEST(StartUp, MonochromeOptionAndLineRequest) {
  test::Harness mono(25);
  mono.keys("x");
  mono.startProgram("/m");
  EXPECT_ATTR_AT(mono, 25, 11, 0x07);  // menu bar light grey on black
  EXPECT_ATTR_AT(mono, 25, 3, 0x70);   // current item black on light grey
  test::Harness small(50);
  small.keys("x");
  small.startProgram("/L:25");
  EXPECT_EQ(small.t.ui.ScreenLines, 25);
  EXPECT_TEXT_AT(small, 25, 3, "File");
}

TEST(StartUp, NoMessageFileEndsBeforeAnythingIsDrawn) {
  test::Harness h(25);
  // With no directory to search, the message file cannot be found, so this error text has to come
  // from the program itself.
  h.t.ui.dataDirs.clear();
  h.startProgram();
  ASSERT_TRUE(h.exitStatus.has_value());
  EXPECT_EQ(*h.exitStatus, 1);
  EXPECT_EQ(h.exitMessage, "TWINX.MSG file not found.  Cannot continue.");
  EXPECT_TEXT_AT(h, 1, 1, std::string(80, ' '));
}

}  // namespace
}  // namespace twinx
