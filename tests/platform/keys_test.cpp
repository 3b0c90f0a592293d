#include <gtest/gtest.h>

#include "platform/console.hpp"
#include "platform/rawkeys.hpp"

namespace {

TEST(KeyScript, CompactNotation) {
  auto keys = platform::parseKeyScript("F Enter \"ab c\" Esc F1 F10 ShiftTab CtrlRight !Esc é");
  std::vector<std::string> expected = {"F", "\r", "a", "b", " ", "c", "\x1b", std::string("\0;", 2),
                                       std::string("\0D", 2), std::string("\0\x0f", 2),
                                       std::string("\0t", 2), "\x1b", "\x82"};
  ASSERT_EQ(keys.size(), expected.size());
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(keys[i].first, expected[i]) << i;
  EXPECT_TRUE(keys[11].second);
  EXPECT_FALSE(keys[6].second);
  EXPECT_THROW(platform::parseKeyScript("Bogus"), std::invalid_argument);
}

TEST(ScriptedConsole, PollsSeeOnlyTypedAheadKeysAndWaitsEndTheScript) {
  platform::ScriptedConsole c("a !Esc b");
  EXPECT_FALSE(c.poll());
  EXPECT_EQ(c.wait(), "a");
  EXPECT_EQ(*c.poll(), "\x1b");
  EXPECT_EQ(c.wait(), "b");
  EXPECT_THROW(c.wait(), platform::ScriptExhausted);
}

// Discarding drops the keys already waiting and keeps the ones typed later.
TEST(ScriptedConsole, DiscardDropsTheWaitingKeysOnly) {
  platform::ScriptedConsole c("a !1 !Down !Enter b !c");
  c.discardWaiting();
  EXPECT_EQ(c.wait(), "a");
  c.discardWaiting();
  EXPECT_FALSE(c.poll());
  EXPECT_EQ(c.wait(), "b");
  c.discardWaiting();
  EXPECT_TRUE(c.exhausted());
}

// Sequences a terminal sends that its description may not list: each is
// one key, the PC key it stands for or none, never Esc and typed keys.
TEST(EscapeSequence, EachSequenceIsOneKey) {
  using platform::extendedKey;
  namespace keys = platform::keys;
  const struct {
    std::string bytes;
    std::string key;  // empty: no PC equivalent
  } cases[] = {
      {"\x1b[H", extendedKey(keys::Home)},      {"\x1bOH", extendedKey(keys::Home)},
      {"\x1b[1~", extendedKey(keys::Home)},     {"\x1b[7~", extendedKey(keys::Home)},
      {"\x1b[F", extendedKey(keys::End)},       {"\x1bOF", extendedKey(keys::End)},
      {"\x1b[4~", extendedKey(keys::End)},      {"\x1b[8~", extendedKey(keys::End)},
      {"\x1b[1;5D", extendedKey(keys::CtrlLeft)}, {"\x1b[1;5C", extendedKey(keys::CtrlRight)},
      {"\x1b[1;5F", extendedKey(keys::CtrlEnd)},  {"\x1b[4;5~", extendedKey(keys::CtrlEnd)},
      {"\x1bO5D", extendedKey(keys::CtrlLeft)},   {"\x1bOc", extendedKey(keys::CtrlRight)},
      {"\x1b[8^", extendedKey(keys::CtrlEnd)},    {"\x1b[D", extendedKey(keys::Left)},
      {"\x1bOA", extendedKey(keys::Up)},          {"\x1b[3~", extendedKey(keys::Del)},
      {"\x1b[6~", extendedKey(keys::PgDn)},       {"\x1b[Z", extendedKey(keys::ShiftTab)},
      {"\x1bOP", extendedKey(keys::F1)},          {"\x1bOS", extendedKey(keys::F4)},
      {"\x1b[[A", extendedKey(keys::F1)},         {"\x1b[[E", extendedKey(keys::F5)},
      {"\x1b[11~", extendedKey(keys::F1)},        {"\x1b[14~", extendedKey(keys::F4)},
      {"\x1b[15~", extendedKey(keys::F5)},        {"\x1b[17~", extendedKey(keys::F6)},
      {"\x1b[19~", extendedKey(keys::F8)},        {"\x1b[21~", extendedKey(keys::F10)},
      {"\x1b" "d", extendedKey(0x20)},           {"\x1bX", extendedKey(0x2D)},
      {"\x1b" "1", extendedKey(0x78)},           {"\x1bO", extendedKey(0x18)},
      {"\x1b", "\x1b"},
      // No PC key: Shift or Alt with an arrow, Ctrl-Up, Ctrl-Home, paste
      // brackets, focus reports, Alt and punctuation.
      {"\x1b[1;2D", ""}, {"\x1b[1;3C", ""}, {"\x1b[1;5A", ""}, {"\x1b[1;5H", ""},
      {"\x1b[200~", ""}, {"\x1b[I", ""},    {"\x1b[?1;2c", ""}, {"\x1b,", ""},
      {"\x1b[", ""},     {"\x1bOx", ""},
      // Not F1-F10: the gap at 16, F11 and F12, Shift-F5, Ctrl-F6.
      {"\x1b[16~", ""}, {"\x1b[23~", ""}, {"\x1b[24~", ""}, {"\x1b[15;2~", ""}, {"\x1b[17^", ""},
  };
  for (const auto& c : cases) {
    if (c.bytes.size() > 2) EXPECT_EQ(platform::escapeLength(c.bytes + "q"), c.bytes.size()) << c.bytes.substr(1);
    EXPECT_EQ(platform::escapeKey(c.bytes), c.key) << c.bytes.substr(1);
  }
}

// Where a sequence ends: at its final byte, before a byte that cannot be
// part of it, or not yet.
TEST(EscapeSequence, LengthWaitsForTheFinalByteAndStopsAtAForeignOne) {
  const struct {
    std::string bytes;
    size_t length;
  } cases[] = {
      {"\x1b", 0},      {"\x1b[", 0},    {"\x1b[1;5", 0},   {"\x1bO", 0},    {"\x1b[[", 0},
      {"\x1b" "dx", 2}, {"\x1b\x1b", 2}, {"\x1b[1;5Dx", 6}, {"\x1b[[Ax", 4}, {"\x1bOPx", 3},
      {"\x1b[1\r", 3},  {"\x1b[\xe9", 2},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::escapeLength(c.bytes), c.length) << c.bytes.substr(1);
}

}  // namespace
