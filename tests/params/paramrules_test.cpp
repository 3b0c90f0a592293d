/*
 * Checks the rules behind the parameter dialog without a screen: which items are disabled, the
 * default values, the next value of an item, and the lookup of a field number by name. The tests
 * build a ParamState or TableState in memory and call the rule functions on it directly.
 * Parameters and fields are both counted so that the first item or field is number 1; parameter 0
 * is the table.
 */
#include "params/paramrules.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "table/dbf.hpp"
#include "table/state.hpp"

namespace twinx {
namespace {

using namespace std::string_literals;

// Position k - 1 of the string stands for item k. "..x.....x." therefore disables items 3 and 9,
// the sort and exclude fields.
struct DisabledCase {
  const char* searchType;
  const char* index;
  std::string disabled;  // items 1..10: 'x' disabled, '.' enabled
};

// The two conditions add up. Automatic alone disables 1, 2, 6, 7 and 9, an index adds 3, and
// "Auto, Exclude..." frees 9 again.
TEST(ParamRules, DisablesItemsBySearchTypeAndIndex) {
  const DisabledCase cases[] = {
      {"Interactive", "Not defined", "........x."},
      {"Automatic", "Not defined", "xx...xx.x."},
      {"Auto, Exclude...", "Not defined", "xx...xx..."},
      {"Interactive", "CUST.TWI", "..x.....x."},
      {"Automatic", "CUST.TWI", "xxx..xx.x."},
      {"Auto, Exclude...", "CUST.IDX", "xxx..xx..."},
  };
  for (const auto& c : cases) {
    ParamState p;
    setDefaultParams(p);
    p.Params[SearchTypeParam] = c.searchType;
    p.Params[IndexParam] = c.index;
    const auto marks = disabledParamItems(p.Params);
    std::string shown;
    for (int k = 1; k <= 10; ++k) shown += marks[k] ? 'x' : '.';
    EXPECT_EQ(shown, c.disabled) << c.searchType << " / " << c.index;
  }
}

TEST(ParamRules, DefaultsOfEveryParameter) {
  ParamState p;
  p.Params[TableParam] = "CUST.DBF";
  setDefaultParams(p);
  const std::array<std::string, 11> expected = {
      "CUST.DBF",    "Not defined", "Not defined", "Not defined", "Not defined", "Not defined",
      "NO",          "NO",          "Interactive", "Not defined", "None"};
  EXPECT_EQ(p.Params, expected);
}

// Unknown values are treated differently: toggledYesNo turns "maybe" into NO, while nextSearchType
// hands "Auto" back unchanged.
TEST(ParamRules, TogglesAndCycles) {
  EXPECT_EQ(toggledYesNo("NO"), "YES");
  EXPECT_EQ(toggledYesNo("YES"), "NO");
  EXPECT_EQ(toggledYesNo("maybe"), "NO");
  EXPECT_EQ(nextSearchType("Interactive"), "Automatic");
  EXPECT_EQ(nextSearchType("Automatic"), "Auto, Exclude...");
  EXPECT_EQ(nextSearchType("Auto, Exclude..."), "Interactive");
  EXPECT_EQ(nextSearchType("Auto"), "Auto");
}

// Copies exactly ten bytes, so name10 must hold at least ten, fill included.
void setName(TableState& t, int f, const std::string& name10) {
  std::memcpy(t.FieldTable[f].bytes.data(), name10.data(), 10);
}

TEST(ParamRules, FieldNumbersMatchWholeStoredNames) {
  TableState t;
  t.FieldCount = 3;
  setName(t, 1, "NAME\0\0\0\0\0\0"s);
  setName(t, 2, "NAMES\0\0\0\0\0"s);
  setName(t, 3, "NAME\0\0\0\0\0\0"s);  // a duplicate name: the first one counts
  EXPECT_EQ(fieldNumberOfName(t, paddedFieldName("NAME")), 1);
  EXPECT_EQ(fieldNumberOfName(t, paddedFieldName("NAMES")), 2);
  // The comparison takes in the NUL fill, so four bare letters match nothing. This is why callers
  // pad first.
  EXPECT_EQ(fieldNumberOfName(t, "NAME"), 0);
  EXPECT_EQ(fieldNumberOfName(t, paddedFieldName("CITY")), 0);
  EXPECT_EQ(fieldNumberOfName(t, NotDefined), 0);
  // "Not defined" has 11 characters and comes back as it is, without fill, so it still compares
  // equal to NotDefined.
  EXPECT_EQ(paddedFieldName("Not defined"), "Not defined");
  EXPECT_EQ(paddedFieldName(""), std::string(10, '\0'));
}

// A parameter file names a field as stored, byte for byte; a name typed
// or given on the command line (FIELDNUMBER) is found in any case, and so
// never finds a stored name in lower case.
TEST(ParamRules, StoredNamesMatchExactlyTypedNamesInAnyCase) {
  TableState t;
  t.FieldCount = 2;
  setName(t, 1, "NAME\0\0\0\0\0\0"s);
  setName(t, 2, "city\0\0\0\0\0\0"s);
  const struct {
    const char* name;
    int stored;         // fieldNumberOfName of the padded name
    const char* typed;  // FIELDNUMBER
  } cases[] = {{"NAME", 1, " 1"}, {"name", 0, " 1"}, {"city", 2, "0"}, {"CITY", 0, "0"}};
  for (const auto& c : cases) {
    EXPECT_EQ(fieldNumberOfName(t, paddedFieldName(c.name)), c.stored) << c.name;
    std::string typed = c.name;
    // The result is text: " 1" with a leading blank for field 1, but plain "0" when nothing is
    // found.
    EXPECT_EQ(FIELDNUMBER(t, typed), c.typed) << c.name;
  }
}

}  // namespace
}  // namespace twinx
