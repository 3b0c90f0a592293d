#include "platform/rawkeys.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kReadInterval = std::chrono::milliseconds(5);
constexpr auto kPresentInterval = std::chrono::milliseconds(33);

constexpr unsigned char kLineFeed = 10;  // sent for Enter by terminals in raw mode

// The key of a complete escape sequence, or empty for one with no PC key.
Key sequenceKey(const std::string& seq) {
  const char final = seq.back();
  if (seq.size() == 3 || (seq.size() > 3 && seq[1] == '[')) {
    switch (final) {
      case 'A': return extendedKey(keys::Up);
      case 'B': return extendedKey(keys::Down);
      case 'C': return extendedKey(keys::Right);
      case 'D': return extendedKey(keys::Left);
      case 'H': return extendedKey(keys::Home);
      case 'F': return extendedKey(keys::End);
      case 'Z': return extendedKey(keys::ShiftTab);
      default: break;
    }
  }
  return {};
}

}  // namespace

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
    // A control sequence ends with a byte from '@' to '~' (after the
    // introducer); an incomplete one waits for its remaining bytes.
    size_t end = 2;
    while (end < buffer_.size() && !(buffer_[end] >= '@' && buffer_[end] <= '~')) ++end;
    if (end >= buffer_.size()) {
      if (now - lastInput_ < escDelay) return std::nullopt;
      buffer_.clear();
      return Key(1, '\x1b');
    }
    std::string seq = buffer_.substr(0, end + 1);
    buffer_.erase(0, end + 1);
    Key k = sequenceKey(seq);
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
