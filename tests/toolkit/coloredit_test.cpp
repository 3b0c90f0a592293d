// The colour editor: palette, slot list, picking, and the bytes of twinx.col.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/harness/harness.hpp"
#include "shell/coloredit.hpp"
#include "tui/colours.hpp"
#include "tui/screen.hpp"

namespace twinx {
namespace {

using test::Harness;
using test::readBytes;
using test::writeBytes;

// The built-in colour list, one number per CR LF line, as S writes
// unchanged values.
std::vector<std::string> builtinLines() {
  // The numbers run in pairs, foreground then background, one pair per slot. Slot 1 is indexes 0
  // and 1 (14 on 0), and slot A, the tenth, is indexes 18 and 19 (1 on 7). The tests below replace
  // entries by these positions.
  return {"14", "0", "1", "7", "13", "0", "14", "1", "1", "7", "15",
          "4",  "15", "5", "1", "7", "15", "4", "1", "7", "13", "4"};
}

std::string crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

class ColourEditor : public ::testing::Test {
 protected:
  void SetUp() override { h.boot(); }
  // The keys are queued before the editor starts reading them. A script that doesn't leave the
  // editor ends with it still on screen, which is what the drawing and picking tests look at.
  void edit(const std::string& script) {
    h.keys(script);
    h.run([](Twinx& t) { COLOREDIT(t); });
  }
  Ui& ui() { return h.t.ui; }
  Harness h;
};

TEST_F(ColourEditor, DrawsThePaletteAndEachSlotInItsOwnColours) {
  edit("");
  EXPECT_TEXT_AT(h, 1, 8, "╔════");
  EXPECT_TEXT_AT(h, 1, 30, "═══╗");
  EXPECT_TEXT_AT(h, 18, 8, "╚════");
  EXPECT_TEXT_AT(h, 2, 8, "║ X  X ");
  EXPECT_TEXT_AT(h, 17, 33, "║");
  // Foreground f is on row f + 2 and background b starts at column 9 + 3 * b, three columns wide.
  // The last cell, 15 on 7, covers columns 30 to 32 of row 17, just inside the frame at column 33.
  for (int f : {0, 9, 15})
    for (int b : {0, 3, 7}) EXPECT_TRUE(h.attrAt(f + 2, 9 + 3 * b, makeAttr(f, b), 3)) << f << "/" << b;

  EXPECT_TEXT_AT(h, 1, 39, "╔");
  EXPECT_TEXT_AT(h, 2, 40, "(1) Menu Bar Fore/Back");
  EXPECT_TEXT_AT(h, 12, 40, "(B) Pick Boxes Highlight Letter");
  // A slot's line is one row below its number and is painted over 38 columns in the slot's own
  // pair, so slot 7 is on row 8 in 15 on 5.
  EXPECT_TRUE(h.attrAt(2, 40, makeAttr(14, 0), 38));
  EXPECT_TRUE(h.attrAt(8, 40, makeAttr(15, 5), 38));
  EXPECT_TRUE(h.attrAt(12, 40, makeAttr(13, 4), 38));

  EXPECT_TEXT_AT(h, 19, 55, "(R)estore Default Colors");
  EXPECT_TEXT_AT(h, 20, 55, "(S)ave Changes and Exit");
  EXPECT_TEXT_AT(h, 21, 55, "(X)it, NO SAVE");
  EXPECT_TEXT_AT(h, 23, 20, "Enter Choice, then use arrow keys.");
  EXPECT_TEXT_AT(h, 24, 20, "Hit Enter to choose desired color.");
  EXPECT_EQ(ui().ColorsRedrawn, 1);
}

// Up and Down change the foreground, Left and Right the background. The first case starts at slot
// 1's 14 on 0, so two Ups and a Right give 12 on 1. Slot 2 is used twice, and its second case
// again expects foreground 1, so an unsaved pick must not carry over into the next call.
TEST_F(ColourEditor, ArrowsPickOnThePaletteWithinItsEdges) {
  struct Case {
    const char* script;
    int slotRow, fore, back;
  } cases[] = {
      {"1 Up Up Right", 2, 12, 1},
      {"2 Up Up Up", 3, 0, 7},            // slot 2 is 1 on 7: stops at foreground 0
      {"2 Right Right Left", 3, 1, 6},    // stops at background 7
      {"a Down Down Down Down Down Down Down", 11, 8, 7},
      {"B Left Left Left Left Left", 12, 13, 0},
      {"9 Down Down Down", 10, 15, 4},    // stops at foreground 15
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    edit(c.script);
    // No script here presses Enter, so the slot's line must follow the arrows before the colour is
    // accepted.
    EXPECT_TRUE(h.attrAt(c.slotRow, 40, makeAttr(c.fore, c.back), 38));
    const auto& cursor = ui().screen.cursor();
    EXPECT_EQ(cursor.row, c.fore + 2);
    // The cursor is in the middle of the three-column cell: background 1 fills columns 12 to 14
    // and puts it at 13.
    EXPECT_EQ(cursor.col, 3 * c.back + 10);
    EXPECT_TRUE(cursor.visible);
    EXPECT_TEXT_AT(h, 23, 20, "Working on: ");
  }
}

TEST_F(ColourEditor, SaveWritesChangedValuesWithALeadingBlank) {
  edit("1 Up Up Right Enter a Enter S");
  std::vector<std::string> expected = builtinLines();
  expected[0] = " 12";
  expected[1] = " 1";
  expected[18] = " 1";  // slot A chosen and left: stored anew
  expected[19] = " 7";
  EXPECT_EQ(readBytes("twinx.col"), crlf(expected));
  EXPECT_EQ(ui().ColorsRedrawn, 1);
  EXPECT_EQ(ui().attr(MenuBarSlot), makeAttr(12, 1));

  // The next start uses the saved colours.
  const std::string saved = readBytes("twinx.col");
  // The saved bytes are read before this second harness exists and written again afterwards, so
  // nothing depends on the two sharing a directory. The file must be in place before boot, which
  // loads the colours.
  Harness next;
  writeBytes("twinx.col", saved);
  next.boot();
  EXPECT_EQ(next.t.ui.attr(MenuBarSlot), makeAttr(12, 1));
  EXPECT_EQ(next.t.ui.attr(PickItemSlot), makeAttr(1, 7));
}

TEST_F(ColourEditor, RestoreRemovesTheColourFile) {
  // This differs from the built-in list in slot 1 alone, 12 on 1 instead of 14 on 0, so slot 1 is
  // the one that shows the defaults are back.
  writeBytes("twinx.col", crlf({"12", "1", "1", "7", "13", "0", "14", "1", "1", "7", "15",
                                "4", "15", "5", "1", "7", "15", "4", "1", "7", "13", "4"}));
  edit("R");
  EXPECT_FALSE(std::filesystem::exists("twinx.col"));
  EXPECT_EQ(ui().attr(MenuBarSlot), makeAttr(14, 0));
  EXPECT_EQ(ui().ColorsRedrawn, 1);

  edit("R");  // no file: no error
  EXPECT_FALSE(std::filesystem::exists("twinx.col"));
  EXPECT_EQ(ui().ColorsRedrawn, 1);
}

TEST_F(ColourEditor, LeavingWithoutSavingKeepsTheFile) {
  std::vector<std::string> mine = builtinLines();
  mine[0] = "10";
  writeBytes("twinx.col", crlf(mine));
  const std::string before = readBytes("twinx.col");
  // Both scripts rely on this: a bare Enter takes button 2, and Left must come first to reach
  // button 1.
  ASSERT_EQ(ui().Messages[28].defaultButton, 2);

  // Answered with the default "No": the editor stays.
  edit("1 Up Enter X Enter");
  EXPECT_EQ(ui().ColorsRedrawn, 1);
  EXPECT_TEXT_AT(h, 19, 55, "(R)estore Default Colors");

  // Answered with the first button: leave, nothing saved.
  edit("1 Up Enter X Left Enter");
  EXPECT_EQ(ui().ColorsRedrawn, 0);
  EXPECT_EQ(readBytes("twinx.col"), before);
  // The file's 10 on 0 must be in force again, neither the picked foreground 9 nor the built-in
  // 14.
  EXPECT_EQ(ui().attr(MenuBarSlot), makeAttr(10, 0));
}

TEST_F(ColourEditor, ShortColourFileStartsFromTheDefaults) {
  // Three values are too few for the 22 needed, so none of them is used: accepting slot 1
  // unchanged stores 14 on 0, not the file's 7 on 0.
  writeBytes("twinx.col", "7,0,1\r\n");
  edit("1 Enter S");
  std::vector<std::string> expected = builtinLines();
  expected[0] = " 14";
  expected[1] = " 0";
  EXPECT_EQ(readBytes("twinx.col"), crlf(expected));
}

// A colour file written by a DOS editor ends in an end-of-file byte.
TEST_F(ColourEditor, AColourFileEndingInADosEndOfFileByteIsRead) {
  std::vector<std::string> numbers(22, "7");
  std::string text = "7";
  for (int n = 1; n < 22; ++n) text += ",7";
  // The byte comes once directly after the last number and once doubled after a line end. Neither
  // may alter the last value or add a 23rd.
  for (const std::string& tail : {std::string("\x1a"), std::string("\r\n\x1a\x1a")}) {
    writeBytes("twinx.col", text + tail);
    const auto read = readColourFile();
    ASSERT_TRUE(read.has_value()) << testing::PrintToString(tail);
    EXPECT_EQ(*read, numbers);
  }
}

TEST_F(ColourEditor, LeavingFromTheUtilsMenuBringsTheScreenBack) {
  // The bottom two screen lines are left out of the comparison.
  auto upperRows = [&] {
    std::string rows;
    for (int r = 1; r <= ui().ScreenLines - 2; ++r) rows += h.row(r) + "\n";
    return rows;
  };
  const std::string before = upperRows();
  h.keys("U S 1 Up Enter X Left Enter");
  h.mainMenu();
  EXPECT_EQ(upperRows(), before);
  EXPECT_EQ(ui().ColorsRedrawn, 0);
  EXPECT_FALSE(std::filesystem::exists("twinx.col"));
}

}  // namespace
}  // namespace twinx
