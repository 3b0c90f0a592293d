// The duplicate tests: search fields (exact, letters and digits only,
// Soundex) and the byte comparison of automatic searches.
#include <gtest/gtest.h>

#include <string>

#include "search/search.hpp"
#include "tests/search/tables.hpp"

namespace twinx {
namespace {

using test::Field;

// Table-driven checks of the functions that decide whether two records are duplicates. The first
// test fills the top and bottom field lists by hand and asks searchFieldsMatch about them. The
// other two share a 10-byte record layout: one checks the byte counts EXCLUDEBYTES derives for a
// field, the other passes such counts to recordsEqual along with raw record strings. Each case
// puts its name or field number in the failure message.
const std::vector<Field> kFields = {{"NAME", 'C', 6}, {"CITY", 'C', 6}};

// s1 and s2 are field numbers counted from 1, and 0 leaves that search field undefined. The marks
// default to blank, so only the cases about delete marks state them.
struct FieldCase {
  const char* name;
  int s1, s2;
  bool alnum, soundex;
  std::string top1, top2, bottom1, bottom2;
  bool match;
  char topMark = ' ', bottomMark = ' ';
};

// Brings a value to the 6-byte width of both fields, as a record would hold it. A longer value
// would be cut without notice, so case values must fit in 6 characters.
std::string pad(std::string v) {
  v.resize(6, ' ');
  return v;
}

TEST(SearchFields, MatchByTheSearchType) {
  const FieldCase cases[] = {
      {"both fields equal", 1, 2, false, false, "AB", "X", "AB", "X", true},
      {"second field differs", 1, 2, false, false, "AB", "X", "AB", "Y", false},
      {"only the 1st defined", 1, 0, false, false, "AB", "X", "AB", "Y", true},
      {"only the 2nd defined", 0, 2, false, false, "AB", "X", "CD", "X", true},
      {"none defined: equal delete marks", 0, 0, false, false, "AB", "X", "CD", "Y", true},
      {"none defined: different delete marks", 0, 0, false, false, "AB", "X", "AB", "X", false, ' ',
       '*'},
      {"case counts", 1, 0, false, false, "ab", "", "AB", "", false},
      {"leading blanks count", 1, 0, false, false, " AB", "", "AB", "", false},
      {"alnum: A-B and A.B", 1, 0, true, false, "A-B", "", "A.B", "", true},
      {"alnum: A-B and AB", 1, 0, true, false, "A-B", "", "AB", "", true},
      {"alnum: A-B and AC", 1, 0, true, false, "A-B", "", "AC", "", false},
      {"alnum on both fields", 1, 2, true, false, "O'BR", "X.Y", "OBR", "XY", true},
      {"alnum: the delete marks still count", 0, 0, true, false, "A", "", "A", "", false, ' ', '*'},
      {"soundex: SMITH and SMYTHE", 1, 0, false, true, "SMITH", "", "SMYTHE", "", true},
      {"soundex: leading blanks", 1, 0, false, true, " SMITH", "", "SMITH", "", true},
      {"soundex: no letters", 1, 0, false, true, "123", "", "45", "", true},
      {"soundex: letter case", 1, 0, false, true, "smith", "", "SMITH", "", true},
      {"soundex: other names", 1, 0, false, true, "SMITH", "", "JONES", "", false},
      {"soundex: both fields must agree", 1, 2, false, true, "SMITH", "ROBERT", "SMYTHE", "JONES",
       false},
      {"soundex: both fields agree", 1, 2, false, true, "SMITH", "ROBERT", "SMYTHE", "RUPERT", true},
  };
  for (const FieldCase& c : cases) {
    TableState table = test::fieldTable(kFields);
    // Index 0 carries the delete mark, which puts NAME at 1 and CITY at 2, the same numbers s1 and
    // s2 use.
    table.TopFields = {std::string(1, c.topMark), pad(c.top1), pad(c.top2)};
    table.BottomFields = {std::string(1, c.bottomMark), pad(c.bottom1), pad(c.bottom2)};
    EXPECT_EQ(searchFieldsMatch(table, c.s1, c.s2, c.alnum, c.soundex), c.match) << c.name;
  }
}

TEST(AutomaticCompare, ExcludeRangeLeavesOutOneField) {
  // Record: mark, A(3), B(4), C(2) = 10 bytes.
  TableState table = test::fieldTable({{"A", 'C', 3}, {"B", 'C', 4}, {"C", 'C', 2}});
  // Bytes kept before and after the field, the mark counting as the first. B has 1 + 3 = 4 before
  // it and 10 - 4 - 4 = 2 after. Field 0 excludes nothing: 1 + 9 covers all 10 bytes.
  struct Case {
    int field, before, after;
  } cases[] = {{0, 1, 9}, {1, 1, 6}, {2, 4, 2}, {3, 8, 0}};
  for (const Case& c : cases) {
    ExcludeRange r = EXCLUDEBYTES(table, c.field);
    EXPECT_EQ(r.before, c.before) << c.field;
    EXPECT_EQ(r.after, c.after) << c.field;
  }
}

TEST(AutomaticCompare, RecordsEqualByteForByte) {
  // The ranges for B and C in the layout above: middle skips offsets 4 to 7, the DEFG of the
  // samples, and last skips offsets 8 and 9.
  const ExcludeRange middle{4, 2}, last{8, 0};
  struct Case {
    const char* name;
    std::string a, b;
    // Null compares the whole record, delete mark included.
    const ExcludeRange* exclude;
    bool equal;
  } cases[] = {
      {"identical", " abcDEFGhi", " abcDEFGhi", nullptr, true},
      {"one byte differs", " abcDEFGhi", " abcDEFGhj", nullptr, false},
      {"delete mark differs", " abcDEFGhi", "*abcDEFGhi", nullptr, false},
      {"only the exclude field differs", " abcDEFGhi", " abcXXXXhi", &middle, true},
      {"exclude field same, other differs", " abcDEFGhi", " abdDEFGhi", &middle, false},
      {"byte behind the exclude field differs", " abcDEFGhi", " abcDEFGhx", &middle, false},
      {"last field excluded", " abcDEFGhi", " abcDEFGxx", &last, true},
  };
  for (const Case& c : cases) EXPECT_EQ(recordsEqual(c.a, c.b, c.exclude), c.equal) << c.name;
}

}  // namespace
}  // namespace twinx
