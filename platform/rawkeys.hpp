#pragma once
// A console on a terminal that another program also draws on: keys are read
// raw and without waiting from standard input, the display is presented
// through a CellWriter (changed cells only). Used by the child sorter, which
// must not take the terminal over.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include <termios.h>

#include "platform/cellwriter.hpp"
#include "platform/console.hpp"
#include "platform/display.hpp"

namespace platform {

// Escape sequences as terminals send them for keys; `bytes` starts with Esc.
// The length of the key at its start: Esc and one other byte (an Alt key),
// or a control sequence (Esc [ or Esc O, parameter bytes, a final byte from
// '@' to '~'; the Linux console's F1-F5 are Esc [ [ and a letter) cut
// before any byte that cannot belong to it. 0 while more bytes are needed.
size_t escapeLength(std::string_view bytes);
// The key of a whole escape sequence: Esc for Esc alone, the PC key of an
// Alt letter or digit, of a cursor or editing key, Shift-Tab, F1-F10,
// Ctrl-Left, Ctrl-Right or Ctrl-End; empty for a sequence with no PC key.
Key escapeKey(std::string_view seq);

// Turns terminal input bytes into key texts: one character, or character
// 0 and the PC scan code for arrows, Shift-Tab and the like. A lone Esc is
// told from the start of a sequence by a short quiet time.
class KeyDecoder {
 public:
  void feed(const std::string& bytes, std::chrono::steady_clock::time_point now);
  // The next whole key; a lone Esc only once `escDelay` has passed quietly.
  std::optional<Key> next(std::chrono::steady_clock::time_point now);
  void clear() { buffer_.clear(); }
  bool pending() const { return !buffer_.empty(); }
  static constexpr std::chrono::milliseconds escDelay{30};

 private:
  std::string buffer_;
  std::chrono::steady_clock::time_point lastInput_{};
};

class RawConsole : public Console {
 public:
  explicit RawConsole(int inFd = 0, int outFd = 1);
  ~RawConsole() override;
  RawConsole(const RawConsole&) = delete;
  RawConsole& operator=(const RawConsole&) = delete;

  // The display memory presented from now on.
  void setDisplay(Display& display) { display_ = &display; }
  // The terminal already shows the display as it stands (shared memory).
  void baseline() {
    if (display_) writer_.baseline(*display_);
  }
  std::optional<Key> poll() override;
  Key wait() override;
  void discardWaiting() override;
  void bell() override;
  void present() override;
  void releaseForChild() override {}
  void reclaimAfterChild() override {}

 private:
  // Read what the terminal holds, waiting up to `timeoutMs` (-1: until
  // input comes); true when bytes were read.
  bool readAvailable(int timeoutMs);
  Display* display_ = nullptr;
  int in_;
  int out_;
  CellWriter writer_;
  KeyDecoder decoder_;
  bool raw_ = false;
  bool endOfInput_ = false;
  termios saved_{};
  std::chrono::steady_clock::time_point lastRead_{};
  std::chrono::steady_clock::time_point lastPresent_{};
};

}  // namespace platform
