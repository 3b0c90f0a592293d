#pragma once
// The real console: ncursesw in keypad mode, raw, no echo, with a short Esc
// delay; a presenter that copies changed cells of display memory to the
// terminal; signal handling that always restores the terminal.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/console.hpp"
#include "platform/display.hpp"

typedef struct screen SCREEN;  // ncurses' own, kept opaque here

namespace platform {

// The one line said when TERM names a type the terminal database lacks.
std::string unknownTerminalMessage(const std::string& type);

struct TerminalInfo {
  bool isTerminal = false;  // standard input and output are terminals
  bool knownType = false;   // the terminal database describes TERM
  std::string type;         // TERM, or empty when it is not set
  int lines = 0;
  int columns = 0;
  bool colours = false;
};

// Size and colour support of the terminal, read without switching it to
// full-screen mode.
TerminalInfo probeTerminal();

// How the attribute of a PC cell is rendered on this terminal.
enum class RenderMode { Colour16, Colour8, Monochrome };
struct CursesAttr {
  unsigned attrs = 0;  // A_* bits
  short pair = 0;
};
// The curses attribute and colour pair for each of the 256 PC attributes.
std::vector<CursesAttr> buildAttrMap(RenderMode mode);
// PC colour order (blue = 1, red = 4) to curses order (red = 1, blue = 4).
int pcToCurses(int colour);

class TerminalConsole : public Console {
 public:
  TerminalConsole() = default;
  // The display memory to present; `monochrome`: render attributes as a
  // monochrome adapter shows them. Both are set before start().
  void configure(Display& display, bool monochrome) {
    display_ = &display;
    monochrome_ = monochrome;
  }
  ~TerminalConsole() override;
  // Switch the terminal to full-screen mode; throws ProgramEnd{1, ...}
  // naming the terminal type when the terminal library cannot drive it.
  void start();
  // Restore the terminal (idempotent).
  void shutdown();

  std::optional<Key> poll() override;
  Key wait() override;
  void discardWaiting() override;
  void bell() override;
  void present() override;
  void releaseForChild() override;
  void reclaimAfterChild() override;

 private:
  void checkSignals();
  std::optional<Key> readKey();
  std::optional<Key> readEscape();
  std::optional<Key> boundKey(int code);
  std::optional<Key> readCharacter(int first);
  void presentCells(bool all);
  void initColours();
  Display* display_ = nullptr;
  bool monochrome_ = false;
  bool started_ = false;
  SCREEN* screen_ = nullptr;
  bool utf8_ = true;
  RenderMode mode_ = RenderMode::Monochrome;
  std::vector<CursesAttr> attrMap_;
  std::vector<Cell> shown_;
  CursorState shownCursor_{};
  bool fullRepaint_ = true;
  int ctrlLeft_ = -1, ctrlRight_ = -1, ctrlEnd_ = -1;
  int cursorShape_ = -1;  // as curs_set last set it; -1 not yet
  static constexpr int kPollsPerClockRead = 16;
  int pollsSkipped_ = 0;
  std::chrono::steady_clock::time_point lastPoll_{}, lastPresent_{};
};

// Install handlers: SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2 and SIGALRM
// request an orderly end (the console throws ProgramEnd at its next poll or
// wait); SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT, SIGTRAP, SIGSYS
// and SIGXCPU restore the terminal before the process dies.
void installSignalHandlers();
// A write to a pipe whose reader has gone fails (EPIPE) instead of ending
// the program, which then closes its report and says so (batch mode).
void ignoreBrokenPipes();
// Opens /dev/null on each standard descriptor (input, output, error) that
// is closed, so that no file the program opens takes its number and
// receives what is meant for the terminal.
void holdStandardDescriptors();
// The end signal (SIGINT, SIGTERM, SIGHUP) received and not yet taken by a
// console, 0 when none: batch mode, which runs without a console on the
// terminal, stops at it.
int pendingEndSignal();

}  // namespace platform
