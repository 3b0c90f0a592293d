/*
 * Feeds VALIDNAME a table of names with the verdict expected for each, then tries the forbidden
 * characters one at a time.
 */
#include "params/validname.hpp"

#include <gtest/gtest.h>

#include <string>

namespace twinx {
namespace {

struct NameCase {
  std::string text;
  bool valid;
};

// A drive is one letter with a name after it; the single dot belongs in the last part behind at
// least one character, so DUP/P1.SPT passes but DIR.X/F and A/.B fail.
TEST(ValidName, JudgesNames) {
  const NameCase cases[] = {
      {"PARAMS", true},
      {"D:\\DUP\\P1", true},
      {"D:/DUP/P1", true},
      {"Z:P1", true},
      {"z:p1", true},
      {"\\DUP\\P1", true},
      {"DUP/P1.SPT", true},
      {"CUST.DBF", true},
      {"A\x81" "B", true},  // code page 437 letters are allowed
      {std::string(64, 'A'), true},
      {"", false},
      {std::string(65, 'A'), false},
      {"A..B", false},
      {"A\\\\B", false},
      {"A//B", false},
      {"A\\/B", false},
      {"D:", false},
      {"1:X", false},
      {"AB:X", false},
      {":X", false},
      {"DIR.X\\F", false},
      {"DIR.X/F", false},
      {".SPT", false},
      {"A\\.B", false},
      {"A/.B", false},
      {"D:.B", false},
      {"A.B.C", false},
      {"A\\", false},
      {"A/", false},
      {"A B", false},
      {"A\tB", false},
  };
  for (const auto& c : cases) {
    // The quotes make an empty name or a blank visible in a failure.
    EXPECT_EQ(VALIDNAME(c.text), c.valid) << '"' << c.text << '"';
  }
}

TEST(ValidName, RefusesEveryForbiddenCharacter) {
  // Looping over the bare literal would also try its terminating NUL.
  for (char c : std::string("\"[]*?|<>+=;,")) {
    const std::string text = std::string("A") + c + "B";
    EXPECT_FALSE(VALIDNAME(text)) << text;
  }
}

}  // namespace
}  // namespace twinx
