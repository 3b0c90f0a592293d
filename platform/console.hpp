#pragma once
// The keyboard, the bell and the presenter, as the program sees them. A key is
// the system's key text: one character (Enter 13, Backspace 8, Tab 9, Esc 27,
// printable characters in code page 437) or two characters, character 0
// followed by the PC scan code (arrows, Home, End, PgUp, PgDn, Ins, Del,
// Shift-Tab 15, F1-F10 59-68, Ctrl-Left 115, Ctrl-Right 116, Ctrl-End 117).
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

using Key = std::string;

// Thrown when the program ends: unwinds to main, which restores the terminal
// and exits with `status`. `message` is printed after the terminal is restored.
struct ProgramEnd {
  int status = 0;
  std::string message;
};

// Thrown by a scripted console when the program waits for a key and the
// script has run out: the scenario ends there.
struct ScriptExhausted {};

// A failure of a file or device that no operation handles; reaches the
// failure handler of the main menu.
struct IoFailure : std::runtime_error {
  int code;
  IoFailure(int c, const std::string& what) : std::runtime_error(what), code(c) {}
};

class Console {
 public:
  virtual ~Console() = default;
  // The next waiting key, or nothing; never blocks. The real console polls
  // the terminal at most every few milliseconds and presents the display at
  // most about 30 times a second from here.
  virtual std::optional<Key> poll() = 0;
  // Present the display, then wait for a key.
  virtual Key wait() = 0;
  // Throw away every key typed so far and not yet read, from the terminal
  // itself (a burst of keys that arrived in one read is all discarded).
  virtual void discardWaiting() = 0;
  virtual void bell() = 0;
  // Present the display now (changed cells only).
  virtual void present() = 0;
  // Hand the terminal to a child process that draws into the same display
  // memory, and take it back afterwards (repainting from display memory).
  virtual void releaseForChild() = 0;
  virtual void reclaimAfterChild() = 0;
};

// A console for tests: keys come from a script, nothing is presented.
// poll() hands out only keys marked as typed ahead ("!Esc"); wait() hands out
// the next key of the script whatever it is, and throws ScriptExhausted when
// none is left. Keys marked as typed ahead are the ones already waiting:
// discardWaiting() drops the run of them at the head of the script, as the
// real consoles drop what the terminal holds, and the keys after it stay.
class ScriptedConsole : public Console {
 public:
  explicit ScriptedConsole(const std::string& script = "");
  void push(const std::string& script);
  std::optional<Key> poll() override;
  Key wait() override;
  void discardWaiting() override;
  void bell() override { ++bells; }
  void present() override {}
  void releaseForChild() override {}
  void reclaimAfterChild() override {}
  bool exhausted() const { return next_ >= keys_.size(); }
  int bells = 0;
  int discards = 0;  // calls of discardWaiting()

 private:
  struct Scripted {
    Key key;
    bool typedAhead;
  };
  std::vector<Scripted> keys_;
  size_t next_ = 0;
};

// The compact key notation of scripts, separated by blanks:
//   Enter Esc Tab BS Space ShiftTab Up Down Left Right Home End PgUp PgDn
//   Ins Del CtrlLeft CtrlRight CtrlEnd F1..F10, a single character (x, 1, ?),
//   "text" for each character of the text, and a prefix ! for a key that is
//   waiting while a long operation runs (delivered to its polls).
// Throws std::invalid_argument on an unknown word.
std::vector<std::pair<Key, bool>> parseKeyScript(const std::string& script);

namespace keys {
// The scan codes of the extended keys: the second character of a key text
// whose first is character 0. Unscoped, so that a scan code read from a key
// compares, switches and counts (F1 + n) as the number it is.
enum Scan : int {
  ShiftTab = 15,
  F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65, F8 = 66, F9 = 67, F10 = 68,
  Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79, Down = 80, PgDn = 81,
  Ins = 82, Del = 83,
  CtrlLeft = 115, CtrlRight = 116, CtrlEnd = 117,
};
// The character codes of the one-character keys that are not printable.
enum Char : int { Backspace = 8, Tab = 9, Enter = 13, Esc = 27 };
}  // namespace keys

// The key text of the extended key with scan code `scan`.
inline Key extendedKey(int scan) { return Key{'\0', static_cast<char>(scan)}; }

// True when `key` is the extended key with scan code `scan`.
inline bool isScan(const Key& key, int scan) {
  return key.size() == 2 && key[0] == '\0' && static_cast<unsigned char>(key[1]) == scan;
}
// Scan code of an extended key, else 0.
inline int scanOf(const Key& key) {
  return key.size() == 2 && key[0] == '\0' ? static_cast<unsigned char>(key[1]) : 0;
}
inline bool isEsc(const Key& key) { return key.size() == 1 && key[0] == keys::Esc; }

}  // namespace platform
