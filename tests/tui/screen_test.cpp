/*
 * Checks screen drawing through a harness: a lambda draws on its Ui, then the cells are read back
 * as text or attribute bytes. The tests after the drawing ones check colour loading at boot and
 * the small number helpers directly.
 */
#include <gtest/gtest.h>

#include "platform/files.hpp"
#include "tests/harness/harness.hpp"
#include "tui/colours.hpp"
#include "tui/screen.hpp"

namespace twinx {
namespace {

TEST(Boxes, BorderStylesAndTheTitleRule) {
  test::Harness h(25);
  h.run([](Twinx& t) {
    // The four coordinates are the inner area, so the frame lies one cell outside: left 3, top 3
    // puts the corner at row 2, column 2.
    DRAWBOX(t.ui, 3, 3, 12, 4, "Title", 2, 0, 15, 5, 0);
    // The inside is 7 columns wide and "[Title]" needs all 7, which already counts as too wide.
    DRAWBOX(t.ui, 20, 3, 26, 4, "Title", 1, 1, 15, 5, 0);
    DRAWBOX(t.ui, 40, 3, 47, 4, "", 3, 0, 15, 5, 0);
    DRAWBOX(t.ui, 60, 3, 67, 4, "", 4, 0, 15, 5, 0);
  });
  EXPECT_TEXT_AT(h, 2, 2, "╔[Title]═══╗");
  EXPECT_TEXT_AT(h, 5, 2, "╚══════════╝");
  EXPECT_TEXT_AT(h, 2, 19, "┌───────┐");  // the title does not fit: plain border
  EXPECT_TEXT_AT(h, 2, 39, "╓────────╖");
  EXPECT_TEXT_AT(h, 3, 39, "║");
  EXPECT_TEXT_AT(h, 2, 59, "╒════════╕");
  // Background 5 goes in the high four bits and foreground 15 in the low four: 0x5F.
  EXPECT_ATTR_AT(h, 3, 5, 0x5F);
}

TEST(Boxes, ShadowIsTwoColumnsOn25LinesAndOneOtherwise) {
  for (int lines : {25, 43}) {
    test::Harness h(lines);
    h.run([](Twinx& t) { SHADOW(t.ui, 5, 9, 11, 30); });
    EXPECT_ATTR_AT(h, 5, 30, 0x08);
    EXPECT_EQ(h.attr(5, 31), lines == 25 ? 0x08 : 0x07);
    EXPECT_EQ(h.attr(9, 10), lines == 25 ? 0x07 : 0x08);
    EXPECT_ATTR_AT(h, 9, 11, 0x08);
    EXPECT_EQ(h.attr(4, 30), 0x07);
  }
}

TEST(Colours, DefaultsForColourAndMonochrome) {
  test::Harness colour(25, true), mono(25, false);
  colour.boot();
  mono.boot();
  EXPECT_EQ(colour.t.ui.attr(MenuBarSlot), 0x0E);
  EXPECT_EQ(colour.t.ui.attr(MenuItemSlot), 0x71);
  EXPECT_EQ(colour.t.ui.attr(MenuLetterSlot), 0x0D);
  EXPECT_EQ(colour.t.ui.attr(DialogSlot), 0x5F);
  EXPECT_EQ(mono.t.ui.attr(MenuBarSlot), 0x07);
  EXPECT_EQ(mono.t.ui.attr(MenuItemSlot), 0x70);
  EXPECT_EQ(mono.t.ui.attr(DialogSlot), 0x70);
}

TEST(Colours, ColourFileLinesOrCommasAndUnusableFilesFallBack) {
  struct Case {
    std::string content;
    uint8_t menuBar;
  } cases[] = {
      {" 7\r\n 0\r\n 0\r\n 7\r\n 1\r\n 0\r\n 7\r\n 0\r\n 0\r\n 7\r\n 7\r\n 0\r\n 0\r\n 7\r\n 7\r\n 0\r\n 7\r\n 0\r\n 0\r\n 7\r\n 0\r\n 7\r\n",
       0x07},
      {"2,1,1,7,13,0,14,1,1,7,15,4,15,5,1,7,15,4,1,7,13,4\r\n", 0x12},
      {"2,1,1,7\r\n", 0x0E},   // too few numbers: built-in defaults
      {"two,1,1,7,13,0,14,1,1,7,15,4,15,5,1,7,15,4,1,7,13,4", 0x0E},  // text
  };
  for (const auto& c : cases) {
    test::Harness h(25);
    // The file must exist before boot, which loads the colours.
    test::writeBytes("twinx.col", c.content);
    h.boot();
    EXPECT_EQ(h.t.ui.attr(MenuBarSlot), c.menuBar) << c.content;
    EXPECT_FALSE(h.exitStatus.has_value());
  }
}

TEST(Numbers, LeadingBlankAndRightAlignment) {
  EXPECT_EQ(numText(12), " 12");
  EXPECT_EQ(numText(0), " 0");
  EXPECT_EQ(numText(-3), "-3");
  EXPECT_EQ(rightAlign("12", 5), "   12");
  // The 16 in foreground 17 becomes bit 0x80: 0x80 + 0x10 + 1 = 0x91.
  EXPECT_EQ(makeAttr(17, 1), 0x91);
}

}  // namespace
}  // namespace twinx
