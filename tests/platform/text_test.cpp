// The shared text helpers: every layer's callers rely on the same answers
// at the edges (blank-only texts, bytes above 127, a bare wildcard).
#include <gtest/gtest.h>

#include "platform/text.hpp"

namespace twinx {
namespace {

TEST(Text, NumbersAndTrimming) {
  EXPECT_EQ(numText(0), " 0");
  EXPECT_EQ(numText(42), " 42");
  EXPECT_EQ(numText(-7), "-7");
  const struct {
    const char* in;
    const char* out;
  } trims[] = {{"", ""}, {"   ", ""}, {"A.DEL  ", "A.DEL"}, {"  A B ", "  A B"}, {"A\t", "A\t"}};
  for (const auto& c : trims) EXPECT_EQ(withoutTrailingBlanks(c.in), c.out) << '"' << c.in << '"';
}

TEST(Text, UpperCaseTouchesOnlyAsciiLetters) {
  EXPECT_EQ(upperAscii(std::string("name_1 z{`@")), "NAME_1 Z{`@");
  // Code page letters (here CP437's e acute and a UTF-8 lead byte) stay.
  const std::string high = "\x82\xc3\xa9";
  EXPECT_EQ(upperAscii(high), high);
  EXPECT_EQ(upperAscii('\xe9'), '\xe9');
  EXPECT_EQ(upperAscii(std::string("a\0b", 3)), std::string("A\0B", 3));
}

TEST(Text, Wildcards) {
  const struct {
    const char* name;
    bool wild;
  } cases[] = {{"*.dbf", true}, {"A?.IDX", true}, {"*", true}, {"PEOPLE.DBF", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(hasWildcard(c.name), c.wild) << c.name;
}

}  // namespace
}  // namespace twinx
