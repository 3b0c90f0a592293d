/*
 * Drives the field editor STRINP and the box INPUTBOX around it with scripted keys, then checks
 * text, cursor, bells and screen cells. The editor's cases form a table run by one parameterized
 * test, and tests of their own cover what the table cannot express. Keys are queued before the run
 * that consumes them, and text and position come back through the variables passed in.
 */
#include <gtest/gtest.h>

#include "tui/inputbox.hpp"
#include "tests/harness/harness.hpp"
#include "tui/keyboard.hpp"
#include "tui/screen.hpp"

namespace twinx {
namespace {

struct EditCase {
  const char* name;
  std::string text;
  std::string mask;
  // Key names and single characters separated by blanks, so a typed blank is written Space.
  const char* keys;
  std::string expected;
  // Counts from 1; 0 means the final position is not checked.
  int expectedPos;
  int bells;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// EditCase. Failures then show the case name instead of raw bytes.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class StrinpTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(StrinpTest, EditsAsTheKeysSay) {
  const EditCase& c = GetParam();
  test::Harness h(25);
  h.keys(c.keys);
  std::string text = c.text;
  int pos = 1;
  Key exitKey;
  h.run([&](Twinx& t) {
    gotoRC(t.ui, 5, 10);
    STRINP(t.ui, text, c.mask, pos, exitKey);
  });
  EXPECT_EQ(text, c.expected);
  if (c.expectedPos) EXPECT_EQ(pos, c.expectedPos);
  EXPECT_EQ(h.console.bells, c.bells);
}

const std::string A4 = "AAAA";
// Case names become test names, so they may hold only letters and digits. In InsertPushesRunRight,
// x goes in at position 2 of "abcd" and the d falls off the four-cell field, leaving "axbc". In
// BackspaceDeletesLeftOfTheCursor the field is full, so End stops on c at position 3 and BS
// removes b. Bit 0x80 on a mask character makes its position required: the first Enter only
// buzzes.
INSTANTIATE_TEST_SUITE_P(
    Cases, StrinpTest,
    ::testing::Values(
        EditCase{"TwoLettersOverwrite", "", std::string(8, '?'), "a b Enter", "ab", 3, 0},
        EditCase{"UpperMaskAndDigitRefused", "", std::string(8, 'A'), "x 1 y Enter", "XY", 3, 1},
        EditCase{"NineRefusesBlank", "", "999", "Space 5 Enter", "5", 2, 1},
        EditCase{"AtAcceptsBlank", "", "@@@", "Space 5 Enter", " 5", 3, 0},
        EditCase{"InsertPushesRunRight", "abcd", "????", "Right Ins x Enter", "axbc", 3, 0},
        EditCase{"DelShiftsLeft", "abcd", "????", "Del Enter", "bcd", 1, 0},
        EditCase{"EndAfterTwoLetters", "ab", std::string(6, '?'), "End x Enter", "abx", 0, 0},
        EditCase{"RightOnLastBuzzes", "ab", "??", "Right Right Enter", "ab", 2, 1},
        EditCase{"BackspaceDeletesLeftOfTheCursor", "abc", "???", "End BS Enter", "ac", 2, 0},
        EditCase{"CtrlRightToNextWord", "ab cd", std::string(8, '?'), "CtrlRight x Enter", "ab xd", 0, 0},
        EditCase{"CtrlEndFillsToEnd", "abcdef", "??????", "Right Right CtrlEnd Enter", "ab", 3, 0},
        EditCase{"EscKeepsEditedText", "ab", "????", "x Esc", "xb", 0, 0},
        EditCase{"TabBuzzes", "", "??", "Tab a Enter", "a", 0, 1},
        EditCase{"RequiredPositionHoldsTheExit", "", std::string(1, static_cast<char>('9' | 0x80)) + "9",
                 "Enter 4 Enter", "4", 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Strinp, FieldShowsFillAndRedrawsTheResult) {
  test::Harness h(25);
  h.keys("a b");
  std::string text;
  int pos = 1;
  Key k;
  h.run([&](Twinx& t) {
    gotoRC(t.ui, 5, 10);
    STRINP(t.ui, text, std::string(8, '?'), pos, k);
  });
  EXPECT_TEXT_AT(h, 5, 10, "ab▒▒▒▒▒▒");
  // The field starts at column 10 and two letters were typed: 10 + 2 = 12.
  EXPECT_EQ(h.t.ui.screen.cursor().col, 12);
}

TEST(Strinp, F1EndsTheEditor) {
  test::Harness h(25);
  h.keys("F1");
  std::string text = "x";
  int pos = 1;
  Key k;
  h.run([&](Twinx& t) { STRINP(t.ui, text, "??", pos, k); });
  EXPECT_EQ(k, platform::extendedKey(platform::keys::F1));
}

TEST(InputBox, GeometryOn25And43Lines) {
  for (int lines : {25, 43}) {
    test::Harness h(lines);
    h.boot();
    h.keys("\"pq\" Up");
    h.run([](Twinx& t) { INPUTBOX(t.ui, "Parameters", " Save as (.SPT added): ", 8, ""); });
    int row = lines == 25 ? 11 : 20;
    int shift = lines == 25 ? 0 : -1;
    EXPECT_TEXT_AT(h, row - 1, 21, "╔");
    EXPECT_TEXT_AT(h, row - 1, 59, "╗");
    // The prompt takes 23 columns and the bracketed field 10, so on 25 lines they fill columns 23
    // to 55 and blanks follow from 56 to the frame at 59.
    EXPECT_TEXT_AT(h, row, 23 + shift, " Save as (.SPT added): [PQ▒▒▒▒▒▒]");
    EXPECT_TEXT_AT(h, row, 56 + shift, "   ");
    EXPECT_TEXT_AT(h, row + 1, 21, "╚");
  }
}

// A text longer than the field scrolls inside its brackets: the box frame
// and the screen beside it stay as they are, and the whole text is kept.
TEST(InputBox, ALongTextScrollsInsideTheField) {
  std::string name;
  for (int i = 0; i < 10; ++i) name += "dir" + std::to_string(i) + "abcde/";
  // Ten pieces of 10 characters make 100; cutting to 96 leaves room for the extension within 100.
  name.resize(96);
  name += ".dbf";  // 100 characters
  // The field: " Enter File Name: " at column 10, "[" at 28, 38 cells from 29,
  // "]" at 67, the frame at column 71.
  auto edit = [&](const std::string& keys, test::Harness& h) {
    h.boot();
    h.keys(keys);
    InputResult r;
    h.run([&](Twinx& t) { r = INPUTBOX(t.ui, "GetFile", " Enter File Name: ", 38, name); });
    return r;
  };
  {
    test::Harness h(25);
    edit("", h);
    EXPECT_TEXT_AT(h, 11, 28, "[" + name.substr(0, 38) + "]");  // opens on the start
    EXPECT_EQ(h.t.ui.screen.cursor().col, 29);
  }
  {
    test::Harness h(25);
    edit("End", h);
    EXPECT_TEXT_AT(h, 11, 28, "[" + name.substr(62) + "]");  // End shows the last 38
    // The last character sits in the 38th cell: 29 + 37 = 66.
    EXPECT_EQ(h.t.ui.screen.cursor().col, 66);
    EXPECT_TEXT_AT(h, 10, 71, "╗");
    EXPECT_TEXT_AT(h, 11, 71, "║   ");
  }
  {
    test::Harness h(25);
    EXPECT_EQ(edit("End Home Enter", h).text, name);
  }
  {
    test::Harness h(25);
    // End stands on character 100, so BS removes character 99 and the final f moves there under
    // the cursor. The x overwrites it and y follows: 98 kept characters plus "xy".
    EXPECT_EQ(edit("End BS \"xy\" Enter", h).text, name.substr(0, 98) + "xy");
  }
}

TEST(InputBox, ArrowsResumeEditingAndEscCancels) {
  test::Harness h(25);
  h.boot();
  h.keys("a Up b Esc");
  InputResult r;
  h.run([&](Twinx& t) { r = INPUTBOX(t.ui, "GOTO", "Go to: ", 12, ""); });
  EXPECT_TRUE(r.cancelled);
  EXPECT_EQ(r.text, "b");  // editing resumed at the first position
  // Enter on an empty field is an answer with empty text, not a cancel.
  h.keys("Enter");
  h.run([&](Twinx& t) { r = INPUTBOX(t.ui, "GOTO", "Go to: ", 12, ""); });
  EXPECT_FALSE(r.cancelled);
  EXPECT_EQ(r.text, "");
}

}  // namespace
}  // namespace twinx
