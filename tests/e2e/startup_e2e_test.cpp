// The real twinx binary in a real terminal: characters, colours and keys as
// a person sees them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <sstream>
#include <thread>

#include "tests/e2e/tmux.hpp"
#include "tests/harness/harness.hpp"

namespace twinx::e2e {
namespace {

std::string twinxIn(const std::string& args = "") { return binary("twinx") + (args.empty() ? "" : " " + args); }

// Past the start screen to the main menu.
void toMainMenu(TmuxSession& s) {
  ASSERT_TRUE(s.waitFor("Hit Any Key"));
  s.send("x");
  ASSERT_TRUE(s.waitFor("File   Search", 25)) << s.dump();
}

TEST(EndToEnd, StartScreenOnEverySizeThenTheMenu) {
  struct Case {
    int lines, mid;
  } cases[] = {{25, 12}, {43, 21}, {50, 24}};
  for (const auto& c : cases) {
    test::TempDir dir;
    TmuxSession s(twinxIn(), dir.path().string(), 80, c.lines);
    ASSERT_TRUE(s.waitFor("Hit Any Key To Continue", c.mid + 7)) << s.dump();
    EXPECT_EQ(s.text(c.mid - 6, 36, 9), "Twinx 1.1") << s.dump();
    EXPECT_EQ(s.text(c.mid - 8, 18, 1), "┌") << s.dump();
    s.send("x");
    ASSERT_TRUE(s.waitFor("File   Search Goto", c.lines)) << s.dump();
    EXPECT_NE(s.line(1).find("┌(File: No File Loaded)"), std::string::npos) << s.dump();
    EXPECT_NE(s.line(c.lines - 1).find("F10:Mmo2"), std::string::npos);
    s.send("q");
    EXPECT_EQ(s.waitExit(), 0);
  }
}

TEST(EndToEnd, ColoursOn256And8ColourTerminalsAndMonochrome) {
  test::TempDir dir;
  {
    TmuxSession s(twinxIn(), dir.path().string(), 80, 25, "tmux-256color");
    s.send("x");
    ASSERT_TRUE(s.waitFor("File   Search", 25)) << s.dump();
    auto bar = s.cells(25);
    ASSERT_GT(bar.size(), 12u);
    EXPECT_EQ(bar[2].ch, "F");
    EXPECT_EQ(bar[2].bg, 7);   // current item: blue on light grey
    EXPECT_EQ(bar[2].fg, 4);
    EXPECT_EQ(bar[9].ch, "S");
    EXPECT_EQ(bar[9].fg, 13);  // hot letter light magenta
    EXPECT_EQ(bar[10].fg, 11); // item text yellow
    auto title = s.cells(1);
    EXPECT_EQ(title[5].fg, 11);
    EXPECT_EQ(title[5].bg, 4);  // record window yellow on blue
  }
  {
    TmuxSession s(twinxIn(), dir.path().string(), 80, 25, "screen");
    s.send("x");
    ASSERT_TRUE(s.waitFor("File   Search", 25)) << s.dump();
    auto bar = s.cells(25);
    // Yellow is brown made bold on 8 colours (tmux may report it as bright).
    EXPECT_TRUE((bar[10].fg == 3 && bar[10].bold) || bar[10].fg == 11) << bar[10].fg;
    EXPECT_EQ(bar[2].bg, 7);
  }
  {
    TmuxSession s(twinxIn("/M"), dir.path().string(), 80, 25, "tmux-256color");
    s.send("x");
    ASSERT_TRUE(s.waitFor("File   Search", 25)) << s.dump();
    auto bar = s.cells(25);
    EXPECT_TRUE(bar[2].reverse);  // current item reversed
    EXPECT_FALSE(bar[10].reverse);
  }
}

TEST(EndToEnd, TerminalWithoutColoursShowsTheMonochromeRendering) {
  test::TempDir dir;
  TmuxSession s(twinxIn(), dir.path().string(), 80, 25, "vt100");
  s.send("x");
  ASSERT_TRUE(s.waitFor("File   Search", 25)) << s.dump();
  auto bar = s.cells(25);
  EXPECT_TRUE(bar[2].reverse);  // current item reversed
  EXPECT_EQ(bar[2].fg, -1);     // and no colour anywhere
  EXPECT_EQ(bar[9].fg, -1);
  s.send("q");
  EXPECT_EQ(s.waitExit(), 0);
}

TEST(EndToEnd, NonUtf8LocaleDrawsLinesFromTheTerminalsLineSet) {
  test::TempDir dir;
  TmuxSession s(twinxIn(), dir.path().string(), 80, 25, "screen", "C");
  s.send("x");
  ASSERT_TRUE(s.waitFor("File   Search", 25)) << s.dump();
  EXPECT_EQ(s.text(1, 1, 2), "┌(") << s.dump();
  EXPECT_EQ(s.text(12, 1, 2), "├─") << s.dump();
  s.send("q");
  EXPECT_EQ(s.waitExit(), 0);
}

TEST(EndToEnd, TooSmallATerminalIsRefusedAndCtrlCRestoresTheTerminal) {
  test::TempDir dir;
  {
    TmuxSession s(twinxIn("/L:43"), dir.path().string(), 80, 30);
    EXPECT_EQ(s.waitExit(), 1);
    EXPECT_TRUE(s.waitFor("must be at least 80x43")) << s.dump();
  }
  {
    TmuxSession s(twinxIn(), dir.path().string(), 80, 25);
    ASSERT_TRUE(s.waitFor("Hit Any Key"));
    s.send("C-c");
    EXPECT_EQ(s.waitExit(), 130);
    EXPECT_TRUE(s.waitGone("Hit Any Key")) << s.dump();  // back on the shell's screen
  }
}

// A terminal type without a terminal description: one line naming it and
// status 1, not a blank screen that spins.
TEST(EndToEnd, UnknownTerminalTypeIsNamedAndEndsTheProgram) {
  test::TempDir dir;
  {
    TmuxSession s(twinxIn(), dir.path().string(), 80, 25, "xterm-nosuchtype");
    EXPECT_EQ(s.waitExit(), 1);
    EXPECT_TRUE(s.waitFor("twinx: unknown terminal type \"xterm-nosuchtype\"")) << s.dump();
  }
  {
    // Described, but unable to place the cursor (an editor's shell buffer).
    TmuxSession s(twinxIn(), dir.path().string(), 80, 25, "dumb");
    EXPECT_EQ(s.waitExit(), 1);
    EXPECT_TRUE(s.waitFor("\"dumb\" cannot place the cursor")) << s.dump();
  }
}

// A signal that ends the program, or one that would dump its core, leaves
// the terminal as the shell had it: line mode, echo, the cursor and the
// keypad in their normal modes, the shell's own screen.
TEST(EndToEnd, SignalsThatEndTheProgramRestoreTheTerminal) {
  struct Case {
    const char* signal;
    int status;
  // A stop request ends it as Ctrl-C does; the rest give 128 + their number.
  } cases[] = {{"TERM", 130}, {"USR1", 138}, {"QUIT", 131}, {"SEGV", 139}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signal);
    test::TempDir dir;
    const std::string command = "ulimit -c 0; sh -c 'echo $$ > pid; exec " + twinxIn() +
                                "'; st=$?; stty -a > tty.txt; (exit $st)";
    TmuxSession s(command, dir.path().string(), 80, 25);
    ASSERT_NO_FATAL_FAILURE(toMainMenu(s));
    const std::string pid = test::readBytes(dir.path() / "pid");
    ASSERT_EQ(std::system(("kill -" + std::string(c.signal) + " " + pid).c_str()), 0);
    EXPECT_EQ(s.waitExit(), c.status);
    EXPECT_EQ(s.pane("#{alternate_on}#{cursor_flag}#{keypad_flag}#{keypad_cursor_flag}"), "0100");
    const std::string tty = test::readBytes(dir.path() / "tty.txt");
    std::set<std::string> modes;
    std::istringstream words(tty);
    for (std::string w; words >> w;) modes.insert(w);
    for (const char* mode : {"icanon", "echo", "isig", "icrnl", "onlcr"})
      EXPECT_TRUE(modes.count(mode)) << mode << "\n" << tty;
  }
}

// The line editor starts in overwrite mode, whose cursor shape some
// terminals cannot show once the cursor has been hidden: it must still be
// seen, in both modes.
TEST(EndToEnd, TheCursorShowsInAnInputBoxInEitherMode) {
  for (const char* term : {"tmux-256color", "screen", "xterm-256color"}) {
    SCOPED_TRACE(term);
    test::TempDir dir;
    TmuxSession s(twinxIn(), dir.path().string(), 80, 25, term);
    ASSERT_NO_FATAL_FAILURE(toMainMenu(s));
    EXPECT_FALSE(s.cursorShown());
    s.send("f u");
    ASSERT_TRUE(s.waitFor("Enter File Name")) << s.dump();
    EXPECT_TRUE(s.cursorShown());
    s.send("Insert");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(s.cursorShown());
    s.send("Escape");
  }
}

// Keys whose sequences the terminal description does not list, Alt keys
// and typed bytes that start no character of the locale: each is one key
// or none, and the input box stays open with every key typed after it.
TEST(EndToEnd, UnlistedSequencesAndStrayBytesStayInTheInputBox) {
  const struct {
    const char* term;
    const char* locale;
    const char* keys;  // tmux send-keys arguments
    const char* field;
  } cases[] = {
      {"xterm-256color", "C.UTF-8", "-H 61 1b 5b 48 62 1b 5b 46 63", "bc"},  // Esc [ H, Esc [ F
      {"tmux-256color", "C.UTF-8", "-H 61 1b 5b 37 7e 62 1b 5b 38 7e 63", "bc"},
      {"screen-256color", "C.UTF-8", "'ab cd' C-Left X C-Right C-Left C-End Y", "aX cY"},
      {"linux", "C.UTF-8", "'ab cd' C-Left X C-Right C-Left C-End Y", "aX cY"},
      {"tmux-256color", "C.UTF-8", "a M-d M-x M-, b", "ab"},
      {"vt220", "C.UTF-8", "a BTab Home b End c", "bc"},
      {"xterm-256color", "C", "-H 61 e9 62 63 64", "abcd"},
      {"xterm-256color", "C.UTF-8", "-H 65 c3 66 c3 a9 67", "efég"},
      {"xterm-256color", "C.UTF-8", "-H 68 e6 97 a5 3f 69", "h?i"},  // 日 is not in 437
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " " + c.keys);
    test::TempDir dir;
    TmuxSession s(twinxIn(), dir.path().string(), 80, 25, c.term, c.locale);
    ASSERT_NO_FATAL_FAILURE(toMainMenu(s));
    s.send("f u");
    ASSERT_TRUE(s.waitFor("Enter File Name")) << s.dump();
    s.send("C-End");
    s.send(c.keys);
    // The field from its bracket, one cell a character (the fill may be in
    // the terminal's line set).
    const std::string field = std::string("[") + c.field + "▒";
    const int cells = static_cast<int>(std::count_if(field.begin(), field.end(), [](char b) {
      return (static_cast<unsigned char>(b) & 0xC0) != 0x80;
    }));
    EXPECT_TRUE(s.waitFor("Enter File Name:", 11)) << s.dump();
    for (int tries = 0; tries < 100 && s.text(11, 28, cells) != field; ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(s.text(11, 28, cells), field) << s.dump();
  }
}

// Quit clears the screen also where the terminal has no alternate screen
// to switch back from: nothing of the program is left for the shell.
TEST(EndToEnd, QuitLeavesACleanScreen) {
  for (const char* term : {"linux", "vt220"}) {
    SCOPED_TRACE(term);
    test::TempDir dir;
    TmuxSession s(twinxIn(), dir.path().string(), 80, 25, term);
    ASSERT_NO_FATAL_FAILURE(toMainMenu(s));
    s.send("q");
    EXPECT_EQ(s.waitExit(), 0);
    std::string left;
    for (const auto& l : s.lines())
      if (l.find_first_not_of(' ') != std::string::npos) left += l + "\n";
    EXPECT_EQ(left, "");
  }
}

TEST(EndToEnd, FunctionKeysAndEscReachTheProgram) {
  test::TempDir dir;
  TmuxSession s(twinxIn(), dir.path().string(), 80, 25);
  ASSERT_NO_FATAL_FAILURE(toMainMenu(s));
  s.send("f");
  ASSERT_TRUE(s.waitFor("Use    Info", 25)) << s.dump();
  s.send("Escape");
  ASSERT_TRUE(s.waitFor("File   Search", 25)) << s.dump();
  s.send("F1");
  ASSERT_TRUE(s.waitFor("[ Help! ]")) << s.dump();
  s.send("Escape");
  EXPECT_TRUE(s.waitGone("[ Help! ]")) << s.dump();
  s.send("q");
  EXPECT_EQ(s.waitExit(), 0);
}

}  // namespace
}  // namespace twinx::e2e
