/*
 * Checks how the bytes of a record field become an index key. The digit coding and the removal of
 * characters other than letters and digits are tested by themselves first, then MAKEKEY, whose two
 * flags show the same effects. With either flag or none, the expected key is in upper case and as
 * long as the field, filled up with blanks on the right.
 */
#include "index/keys.hpp"

#include <gtest/gtest.h>

namespace twinx {
namespace {

struct SoundexCase {
  std::string source;
  std::string code;  // the digits written
};

// The first letter is coded like the others, so ROBERT gives 6163. A letter without a digit also
// separates: H keeps S and C apart in ASHCRAFT (22613), while the adjacent C and Z of TYMCZAK
// share one 2.
TEST(Soundex, CodesEveryLetterAndRepeatsDigitsAfterSeparators) {
  const SoundexCase cases[] = {
      {"ROBERT", "6163"},   {"RUPERT", "6163"}, {"ASHCRAFT", "22613"}, {"PFISTER", "1236"},
      {"SMITH", "253"},     {"SMYTHE", "253"},  {"B-B", "11"},         {"123 MAIN ST", "5523"},
      {"AEIOU", ""},        {"robert", "6163"}, {"BB", "1"},           {"O'BRIEN", "165"},
      {"TYMCZAK", "3522"},
  };
  for (const auto& c : cases) {
    std::string dest(c.source.size(), '.');
    EXPECT_EQ(SOUNDEXCODE(c.source, dest), static_cast<int>(c.code.size())) << c.source;
    // The digits come first; the rest of the destination keeps what it held.
    EXPECT_EQ(dest, c.code + std::string(c.source.size() - c.code.size(), '.')) << c.source;
  }
}

TEST(Soundex, EmptySourceAndLengthMismatch) {
  std::string dest = "xyz";
  EXPECT_EQ(SOUNDEXCODE("", dest), 0);
  EXPECT_EQ(SOUNDEXCODE("AB", dest), -1);
  EXPECT_EQ(dest, "xyz");
}

TEST(AlnumOnly, KeepsLettersAndDigitsAndTrailingBlanks) {
  // The \x81 literal is split in two because the hex escape would otherwise take in the B and C
  // after it.
  const std::pair<std::string, std::string> cases[] = {
      {"O'BRIEN   ", "OBRIEN   "},
      {"St. James", "StJames"},
      {"  a b  ", "ab  "},
      {"", ""},
      {"   ", "   "},
      {"12-34/x", "1234x"},
      {"\x81" "BC ", "BC "},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(ALNUMONLY(in), out) << in;
}

struct KeyCase {
  std::string field;
  bool soundex, alnum;
  std::string key;
};

TEST(MakeKey, BuildsTheKeyOfAFieldWithEachOption) {
  const KeyCase cases[] = {
      {"O'Brien   ", false, true, "OBRIEN    "},
      {"O'BRIEN   ", true, false, "165       "},
      {"o'brien   ", true, false, "165       "},
      {"smith     ", false, false, "SMITH     "},
      {"Smith     ", false, true, "SMITH     "},
      {"          ", true, false, "          "},
      {"          ", false, true, "          "},
      {"12-34 ..  ", true, false, "          "},
      {"a-b c     ", false, true, "ABC       "},
  };
  for (const auto& c : cases) {
    // The field sits at position 5 of a record with other bytes around it.
    std::string record = " XYZ" + c.field + "tail";
    // Positions count from 1: the four bytes of " XYZ" put the field at 5.
    EXPECT_EQ(MAKEKEY(record, 5, static_cast<int>(c.field.size()), c.soundex, c.alnum), c.key)
        << c.field;
  }
}

// A long character field is keyed on all its bytes, also those past the
// 255th, with every option.
TEST(MakeKey, FieldsLongerThan255Bytes) {
  // The letter a has no digit, so the soundex key is only the 1 of b and the 2 of c, then 298
  // blanks.
  std::string field = std::string(260, 'a') + "-b c";
  field.resize(300, ' ');
  std::string upper = std::string(260, 'A') + "-B C";
  upper.resize(300, ' ');
  const std::string record = " XYZ" + field + "tail";
  const struct {
    bool soundex, alnum;
    std::string key;
  } cases[] = {
      {false, false, upper},
      {false, true, std::string(260, 'A') + "BC" + std::string(38, ' ')},
      {true, false, "12" + std::string(298, ' ')},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MAKEKEY(record, 5, 300, c.soundex, c.alnum), c.key) << c.soundex << c.alnum;
}

TEST(MakeKey, FieldPastTheRecordEndReadsBlanks) {
  // Only two bytes remain from position 2, so three of the five are blanks.
  EXPECT_EQ(MAKEKEY(" ab", 2, 5, false, false), "AB   ");
}

}  // namespace
}  // namespace twinx
