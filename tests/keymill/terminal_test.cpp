// keymill's own terminal pieces: key decoding and changed-cell output.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "platform/cellwriter.hpp"
#include "platform/rawkeys.hpp"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

Key scanKey(int code) { return std::string(1, '\0') + static_cast<char>(code); }

TEST(KeyDecoder, BytesBecomeKeyTexts) {
  const struct {
    const char* name;
    std::string bytes;
    std::vector<Key> keys;  // after the Esc delay has passed
  } cases[] = {
      {"letters and Enter", "yN\r\n", {"y", "N", "\r", "\r"}},
      {"Tab and Space", "\t ", {"\t", " "}},
      {"lone Esc", "\x1b", {"\x1b"}},
      {"arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {scanKey(keys::Up), scanKey(keys::Down),
                                              scanKey(keys::Right), scanKey(keys::Left)}},
      {"application arrows", "\x1bOC\x1bOD", {scanKey(keys::Right), scanKey(keys::Left)}},
      {"Shift-Tab", "\x1b[Z", {scanKey(keys::ShiftTab)}},
      {"editing keys by number, Ctrl-Left", "\x1b[1~\x1b[4~\x1b[1;5D",
       {scanKey(keys::Home), scanKey(keys::End), scanKey(keys::CtrlLeft)}},
      {"function keys by number", "\x1b[15~\x1b[21~", {scanKey(keys::F5), scanKey(keys::F10)}},
      {"unknown sequence skipped", "\x1b[24~n", {"n"}},
      {"Esc then a letter", "\x1by", {"\x1b", "y"}},
      {"two Escs", "\x1b\x1b", {"\x1b", "\x1b"}},
      {"non-ASCII dropped", "\xc3\xa9x", {"x"}},
  };
  for (const auto& c : cases) {
    KeyDecoder d;
    auto then = Clock::now();
    d.feed(c.bytes, then);
    std::vector<Key> got;
    auto later = then + KeyDecoder::escDelay + std::chrono::milliseconds(1);
    while (auto k = d.next(later)) got.push_back(*k);
    EXPECT_EQ(got, c.keys) << c.name;
  }
}

TEST(KeyDecoder, EscWaitsForTheRestOfASequence) {
  KeyDecoder d;
  auto now = Clock::now();
  d.feed("\x1b", now);
  EXPECT_FALSE(d.next(now).has_value());  // could be the start of an arrow
  d.feed("[", now);
  EXPECT_FALSE(d.next(now).has_value());
  d.feed("A", now);
  EXPECT_EQ(d.next(now), scanKey(keys::Up));
}

TEST(CellWriter, WritesOnlyTheCellsThatChanged) {
  Display display(25);
  std::vector<Cell> shown(display.cells(), display.cells() + 25 * kColumns);
  EXPECT_EQ(CellWriter::changes(shown, display), "");
  display.put(3, 10, 'A', 0x1F);
  display.put(3, 11, 0xC4, 0x1F);
  display.put(5, 1, 'B', 0x8E);
  EXPECT_EQ(CellWriter::changes(shown, display),
            "\x1b[3;10H" + attributeSequence(0x1F) + "A\xe2\x94\x80" + "\x1b[5;1H" +
                attributeSequence(0x8E) + "B");
  EXPECT_EQ(CellWriter::changes(shown, display), "");
}

TEST(CellWriter, PcColoursInTheTerminalOrder) {
  EXPECT_EQ(attributeSequence(0x07), "\x1b[0;37;40m");
  EXPECT_EQ(attributeSequence(0x1E), "\x1b[0;93;44m");  // yellow on blue
  EXPECT_EQ(attributeSequence(0x5F), "\x1b[0;97;45m");
  EXPECT_EQ(attributeSequence(0xC4), "\x1b[0;31;41;5m");  // blinking red on red
  EXPECT_EQ(attributeSequence(0x08), "\x1b[0;90;40m");
}

// Input that can never give a key ends a wait as Esc does, at once, instead
// of polling a dead descriptor for ever: a closed descriptor, an end of file.
TEST(RawConsole, InputThatCannotGiveAKeyEndsAWaitAsEsc) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ::close(fds[1]);  // end of file on the read side
  int closedFd = ::dup(fds[0]);
  ::close(closedFd);
  int devnull = ::open("/dev/null", O_WRONLY);
  for (int in : {fds[0], closedFd}) {
    RawConsole console(in, devnull);
    EXPECT_EQ(console.wait(), "\x1b") << in;
    EXPECT_EQ(console.wait(), "\x1b") << in;
  }
  ::close(fds[0]);
  ::close(devnull);
}

// Keys typed ahead are all thrown away, however many came in one read;
// keys typed afterwards are read.
TEST(RawConsole, DiscardThrowsAwayEveryWaitingKey) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  int devnull = ::open("/dev/null", O_WRONLY);
  RawConsole console(fds[0], devnull);
  const std::string burst = "1\x1b[B\r" + std::string(200, 'x');
  ASSERT_EQ(::write(fds[1], burst.data(), burst.size()), static_cast<ssize_t>(burst.size()));
  console.discardWaiting();
  ASSERT_EQ(::write(fds[1], "q", 1), 1);
  EXPECT_EQ(console.wait(), "q");
  ::close(fds[0]);
  ::close(fds[1]);
  ::close(devnull);
}

// The sorter looks at the console every few milliseconds while its workers
// sort: a key waiting is handed out at the first look, not after many.
TEST(RawConsole, AKeyWaitingIsTakenAtTheFirstLook) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  int devnull = ::open("/dev/null", O_WRONLY);
  {
    RawConsole console(fds[0], devnull);
    ASSERT_EQ(::write(fds[1], "y", 1), 1);
    EXPECT_EQ(console.poll(), std::optional<Key>("y"));
    EXPECT_EQ(console.poll(), std::nullopt);
  }
  ::close(fds[0]);
  ::close(fds[1]);
  ::close(devnull);
}

}  // namespace
}  // namespace platform
