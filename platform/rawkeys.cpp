#include "platform/rawkeys.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <vector>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kReadInterval = std::chrono::milliseconds(5);
constexpr auto kPresentInterval = std::chrono::milliseconds(33);

constexpr unsigned char kLineFeed = 10;  // sent for Enter by terminals in raw mode

// The PC scan code of Alt and a letter or digit, 0 for any other character.
int altScan(char c) {
  static constexpr std::string_view rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM", "1234567890"};
  static constexpr int firstScan[] = {0x10, 0x1E, 0x2C, 0x78};
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (size_t r = 0; r < std::size(rows); ++r)
    if (size_t at = rows[r].find(c); at != std::string_view::npos) return firstScan[r] + static_cast<int>(at);
  return 0;
}

bool finalByte(char c) { return c >= '@' && c <= '~'; }

}  // namespace

size_t escapeLength(std::string_view bytes) {
  if (bytes.size() < 2) return 0;
  if (bytes[1] != '[' && bytes[1] != 'O') return 2;
  if (bytes[1] == '[' && bytes.size() > 2 && bytes[2] == '[') return bytes.size() > 3 ? 4 : 0;
  for (size_t i = 2; i < bytes.size(); ++i) {
    if (finalByte(bytes[i])) return i + 1;
    if (bytes[i] < ' ' || bytes[i] > '?') return i;  // not a parameter byte: the sequence is cut
  }
  return 0;
}

Key escapeKey(std::string_view seq) {
  if (seq.size() == 1) return Key(1, '\x1b');
  if (seq.size() == 2) {
    const int scan = altScan(seq[1]);
    return scan ? extendedKey(scan) : Key();
  }
  if (seq[1] == '[' && seq[2] == '[') {
    const char f = seq.size() == 4 ? seq[3] : 0;
    return f >= 'A' && f <= 'E' ? extendedKey(keys::F1 + (f - 'A')) : Key();
  }
  const char final = seq.back();
  if (!finalByte(final)) return {};
  // Numbers separated by ';': the key's number and, last, the modifiers
  // plus one (5 for Ctrl); an application-mode (Esc O) sequence may carry
  // the modifiers alone.
  std::vector<int> numbers;
  for (size_t i = 2; i + 1 < seq.size(); ++i) {
    const char c = seq[i];
    if (c == ';') {
      if (numbers.empty()) numbers.push_back(0);
      numbers.push_back(0);
    } else if (c >= '0' && c <= '9') {
      if (numbers.empty()) numbers.push_back(0);
      numbers.back() = std::min(numbers.back() * 10 + (c - '0'), 1000);
    } else {
      return {};  // a private or intermediate byte: not a key of the PC keyboard
    }
  }
  const bool ss3 = seq[1] == 'O';
  int number = 1, modifiers = 1;
  if (numbers.size() == 2) {
    number = numbers[0];
    modifiers = numbers[1];
  } else if (numbers.size() == 1) {
    (ss3 ? modifiers : number) = numbers[0];
  } else if (numbers.size() > 2) {
    return {};
  }
  const bool plain = modifiers <= 1, ctrl = modifiers == 5;
  if (final == '~' || final == '^') {
    // The editing keypad by number; '^' is the Ctrl form some terminals send.
    const bool withCtrl = ctrl || (final == '^' && plain);
    const bool alone = final == '~' && plain;
    switch (number) {
      case 1: case 7: return alone ? extendedKey(keys::Home) : Key();
      case 4: case 8: return alone ? extendedKey(keys::End) : withCtrl ? extendedKey(keys::CtrlEnd) : Key();
      case 2: return alone ? extendedKey(keys::Ins) : Key();
      case 3: return alone ? extendedKey(keys::Del) : Key();
      case 5: return alone ? extendedKey(keys::PgUp) : Key();
      case 6: return alone ? extendedKey(keys::PgDn) : Key();
      default: break;
    }
    // F1-F10 as 11-15 and 17-21 (16 is left out), the function keys alone.
    if (alone && number >= 11 && number <= 21 && number != 16)
      return extendedKey(keys::F1 + number - (number < 16 ? 11 : 12));
    return {};
  }
  if (number != 1) return {};
  switch (final) {
    case 'A': return plain ? extendedKey(keys::Up) : Key();
    case 'B': return plain ? extendedKey(keys::Down) : Key();
    case 'C': return plain ? extendedKey(keys::Right) : ctrl ? extendedKey(keys::CtrlRight) : Key();
    case 'D': return plain ? extendedKey(keys::Left) : ctrl ? extendedKey(keys::CtrlLeft) : Key();
    case 'H': return plain ? extendedKey(keys::Home) : Key();
    case 'F': return plain ? extendedKey(keys::End) : ctrl ? extendedKey(keys::CtrlEnd) : Key();
    case 'Z': return plain && !ss3 ? extendedKey(keys::ShiftTab) : Key();
    default: break;
  }
  if (!ss3 || !plain) return {};
  if (final >= 'P' && final <= 'S') return extendedKey(keys::F1 + (final - 'P'));
  if (final == 'c') return extendedKey(keys::CtrlRight);  // Ctrl and the arrows, the old way
  if (final == 'd') return extendedKey(keys::CtrlLeft);
  return {};
}

void KeyDecoder::feed(const std::string& bytes, Clock::time_point now) {
  if (bytes.empty()) return;
  buffer_ += bytes;
  lastInput_ = now;
}

std::optional<Key> KeyDecoder::next(Clock::time_point now) {
  while (!buffer_.empty()) {
    const unsigned char first = static_cast<unsigned char>(buffer_[0]);
    if (first != keys::Esc) {
      buffer_.erase(0, 1);
      if (first == kLineFeed) return Key(1, '\r');
      if (first >= 0x80) continue;  // no code page 437 typing is needed here
      return Key(1, static_cast<char>(first));
    }
    if (buffer_.size() == 1) {
      if (now - lastInput_ < escDelay) return std::nullopt;
      buffer_.clear();
      return Key(1, '\x1b');
    }
    const char second = buffer_[1];
    if (second != '[' && second != 'O') {
      // Esc followed by an ordinary key: the Esc stands alone.
      buffer_.erase(0, 1);
      return Key(1, '\x1b');
    }
    // An incomplete control sequence waits for its remaining bytes.
    const size_t length = escapeLength(buffer_);
    if (length == 0) {
      if (now - lastInput_ < escDelay) return std::nullopt;
      buffer_.clear();
      return Key(1, '\x1b');
    }
    Key k = escapeKey(std::string_view(buffer_).substr(0, length));
    buffer_.erase(0, length);
    if (!k.empty()) return k;
  }
  return std::nullopt;
}

RawConsole::RawConsole(int inFd, int outFd) : in_(inFd), out_(outFd), writer_(outFd) {
  if (isatty(in_) && tcgetattr(in_, &saved_) == 0) {
    termios raw = saved_;
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    raw_ = tcsetattr(in_, TCSANOW, &raw) == 0;
  }
}

RawConsole::~RawConsole() {
  if (raw_) tcsetattr(in_, TCSANOW, &saved_);
}

bool RawConsole::readAvailable(int timeoutMs) {
  if (endOfInput_) return false;
  pollfd p{in_, POLLIN, 0};
  int ready = ::poll(&p, 1, timeoutMs);
  lastRead_ = Clock::now();
  if (ready < 0) {
    if (errno != EINTR) endOfInput_ = true;
    return false;
  }
  if (ready == 0) return false;
  // A descriptor that is closed or in error can never give a key: waiting
  // on it again would return at once, for ever.
  if (p.revents & (POLLNVAL | POLLERR)) {
    endOfInput_ = true;
    return false;
  }
  if (!(p.revents & (POLLIN | POLLHUP))) return false;
  char buf[64];
  ssize_t n = ::read(in_, buf, sizeof buf);
  if (n > 0) {
    decoder_.feed(std::string(buf, static_cast<size_t>(n)), Clock::now());
    return true;
  }
  if (n == 0 || (errno != EINTR && errno != EAGAIN)) endOfInput_ = true;
  return false;
}

std::optional<Key> RawConsole::poll() {
  // The sorter looks every few milliseconds: each look may read the
  // terminal, at most every kReadInterval.
  auto now = Clock::now();
  if (now - lastPresent_ >= kPresentInterval) present();
  if (auto k = decoder_.next(now)) return k;
  if (now - lastRead_ < kReadInterval) return std::nullopt;
  readAvailable(0);
  return decoder_.next(Clock::now());
}

Key RawConsole::wait() {
  present();
  for (;;) {
    if (auto k = decoder_.next(Clock::now())) return *k;
    // No terminal to read from any more: a wait ends as Esc would end it.
    if (endOfInput_ && !decoder_.pending()) return Key(1, '\x1b');
    // With a partial sequence waiting, look again once the Esc delay is up.
    readAvailable(decoder_.pending() ? static_cast<int>(KeyDecoder::escDelay.count()) : -1);
  }
}

void RawConsole::discardWaiting() {
  if (raw_) tcflush(in_, TCIFLUSH);
  while (readAvailable(0)) {
  }
  decoder_.clear();
}

void RawConsole::bell() {
  const char bel = '\a';
  (void)!::write(out_, &bel, 1);
}

void RawConsole::present() {
  // Only a terminal is drawn on; output that goes elsewhere would be noise.
  if (display_ && isatty(out_)) writer_.present(*display_);
  lastPresent_ = Clock::now();
}

}  // namespace platform
