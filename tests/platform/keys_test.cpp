#include <gtest/gtest.h>

#include "platform/console.hpp"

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

}  // namespace
