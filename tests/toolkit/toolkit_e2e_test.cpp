// The real twinx in tmux: the About help and the colour editor's palette.
#include <gtest/gtest.h>

#include "tests/e2e/tmux.hpp"
#include "tests/harness/harness.hpp"

namespace twinx::e2e {
namespace {

// Terminal colour index of a PC colour (PC order blue, green, cyan, red...
// against the terminal's red, green, yellow, blue...).
int terminalColour(int pc) {
  static const int base[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return base[pc & 7] + (pc & 8);
}

TEST(ToolkitEndToEnd, AboutShowsItsHelpTopic) {
  test::TempDir dir;
  TmuxSession s(binary("twinx"), dir.path().string(), 80, 25);
  ASSERT_TRUE(s.waitFor("Hit Any Key"));
  s.send("x");
  ASSERT_TRUE(s.waitFor("File   Search", 25)) << s.dump();
  s.send("a");
  ASSERT_TRUE(s.waitFor("[ Help! ]", 5)) << s.dump();
  EXPECT_TRUE(s.waitFor("t w i n x", 7)) << s.dump();
  EXPECT_TRUE(s.waitFor("( ↑, ↓, Esc )", 21)) << s.dump();
  s.send("Escape");
  EXPECT_TRUE(s.waitGone("[ Help! ]")) << s.dump();
  s.send("q");
  EXPECT_EQ(s.waitExit(), 0);
}

// From the start screen into Utils, Set colors.
void openColourEditor(TmuxSession& s) {
  ASSERT_TRUE(s.waitFor("Hit Any Key"));
  s.send("x");
  ASSERT_TRUE(s.waitFor("File   Search", 25)) << s.dump();
  s.send("u");
  ASSERT_TRUE(s.waitFor("Set colors", 25)) << s.dump();
  s.send("s");
  ASSERT_TRUE(s.waitFor("Enter Choice, then use arrow keys.", 23)) << s.dump();
}

TEST(ToolkitEndToEnd, SetColorsShowsThePaletteInColour) {
  test::TempDir dir;
  TmuxSession s(binary("twinx"), dir.path().string(), 80, 25);
  ASSERT_NO_FATAL_FAILURE(openColourEditor(s));
  for (int f : {0, 4, 9, 15}) {
    const auto cells = s.cells(f + 2);
    ASSERT_GT(cells.size(), 32u);
    for (int b : {0, 1, 7}) {
      const ScreenCell& x = cells[static_cast<size_t>(3 * b + 9)];  // column 3b + 10
      EXPECT_EQ(x.ch, "X");
      EXPECT_EQ(x.fg, terminalColour(f)) << f << "/" << b;
      EXPECT_EQ(x.bg, terminalColour(b)) << f << "/" << b;
    }
  }
  // Slot 7, dialog boxes, is drawn white on magenta.
  const auto slot = s.cells(8);
  EXPECT_EQ(slot[40].fg, terminalColour(15));
  EXPECT_EQ(slot[40].bg, terminalColour(5));

  // X, answered Yes: back in the Utils menu on the screen as it was.
  s.send("x");
  s.send("y");
  ASSERT_TRUE(s.waitFor("Set colors", 25)) << s.dump();
  EXPECT_NE(s.line(1).find("(File: No File Loaded)"), std::string::npos) << s.dump();
  s.send("Escape");
  ASSERT_TRUE(s.waitFor("File   Search", 25)) << s.dump();
  s.send("q");
  EXPECT_EQ(s.waitExit(), 0);
}

// Shift-Tab moves a dialog's choice back a button, whether the terminal
// description lists its sequence as the back-tab key or as an extra key
// (linux: Esc [ Z as kcbt2). Leaving the colour editor asks Yes/No with No
// first: Shift-Tab and Enter answer Yes.
TEST(ToolkitEndToEnd, ShiftTabMovesBackInADialog) {
  for (const char* term : {"tmux-256color", "linux"}) {
    SCOPED_TRACE(term);
    test::TempDir dir;
    TmuxSession s(binary("twinx"), dir.path().string(), 80, 25, term);
    ASSERT_NO_FATAL_FAILURE(openColourEditor(s));
    s.send("x");
    ASSERT_TRUE(s.waitFor("colour changes?")) << s.dump();
    s.send("BTab");
    s.send("Enter");
    EXPECT_TRUE(s.waitGone("Enter Choice, then use arrow keys.")) << s.dump();
    EXPECT_TRUE(s.waitFor("Set colors", 25)) << s.dump();
    s.send("Escape");
    ASSERT_TRUE(s.waitFor("File   Search", 25)) << s.dump();
    s.send("q");
    EXPECT_EQ(s.waitExit(), 0);
  }
}

}  // namespace
}  // namespace twinx::e2e
