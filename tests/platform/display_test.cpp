/*
 * Checks the screen side of the platform layer: translation between code page 437 and Unicode,
 * display memory shared through a file descriptor, and the table that turns a PC attribute byte
 * into curses attributes and a colour pair. In the memory tests one Display hands its fd() to
 * another's attach(); from then on a put() through either is seen by at() on the other. The
 * attribute tests compare the finished table with curses constants and open no screen themselves.
 */
#include <gtest/gtest.h>

#include "platform/cp437.hpp"
#include "platform/display.hpp"
#include "platform/terminal.hpp"

#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace {

TEST(Cp437, TranslatesLineDrawingControlGlyphsAndBack) {
  struct Case {
    uint8_t byte;
    char32_t unicode;
  } cases[] = {{0xC9, U'╔'}, {0xC4, U'─'}, {0x18, U'↑'}, {0x19, U'↓'}, {0xB1, U'▒'},
               {0x7F, U'⌂'}, {0x01, U'☺'}, {'A', U'A'}, {0xDB, U'█'}, {0xFE, U'■'}};
  for (const auto& c : cases) {
    EXPECT_EQ(platform::cp437ToUnicode(c.byte), c.unicode) << int(c.byte);
    EXPECT_EQ(platform::unicodeToCp437(c.unicode), c.byte) << int(c.byte);
  }
  EXPECT_EQ(platform::utf8ToCp437("ÄÖÜ╚═╝"), "\x8e\x99\x9a\xc8\xcd\xbc");
  EXPECT_EQ(platform::cp437ToUtf8("\xc8\xcd\xbc x"), "╚═╝ x");
  // Code page 437 has no euro sign, so its three UTF-8 bytes come back as one question mark, not
  // three.
  EXPECT_EQ(platform::utf8ToCp437("€"), "?");
}

TEST(DisplayMemory, IsSharedThroughItsDescriptor) {
  platform::Display owner(43);
  ASSERT_GE(owner.fd(), 0);
  owner.put(3, 5, 'X', 0x1E);
  platform::Display other(25);
  ASSERT_TRUE(other.attach(owner.fd()));
  EXPECT_EQ(other.lines(), 43);
  EXPECT_EQ(other.at(3, 5), (platform::Cell{'X', 0x1E}));
  other.put(4, 1, 'Y', 0x07);
  EXPECT_EQ(owner.at(4, 1).ch, 'Y');
  owner.put(0, 1, 'Z', 0x07);  // outside: ignored
  owner.put(44, 1, 'Z', 0x07);
  EXPECT_EQ(owner.text(3, 4, 3), " X ");
}

TEST(DisplayMemory, RefusesADescriptorWithoutDisplayMemory) {
  platform::Display d(25);
  int fds[2];
  // A pipe is an open, valid descriptor, so the refusal has to come from what lies behind it.
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_FALSE(d.attach(fds[0]));
  close(fds[0]);
  close(fds[1]);
}

// Attaching gives up the memory shown before without closing what others
// own; a refused attach keeps the memory attached last.
TEST(DisplayMemory, AttachesAgainAndARefusalKeepsWhatItShowed) {
  platform::Display first(43), second(50);
  first.put(1, 1, 'A', 0x07);
  second.put(1, 1, 'B', 0x07);
  platform::Display d(25);
  ASSERT_TRUE(d.attach(first.fd()));
  EXPECT_EQ(d.at(1, 1).ch, 'A');
  ASSERT_TRUE(d.attach(second.fd()));
  EXPECT_EQ(d.lines(), 50);
  EXPECT_EQ(d.at(1, 1).ch, 'B');
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_FALSE(d.attach(fds[0]));
  close(fds[0]);
  close(fds[1]);
  d.put(2, 1, 'C', 0x07);
  EXPECT_EQ(second.at(2, 1).ch, 'C');
  EXPECT_EQ(d.lines(), 50);
  // The first owner's descriptor is still open and still its memory.
  platform::Display again(25);
  ASSERT_TRUE(again.attach(first.fd()));
  EXPECT_EQ(again.at(1, 1).ch, 'A');
}

TEST(AttributeMap, ColourPairsBoldAndMonochromeRendering) {
  using platform::RenderMode;
  auto c16 = platform::buildAttrMap(RenderMode::Colour16);
  // Background 1 and foreground 14 give pair 31; the leading 1 leaves out pair 0, which curses
  // keeps for its default colours.
  EXPECT_EQ(c16[0x1E].pair, 1 + 1 * 16 + 14);  // yellow on blue
  EXPECT_EQ(c16[0x9E].attrs & A_BLINK, A_BLINK);
  auto c8 = platform::buildAttrMap(RenderMode::Colour8);
  EXPECT_EQ(c8[0x07].pair, 0);  // light grey on black is pair 0
  // Light grey on black already has pair 0, so black on black takes the number 7 that background *
  // 8 + foreground would give light grey.
  EXPECT_EQ(c8[0x00].pair, 7);
  EXPECT_EQ(c8[0x1E].attrs & A_BOLD, A_BOLD);
  EXPECT_EQ(c8[0x1E].pair, 1 * 8 + 6);
  auto mono = platform::buildAttrMap(RenderMode::Monochrome);
  EXPECT_EQ(mono[0x07].attrs, 0u);
  EXPECT_EQ(mono[0x70].attrs & A_REVERSE, A_REVERSE);
  EXPECT_EQ(mono[0x01].attrs & A_UNDERLINE, A_UNDERLINE);
  EXPECT_EQ(mono[0x0F].attrs & A_BOLD, A_BOLD);
  EXPECT_EQ(mono[0x00].attrs & A_INVIS, A_INVIS);
  EXPECT_EQ(platform::pcToCurses(1), COLOR_BLUE);
  EXPECT_EQ(platform::pcToCurses(4), COLOR_RED);
  EXPECT_EQ(platform::pcToCurses(6), COLOR_YELLOW);
  EXPECT_EQ(platform::pcToCurses(14), COLOR_YELLOW + 8);
}

}  // namespace
