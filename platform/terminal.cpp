#include "platform/terminal.hpp"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/cp437.hpp"
#include "platform/rawkeys.hpp"

// ncurses' macros stay inside this file.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>
#undef lines
#undef columns
#undef bell

namespace platform {
namespace {

// Bytes a terminal sends besides the keys' own codes: line feed for Enter,
// DEL for Backspace, and Ctrl-C, which raw mode delivers as a byte.
constexpr wint_t kLineFeed = 10, kDelete = 127, kCtrlC = 3;

volatile sig_atomic_t pendingSignal = 0;
struct termios savedTermios;
bool haveSavedTermios = false;

void onEndSignal(int sig) { pendingSignal = sig; }

// The terminal's keypad-off sequence, taken when the screen starts, for the
// crash handler (which may not call into the terminal library).
char keypadOff[64] = "";
size_t keypadOffLength = 0;

void onCrashSignal(int sig) {
  if (haveSavedTermios) tcsetattr(STDIN_FILENO, TCSANOW, &savedTermios);
  ssize_t ignored = write(STDOUT_FILENO, keypadOff, keypadOffLength);
  static const char reset[] = "\033[0m\033[?25h\033[?1049l\r\n";
  ignored = write(STDOUT_FILENO, reset, sizeof reset - 1);
  (void)ignored;
  signal(sig, SIG_DFL);
  raise(sig);
}

// Line drawing and block characters in the terminal's own line set, for
// terminals whose locale is not UTF-8.
chtype fallbackGlyph(uint8_t ch) {
  switch (ch) {
    case 0xB3: case 0xBA: return ACS_VLINE;
    case 0xC4: case 0xCD: return ACS_HLINE;
    case 0xDA: case 0xC9: case 0xD5: case 0xD6: return ACS_ULCORNER;
    case 0xBF: case 0xBB: case 0xB8: case 0xB7: return ACS_URCORNER;
    case 0xC0: case 0xC8: case 0xD4: case 0xD3: return ACS_LLCORNER;
    case 0xD9: case 0xBC: case 0xBE: case 0xBD: return ACS_LRCORNER;
    case 0xC3: case 0xCC: case 0xC6: case 0xC7: return ACS_LTEE;
    case 0xB4: case 0xB9: case 0xB5: case 0xB6: return ACS_RTEE;
    case 0xC2: case 0xCB: case 0xD1: case 0xD2: return ACS_TTEE;
    case 0xC1: case 0xCA: case 0xCF: case 0xD0: return ACS_BTEE;
    case 0xC5: case 0xCE: case 0xD7: case 0xD8: return ACS_PLUS;
    case 0xB0: case 0xB1: case 0xB2: return ACS_CKBOARD;
    case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF: case 0xFE: return ACS_BLOCK;
    case 0x18: return ACS_UARROW;
    case 0x19: return ACS_DARROW;
    case 0x1A: return ACS_RARROW;
    case 0x1B: return ACS_LARROW;
    default: return (ch >= 0x20 && ch < 0x7F) ? ch : (ch == 0 ? ' ' : '?');
  }
}

}  // namespace

int pcToCurses(int c) { return ((c & 1) << 2) | (c & 2) | ((c & 4) >> 2) | (c & 8); }

std::vector<CursesAttr> buildAttrMap(RenderMode mode) {
  std::vector<CursesAttr> map(256);
  for (int a = 0; a < 256; ++a) {
    int fg = a & 15, bg = (a >> 4) & 7;
    CursesAttr& out = map[a];
    if (a & 0x80) out.attrs |= A_BLINK;
    switch (mode) {
      case RenderMode::Colour16:
        out.pair = static_cast<short>(1 + bg * 16 + fg);
        break;
      case RenderMode::Colour8: {
        int idx = bg * 8 + (fg & 7);
        // Pair 0 is fixed to the terminal's default, light grey on black.
        out.pair = static_cast<short>(idx == 7 ? 0 : (idx == 0 ? 7 : idx));
        if (fg & 8) out.attrs |= A_BOLD;
        break;
      }
      case RenderMode::Monochrome:
        if ((fg & 7) == 0 && bg == 0) {
          out.attrs |= A_INVIS;
        } else if (bg == 7) {
          out.attrs |= A_REVERSE;
        } else if ((fg & 7) == 1) {
          out.attrs |= A_UNDERLINE;
        }
        if (fg & 8) out.attrs |= A_BOLD;
        break;
    }
  }
  return map;
}

std::string unknownTerminalMessage(const std::string& type) {
  if (type.empty()) return "twinx: the terminal type is not set (TERM is empty); set TERM to the terminal's type.";
  return "twinx: unknown terminal type \"" + type + "\" (not in the terminal database); set TERM to a known type.";
}

TerminalInfo probeTerminal() {
  TerminalInfo info;
  info.isTerminal = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
  if (const char* term = getenv("TERM")) info.type = term;
  if (!info.isTerminal) return info;
  struct winsize ws {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0) {
    info.lines = ws.ws_row;
    info.columns = ws.ws_col;
  }
  int err = 0;
  if (!info.type.empty() && setupterm(nullptr, STDOUT_FILENO, &err) == OK) {
    info.knownType = true;
    info.colours = tigetnum(const_cast<char*>("colors")) >= 8;
    if (info.lines == 0) info.lines = tigetnum(const_cast<char*>("lines"));
    if (info.columns == 0) info.columns = tigetnum(const_cast<char*>("cols"));
  }
  return info;
}

void installSignalHandlers() {
  if (tcgetattr(STDIN_FILENO, &savedTermios) == 0) haveSavedTermios = true;
  struct sigaction sa {};
  sa.sa_handler = onEndSignal;
  sigemptyset(&sa.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM}) sigaction(s, &sa, nullptr);
  // A write past the file size limit fails with EFBIG and reaches the
  // failure handler instead of killing the program.
  signal(SIGXFSZ, SIG_IGN);
  sa.sa_handler = onCrashSignal;
  for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT, SIGTRAP, SIGSYS, SIGXCPU})
    sigaction(s, &sa, nullptr);
}

int pendingEndSignal() { return pendingSignal; }

void ignoreBrokenPipes() { signal(SIGPIPE, SIG_IGN); }

void holdStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
}

TerminalConsole::~TerminalConsole() { shutdown(); }

void TerminalConsole::start() {
  setlocale(LC_ALL, "");
  unsetenv("LINES");
  unsetenv("COLUMNS");
  const char* codeset = nl_langinfo(CODESET);
  utf8_ = codeset && (strcmp(codeset, "UTF-8") == 0 || strcmp(codeset, "utf8") == 0);
  // Without a terminal description nothing can be drawn or read: every
  // later call would fail and the key loop would spin.
  const char* term = getenv("TERM");
  screen_ = (term && *term) ? newterm(nullptr, stdout, stdin) : nullptr;
  if (!screen_) throw ProgramEnd{1, unknownTerminalMessage(term ? term : "")};
  // A terminal that cannot place the cursor (a dumb or a printing one)
  // would show one line of the screen and nothing else.
  const char* address = tigetstr(const_cast<char*>("cup"));
  if (!address || address == reinterpret_cast<char*>(-1) || tigetflag(const_cast<char*>("hc")) > 0) {
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
    throw ProgramEnd{1, "twinx: the terminal type \"" + std::string(term) +
                            "\" cannot place the cursor; a full-screen terminal is needed."};
  }
  if (const char* off = tigetstr(const_cast<char*>("rmkx")); off && off != reinterpret_cast<char*>(-1)) {
    keypadOffLength = std::min(std::strlen(off), sizeof keypadOff - 1);
    std::memcpy(keypadOff, off, keypadOffLength);
  }
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  set_escdelay(25);
  intrflush(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  initColours();
  auto lookup = [](const char* name) {
    const char* seq = tigetstr(const_cast<char*>(name));
    return (seq && seq != reinterpret_cast<char*>(-1)) ? key_defined(seq) : -1;
  };
  ctrlLeft_ = lookup("kLFT5");
  ctrlRight_ = lookup("kRIT5");
  ctrlEnd_ = lookup("kEND5");
  started_ = true;
  fullRepaint_ = true;
  cursorShape_ = -1;
  present();
}

void TerminalConsole::initColours() {
  mode_ = RenderMode::Monochrome;
  if (!monochrome_ && has_colors()) {
    start_color();
    if (COLORS >= 16 && COLOR_PAIRS > 128) {
      mode_ = RenderMode::Colour16;
      for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < 16; ++fg)
          init_pair(static_cast<short>(1 + bg * 16 + fg), static_cast<short>(pcToCurses(fg)),
                    static_cast<short>(pcToCurses(bg)));
    } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
      mode_ = RenderMode::Colour8;
      for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < 8; ++fg) {
          int idx = bg * 8 + fg;
          short pair = static_cast<short>(idx == 7 ? 0 : (idx == 0 ? 7 : idx));
          if (pair != 0)
            init_pair(pair, static_cast<short>(pcToCurses(fg)), static_cast<short>(pcToCurses(bg)));
        }
    }
  }
  attrMap_ = buildAttrMap(mode_);
}

void TerminalConsole::shutdown() {
  if (!started_) return;
  // The display as the program left it (Quit's cleared screen) reaches the
  // terminal first: a terminal without an alternate screen keeps showing it.
  if (display_) present();
  started_ = false;
  curs_set(1);
  endwin();
  delscreen(screen_);
  screen_ = nullptr;
}

void TerminalConsole::checkSignals() {
  if (pendingSignal) {
    int sig = pendingSignal;
    pendingSignal = 0;
    // An interrupt, a stop request and a hang-up end the program alike, as
    // in batch mode; any other signal gives the shell's 128 + its number.
    const bool stopRequest = sig == SIGINT || sig == SIGTERM || sig == SIGHUP;
    throw ProgramEnd{stopRequest ? 128 + SIGINT : 128 + sig, ""};
  }
}

namespace {

// Whether the terminal, in its locale, shows `ch` in `width` cells: a
// character it cannot show, or would show wider or narrower than display
// memory placed it, is replaced, so that no byte the locale does not know
// reaches the terminal and every column stays where it is.
bool showable(char32_t ch, int width) {
  char bytes[MB_LEN_MAX];
  mbstate_t state{};
  if (wcrtomb(bytes, static_cast<wchar_t>(ch), &state) == static_cast<size_t>(-1)) return false;
  return wcwidth(static_cast<wchar_t>(ch)) == width;
}

}  // namespace

void TerminalConsole::presentCells(bool all) {
  int lines = display_->lines();
  size_t count = static_cast<size_t>(lines) * kColumns;
  if (shown_.size() != count) {
    shown_.assign(count, Cell{0, 0});
    all = true;
  }
  const Cell* cells = display_->cells();
  for (int r = 0; r < lines && r < LINES; ++r) {
    const size_t rowStart = static_cast<size_t>(r) * kColumns;
    // A row that holds characters outside code page 437 (now or on the
    // terminal) is drawn whole when any of its cells changed: a
    // double-width character and the cell after it belong together.
    bool rowChanged = false, rowWide = false;
    for (int c = 0; c < kColumns; ++c) {
      rowChanged |= !(cells[rowStart + c] == shown_[rowStart + c]);
      rowWide |= cells[rowStart + c].uc != 0 || shown_[rowStart + c].uc != 0;
    }
    if (!all && !rowChanged) continue;
    bool wideDrawn = false;  // the cell before was drawn as a double-width character
    for (int c = 0; c < kColumns && c < COLS; ++c) {
      size_t i = rowStart + c;
      if (!all && !rowWide && cells[i] == shown_[i]) continue;
      const Cell cell = cells[i];
      shown_[i] = cell;
      const CursesAttr& a = attrMap_[cell.attr];
      const bool drewWide = wideDrawn;
      wideDrawn = false;
      if (cell.uc == kWideTail && drewWide) continue;  // covered by its character
      if (cell.uc != 0 && cell.uc != kWideTail) {
        const bool wide = c + 1 < kColumns && cells[i + 1].uc == kWideTail;
        if (!wide && cellWidth(cell.uc) == 2) {
          // A double-width character whose second cell something else took
          // (a box's left edge) is a blank, as one cut at a box's right edge is.
          mvaddch(r, c, ' ' | a.attrs | COLOR_PAIR(a.pair));
          continue;
        }
        wchar_t wch[3] = {static_cast<wchar_t>(cell.uc), 0, 0};
        if (!showable(cell.uc, wide ? 2 : 1)) {
          wch[0] = showable(kReplacement, 1) ? static_cast<wchar_t>(kReplacement) : L'?';
        } else {
          if (cell.mark && showable(cell.mark, 0)) wch[1] = static_cast<wchar_t>(cell.mark);
          wideDrawn = wide;
        }
        if (wide && !wideDrawn) {
          // The replacement takes one cell; the second is a blank.
          shown_[i + 1] = cells[i + 1];
        }
        cchar_t cc;
        setcchar(&cc, wch, a.attrs, a.pair, nullptr);
        mvadd_wch(r, c, &cc);
        if (wide && !wideDrawn && c + 1 < COLS) mvaddch(r, c + 1, ' ' | a.attrs | COLOR_PAIR(a.pair));
        if (wide && !wideDrawn) ++c;
        continue;
      }
      const uint8_t ch = cell.uc == kWideTail ? ' ' : cell.ch;
      if (utf8_) {
        wchar_t wch[2] = {static_cast<wchar_t>(cp437ToUnicode(ch)), 0};
        cchar_t cc;
        setcchar(&cc, wch, a.attrs, a.pair, nullptr);
        mvadd_wch(r, c, &cc);
      } else if (const char32_t u = cp437ToUnicode(ch); u >= 0x80 && showable(u, 1)) {
        // A character of code page 437 the locale has too ("é" in Latin-1).
        wchar_t wch[2] = {static_cast<wchar_t>(u), 0};
        cchar_t cc;
        setcchar(&cc, wch, a.attrs, a.pair, nullptr);
        mvadd_wch(r, c, &cc);
      } else {
        mvaddch(r, c, fallbackGlyph(ch) | a.attrs | COLOR_PAIR(a.pair));
      }
    }
  }
}

void TerminalConsole::present() {
  if (!started_) return;
  if (fullRepaint_) clearok(curscr, TRUE);
  presentCells(fullRepaint_);
  fullRepaint_ = false;
  const CursorState& cur = display_->cursor();
  const int shape = cur.visible ? (cur.insertShape ? 1 : 2) : 0;
  if (cur.visible) move(cur.row - 1, cur.col - 1);
  if (shape != cursorShape_) {
    // Some terminals' "very visible" sequence (screen's, tmux's) does not
    // undo a hidden cursor: the normal one is shown first.
    if (shape == 2 && cursorShape_ <= 0) curs_set(1);
    curs_set(shape);
    cursorShape_ = shape;
  }
  refresh();
  lastPresent_ = std::chrono::steady_clock::now();
}

std::optional<Key> TerminalConsole::readKey() {
  // Bytes one at a time (with the keys the terminal description lists
  // already made into key codes): the characters of the locale are put
  // together here, so that a byte which starts none loses no key after it.
  const int ch = getch();
  if (ch == ERR) return std::nullopt;
  if (ch >= KEY_MIN) {
    switch (ch) {
      case KEY_UP: return extendedKey(keys::Up);
      case KEY_DOWN: return extendedKey(keys::Down);
      case KEY_LEFT: return extendedKey(keys::Left);
      case KEY_RIGHT: return extendedKey(keys::Right);
      case KEY_HOME: case KEY_FIND: return extendedKey(keys::Home);
      case KEY_END: case KEY_SELECT: return extendedKey(keys::End);
      case KEY_PPAGE: return extendedKey(keys::PgUp);
      case KEY_NPAGE: return extendedKey(keys::PgDn);
      case KEY_IC: return extendedKey(keys::Ins);
      case KEY_DC: return extendedKey(keys::Del);
      case KEY_BTAB: return extendedKey(keys::ShiftTab);
      case KEY_ENTER: return Key("\r");
      case KEY_BACKSPACE: return Key("\b");
      case KEY_RESIZE:
        fullRepaint_ = true;
        present();
        return std::nullopt;
      default:
        if (ch >= KEY_F(1) && ch <= KEY_F(10)) return extendedKey(keys::F1 + (ch - KEY_F(1)));
        if (ch == ctrlLeft_) return extendedKey(keys::CtrlLeft);
        if (ch == ctrlRight_) return extendedKey(keys::CtrlRight);
        if (ch == ctrlEnd_) return extendedKey(keys::CtrlEnd);
        return boundKey(ch);
    }
  }
  if (ch == keys::Esc) return readEscape();
  if (ch == kLineFeed || ch == keys::Enter) return Key("\r");
  if (ch == kDelete || ch == keys::Backspace) return Key("\b");
  if (ch == kCtrlC) throw ProgramEnd{130, ""};  // Ctrl-C in raw mode: end in order
  if (ch < 0x80) return Key(1, static_cast<char>(ch));
  return readCharacter(ch);
}

// A key code the terminal description defines beyond the standard keys
// (an extended capability such as linux's kcbt2 for Esc [ Z): its bytes
// read as the escape sequence they are; none for a sequence with no PC
// equivalent.
std::optional<Key> TerminalConsole::boundKey(int code) {
  char* bound = keybound(code, 0);
  if (bound == nullptr) return std::nullopt;
  const std::string seq(bound);
  std::free(bound);
  if (seq.size() < 2 || seq[0] != '\x1b' || escapeLength(seq) != seq.size()) return std::nullopt;
  Key key = escapeKey(seq);
  if (key.empty()) return std::nullopt;
  return key;
}

// Esc alone, or the start of a sequence the terminal description does not
// list or of an Alt key: ncurses gives the bytes after the Esc back one by
// one. They are taken here as one key, which is ignored when it has no PC
// equivalent, so that none of them reaches the program as a typed key.
std::optional<Key> TerminalConsole::readEscape() {
  const int delay = wgetdelay(stdscr);
  // ncurses has waited its Esc delay already: what came with the Esc is
  // waiting now, and nothing waiting means Esc alone.
  timeout(0);
  std::string seq(1, '\x1b');
  int next = getch();
  if (next == keys::Esc || next >= KEY_MIN) {
    ungetch(next);  // Esc and then Esc or a key the description lists: Esc alone
  } else if (next != ERR) {
    seq += static_cast<char>(next);
    // The rest of a control sequence: its bytes follow each other closely.
    timeout(get_escdelay());
    while (escapeLength(seq) == 0) {
      next = getch();
      if (next == ERR) break;
      if (next >= KEY_MIN) {
        ungetch(next);
        break;
      }
      seq += static_cast<char>(next);
    }
    // A byte that cannot belong to the sequence is a key of its own.
    if (const size_t length = escapeLength(seq); length != 0 && length < seq.size()) {
      ungetch(static_cast<unsigned char>(seq.back()));
      seq.pop_back();
    }
  }
  timeout(delay);
  Key key = escapeKey(seq);
  if (key.empty()) return std::nullopt;
  return key;
}

// A typed byte of 80 hex or more starts a character of the locale's
// character set (in UTF-8 the bytes after it complete it). A byte that
// starts none, as any such byte in the C locale, is refused with the buzz;
// the bytes after it are keys of their own. So is a character code page 437
// does not have: typed as "?" it would be a wildcard in a file name.
std::optional<Key> TerminalConsole::readCharacter(int first) {
  const int delay = wgetdelay(stdscr);
  timeout(get_escdelay());
  std::string bytes(1, static_cast<char>(first));
  std::optional<Key> key;
  for (;;) {
    mbstate_t state{};
    wchar_t wc = 0;
    const size_t n = mbrtowc(&wc, bytes.data(), bytes.size(), &state);
    if (n == static_cast<size_t>(-2)) {
      const int next = getch();
      if (next != ERR && next < KEY_MIN) {
        bytes += static_cast<char>(next);
        continue;
      }
      if (next != ERR) ungetch(next);
    } else if (n == static_cast<size_t>(-1)) {
      // The last byte may start the next character.
      if (bytes.size() > 1) ungetch(static_cast<unsigned char>(bytes.back()));
    } else if (const uint8_t byte = unicodeToCp437(static_cast<char32_t>(wc)); byte != '?' || wc == L'?') {
      key = Key(1, static_cast<char>(byte));
    }
    break;
  }
  timeout(delay);
  if (!key) beep();
  return key;
}

std::optional<Key> TerminalConsole::poll() {
  checkSignals();
  // Long loops poll once per record: the clock is read only every few calls.
  if (++pollsSkipped_ < kPollsPerClockRead) return std::nullopt;
  pollsSkipped_ = 0;
  auto now = std::chrono::steady_clock::now();
  if (now - lastPoll_ < std::chrono::milliseconds(3)) return std::nullopt;
  lastPoll_ = now;
  if (now - lastPresent_ >= std::chrono::milliseconds(33)) present();
  nodelay(stdscr, TRUE);
  return readKey();
}

Key TerminalConsole::wait() {
  present();
  timeout(100);
  for (;;) {
    checkSignals();
    if (auto key = readKey()) return *key;
    const CursorState& cur = display_->cursor();
    if (cur.visible) move(cur.row - 1, cur.col - 1);
  }
}

// Keys typed ahead are still in the terminal's input queue (ncurses reads
// them one byte at a time) or in ncurses' own buffer: flushinp() empties both.
void TerminalConsole::discardWaiting() {
  checkSignals();
  if (started_) flushinp();
}

void TerminalConsole::bell() { beep(); }

void TerminalConsole::releaseForChild() {
  present();
  def_prog_mode();
  reset_shell_mode();
}

void TerminalConsole::reclaimAfterChild() {
  reset_prog_mode();
  flushinp();
  fullRepaint_ = true;
  present();
}

}  // namespace platform
