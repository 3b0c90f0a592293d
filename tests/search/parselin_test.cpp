// The line parser: word splitting, kept brackets and quotes, the unparsed rest.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/parselin.hpp"

namespace twinx {
namespace {

// One line to parse with its expected result. The words are listed from 0 here, while PARSELIN
// stores them from element 1 and keeps element 0 for the rest.
struct ParseCase {
  const char* name;
  std::string line;
  int max;
  std::vector<std::string> words;  // words 1..count
  std::string rest;                // element 0
};

// A quote or bracket runs to its first closer, or to the end of the line if there is none; nesting
// is not counted, so "(a(b)c)" splits after the first ")". Text directly before an opening bracket
// is dropped.
const ParseCase kCases[] = {
    {"empty line", "", 7, {}, ""},
    {"one blank", " ", 7, {" "}, ""},
    {"one comma", ",", 7, {","}, ""},
    {"only delimiters give the last one", " ./,", 7, {","}, ""},
    {"layout line", "@ 5,10 SAY \"Name X\" GET NAME", 7,
     {"@", "5", "10", "SAY", "\"Name X\"", "GET", "NAME"}, ""},
    {"rest after the maximum", "ONE TWO THREE FOUR FIVE", 3, {"ONE", "TWO", "THREE"},
     "FOUR FIVE"},
    {"last single character to the rest", "ONE TWO X", 2, {"ONE", "TWO"}, "X"},
    {"final delimiter stays attached", "NAME,", 7, {"NAME,"}, ""},
    {"separated final delimiter is a word", "NAME ,", 7, {"NAME", ","}, ""},
    {"runs of delimiters", "A  \t..B", 7, {"A", "B"}, ""},
    {"no nesting", "(a(b)c)", 7, {"(a(b)", "c)"}, ""},
    {"text before an opener is lost", "TRIM(NAME)", 7, {"(NAME)"}, ""},
    {"unclosed quote runs to the end", "SAY \"open text, more", 7, {"SAY", "\"open text, more"},
     ""},
    {"unclosed bracket keeps quotes and blanks", "X [a \"b\" c", 7, {"X", "[a \"b\" c"}, ""},
    {"closer in the middle", "{a b}c d", 7, {"{a b}", "c", "d"}, ""},
    {"single quotes keep a text", "SAY 'a b.' GET X", 7, {"SAY", "'a b.'", "GET", "X"}, ""},
    {"a single quote inside double quotes", "\"Press 'C' key\" GET", 7, {"\"Press 'C' key\"", "GET"}, ""},
    {"unclosed single quote runs to the end", "SAY 'open, text", 7, {"SAY", "'open, text"}, ""},
    {"two characters", "AB", 7, {"AB"}, ""},
    {"word ending at the last examined position", "AB C", 7, {"AB", "C"}, ""},
    {"maximum zero keeps the line", "  ONE TWO", 0, {}, "ONE TWO"},
    {"leading delimiters skipped", "  ,ONE", 7, {"ONE"}, ""},
};

TEST(Parselin, SplitsLinesAsTheFormatAnalysisExpects) {
  for (const ParseCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // Eight elements are needed for the largest maximum used here: the rest plus seven words.
    std::vector<std::string> words(8, "untouched");
    // The count goes in as the maximum and comes back as the number of words found.
    int count = c.max;
    PARSELIN(words, count, c.line);
    // This must stop the test on a mismatch, because the loop below uses count to index the
    // expected words.
    ASSERT_EQ(count, static_cast<int>(c.words.size()));
    for (int i = 1; i <= count; ++i) EXPECT_EQ(words[i], c.words[i - 1]) << "word " << i;
    EXPECT_EQ(words[0], c.rest);
    // Elements past the count keep their old content, so a caller that reuses the vector must go
    // by the count and not look for empty words.
    for (size_t i = count + 1; i < words.size(); ++i) EXPECT_EQ(words[i], "untouched");
  }
}

}  // namespace
}  // namespace twinx
