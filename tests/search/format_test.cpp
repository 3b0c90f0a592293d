// Format files: text lines, the lines that form the layout, the analysis
// into items, and ANALYZEFORMAT on files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.hpp"
#include "search/screens/layout.hpp"
#include "tests/harness/harness.hpp"
#include "tests/search/tables.hpp"

namespace twinx {
namespace {

using test::Field;
using Lines = std::vector<std::string>;
using Row = std::array<std::string, 4>;  // columns 1..4
// A page break item holds just this one character in column 1, with the other three columns empty.
const std::string PB(1, PageBreak);

// The order matters: the analysis stores a field as its position in this list, counted from 1,
// with a leading blank. NAME is " 1", CITY " 2" and LASTNAME " 3" in the expected rows below.
const std::vector<Field> kFields = {{"NAME", 'C', 10}, {"CITY", 'C', 8}, {"LASTNAME", 'C', 12}};

// A line end at the very end of the text adds no empty line, while an empty line in the middle is
// kept. The literal with the 1A byte is split before the C, because C is a hex digit and would
// otherwise become part of the escape.
TEST(FormatText, LinesEndAtCrLfLfOrCrAndTheTextAtA1AByte) {
  struct Case {
    std::string image;
    Lines lines;
  } cases[] = {
      {"A\r\nB\r\n", {"A", "B"}},
      {"A\nB", {"A", "B"}},
      {"A\rB\r", {"A", "B"}},
      {"A\r\n\r\nB", {"A", "", "B"}},
      {"A\r\n" + std::string(125, '\x1a'), {"A"}},
      {"A\r\nB\x1a" "C\r\n", {"A", "B"}},
      {"", {}},
  };
  // The text is cut at the first 1A byte before it is split, so neither padding nor text after the
  // mark can become a line.
  for (const Case& c : cases) EXPECT_EQ(textLines(beforeEofMark(c.image)), c.lines) << c.image;
}

// Only a line with its command in the first column can start the layout. Once started, whatever
// follows is kept, boxes and indented lines included, until a line with EOP: in either case. An
// EOP: before the start therefore gives an empty layout.
TEST(FormatText, LayoutStartsAtReadOrASayGetLineAndEndsAtEop) {
  struct Case {
    const char* name;
    Lines in, stored;
  } cases[] = {
      {"lines before the start and a leading box are skipped",
       {"* comment", "@ 1,0 TO 5,5", "@ 2,0 SAY \"X\"", "@ 3,0 TO 4,4"},
       {"@ 2,0 SAY \"X\"", "@ 3,0 TO 4,4"}},
      {"indented lines do not start it but follow it",
       {" @ 2,0 SAY \"A\"", "\t@ 3,0 GET A", "@ 4,0 GET A", " @ 5,0 GET B"},
       {"@ 4,0 GET A", " @ 5,0 GET B"}},
      {"READ in any case starts it", {"x", "read", "@ 1,1 GET A"}, {"read", "@ 1,1 GET A"}},
      {"a box in lower case is no box command", {"@ 1,0 to 5,5"}, {"@ 1,0 to 5,5"}},
      {"EOP: in lower case ends the reading", {"@ 1,1 GET A", "* eop: here", "@ 2,2 GET B"},
       {"@ 1,1 GET A"}},
      {"EOP: before the start leaves nothing", {"* EOP:", "@ 1,1 GET A"}, {}},
      {"no starting line", {"* only", "SET FORMAT TO X"}, {}},
      {"TO inside a screen text is no box", {"@ 1,0 SAY 'Welcome TO the form'"},
       {"@ 1,0 SAY 'Welcome TO the form'"}},
  };
  for (const Case& c : cases) EXPECT_EQ(layoutLines(c.in), c.stored) << c.name;

  // Each of these 300 lines would qualify, so the result shows the limit of 255 stored lines.
  Lines many(300, "@ 1,1 GET A");
  EXPECT_EQ(layoutLines(many).size(), 255u);
}

// Runs the analysis against kFields and returns columns 1 to 4 of each item, leaving out element 0
// so that rows compare directly. A caller that passes no ok gets the rows without learning whether
// the analysis succeeded.
std::vector<Row> analysed(const Lines& lines, bool* ok = nullptr) {
  TableState table = test::fieldTable(kFields);
  std::vector<FormatItem> items;
  bool done = analyseLayout(table, lines, items);
  if (ok) *ok = done;
  std::vector<Row> rows;
  for (const FormatItem& item : items) rows.push_back({item[1], item[2], item[3], item[4]});
  return rows;
}

// Rows are shifted so that the topmost one, row 0 left aside, lands on row 3, and columns move
// right by 2. In the first case the box at row 1 is topmost, although it comes last, so rows move
// by +2: 5,10 becomes 7,12. With a topmost row of 10 the shift is -7. A name that is no field is
// stored as "!".
TEST(FormatAnalysis, LinesGiveTheirItems) {
  struct Case {
    const char* name;
    Lines lines;
    std::vector<Row> rows;
  } cases[] = {
      {"SAY then GET, PICTURE, SAY of a field, READ, box",
       {"@ 5,10 SAY \"Name\" GET NAME", "@ 7,10 GET CITY PICTURE \"@!\"", "@ 9,0 SAY LASTNAME",
        "READ", "@ 1,0 TO 20,79"},
       {{"7", "12", "SAY", "\"Name\""},
        {"GET", " 1", "", ""},
        {"9", "12", "GET", " 2"},
        {"11", "2", "SAY", " 3"},
        {PB, "", "", ""},
        {"3", "2", "TO", "!"},
        {"81", "2", "", "!"}}},
      {"topmost row 2 becomes row 3",
       {"@ 2,0 SAY \"A\"", "@ 4,5 SAY \"B\""},
       {{"3", "2", "SAY", "\"A\""}, {"5", "7", "SAY", "\"B\""}}},
      {"a form starting at row 10 moves up by 7", {"@ 10,0 GET NAME"}, {{"3", "2", "GET", " 1"}}},
      {"row 0 is not moved", {"@ 0,0 SAY \"T\"", "@ 4,0 SAY \"B\""},
       {{"0", "!", "SAY", "\"T\""}, {"3", "2", "SAY", "\"B\""}}},
      {"memory variables and long names are no fields",
       {"@ 3,0 GET mvar", "@ 4,0 GET LASTNAMEXYZ", "@ 5,0 GET city"},
       {{"3", "2", "GET", "!"}, {"4", "2", "GET", "!"}, {"5", "2", "GET", " 2"}}},
      {"VALID and lower-case picture clauses are cut",
       {"@ 3,0 GET NAME VALID NAME <> \" \"", "@ 4,0 GET CITY picture \"!!\""},
       {{"3", "2", "GET", " 1"}, {"4", "2", "GET", " 2"}}},
      {"single quotes, double quotes and brackets keep a text whole",
       {"@ 3,0 SAY 'A B. ' GET NAME", "@ 4,0 SAY \"A B.\"", "@ 5,0 SAY [A, B] GET CITY"},
       {{"3", "2", "SAY", "'A B. '"}, {"GET", " 1", "", ""}, {"4", "2", "SAY", "\"A B.\""},
        {"5", "2", "SAY", "[A, B]"}, {"GET", " 2", "", ""}}},
      {"clause words inside a screen text are text",
       {"@ 3,0 SAY 'PICTURE, VALID' GET NAME PICTURE '!!'", "@ 4,0 SAY \"Go TO it\" GET CITY"},
       {{"3", "2", "SAY", "'PICTURE, VALID'"}, {"GET", " 1", "", ""},
        {"4", "2", "SAY", "\"Go TO it\""}, {"GET", " 2", "", ""}}},
      {"comment lines are skipped", {"@ 3,0 SAY \"A\"", "* 5,0 SAY NAME", "  * note"},
       {{"3", "2", "SAY", "\"A\""}}},
      {"pages", {"@ 3,1 SAY \"A\"", "READ", "@ 3,1 GET NAME", "read"},
       {{"3", "3", "SAY", "\"A\""}, {PB, "", "", ""}, {"3", "3", "GET", " 1"}, {PB, "", "", ""}}},
  };
  for (const Case& c : cases) EXPECT_EQ(analysed(c.lines), c.rows) << c.name;
}

// Each line gives two items, a SAY and a GET: 128 lines make exactly 256 and still fit, 129 make
// 258 and fail.
TEST(FormatAnalysis, MoreThan256ItemsFail) {
  bool ok = true;
  analysed(Lines(128, "@ 3,0 SAY \"A\" GET NAME"), &ok);
  EXPECT_TRUE(ok);
  analysed(Lines(129, "@ 3,0 SAY \"A\" GET NAME"), &ok);
  EXPECT_FALSE(ok);
}

// Text without a leading number gives 0, so the result alone can't tell "0" from "GET". The
// leading blank must be accepted because field numbers are stored that way.
TEST(FormatAnalysis, ValueReadsLeadingNumbers) {
  struct Case {
    std::string text;
    int value;
  } cases[] = {{"5", 5}, {" 12", 12}, {"-3", -3}, {"7x", 7}, {"GET", 0}, {"", 0}, {"!", 0}};
  for (const Case& c : cases) EXPECT_EQ(valueOf(c.text), c.value) << c.text;
}

// ANALYZEFORMAT on files of the working directory.
struct AnalyzeFormatTest : ::testing::Test {
  test::Harness h;
  std::string screenBefore;
  void SetUp() override {
    h.boot();
    h.t.table = test::fieldTable(kFields);
    // Taken after boot and before any analysis, so a later comparison shows whether ANALYZEFORMAT
    // left something on the screen.
    screenBefore = h.dump();
  }
  // The name is passed by value and handed on by reference, so the returned copy shows whether
  // ANALYZEFORMAT kept or emptied it.
  std::string analyze(std::string name) {
    h.run([&](Twinx& t) { ANALYZEFORMAT(t.ui, t.table, t.search, name); });
    return name;
  }
};

// The topmost row is 1, so rows move by +2: 1, 3 and 4 become 3, 5 and 6. Unlike PICTURE, the
// short PICT is not cut and leaves an item of its own. The field names match in lower case, and
// initials is no field.
TEST_F(AnalyzeFormatTest, ReadsAnOldPaddedFormWithCommentsAndNoRead) {
  std::string form =
      "* CARD.FMT\r\n"
      "@  1,10 SAY \"Card Screen\"\r\n"
      "@  3, 0 SAY \"Name    \" GET name\r\n"
      "@  3,69 GET initials PICT '!!!'\r\n"
      "* a comment between\r\n"
      "@  4, 0 SAY \"City    \" GET city\r\n";
  // Pads to the next multiple of 128 and adds a whole block when the size already is one, so at
  // least one 1A byte always follows the text: 200 bytes become 256, and 256 become 384.
  form.resize((form.size() / 128 + 1) * 128, '\x1a');
  test::writeBytes("CARD.FMT", form);
  EXPECT_EQ(analyze("CARD.FMT"), "CARD.FMT");
  EXPECT_EQ(h.t.search.FormatStatus, 0);
  std::vector<Row> rows;
  for (const FormatItem& item : h.t.search.Items) rows.push_back({item[1], item[2], item[3], item[4]});
  std::vector<Row> expected = {{"3", "12", "SAY", "\"Card Screen\""},
                               {"5", "2", "SAY", "\"Name    \""},
                               {"GET", " 1", "", ""},
                               {"5", "71", "GET", "!"},
                               {"PICT", "!", "", ""},
                               {"6", "2", "SAY", "\"City    \""},
                               {"GET", " 2", "", ""}};
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(h.t.search.ItemCount, 7);
  EXPECT_EQ(h.dump(), screenBefore);  // the progress box is gone
}

// A form as dBASE III writes it: single-quoted screen texts with blanks
// and trailing blanks, a SAY-only line, comments in the middle. Every label
// and every value is drawn.
TEST(FormatOfDBase, SingleQuotedLabelsAndTheirGetsAreDrawn) {
  test::Harness h;
  h.boot();
  h.t.table = test::fieldTable({{"FIRST_NAME", 'C', 8}, {"LAST_NAME", 'C', 8}, {"CITY", 'C', 8}});
  h.t.table.CurRec = 1;
  // Element 0 stands for the delete mark, so a field number from the layout indexes this list
  // directly: " 1" finds ANNA.
  h.t.table.TopFields = {" ", "ANNA    ", "KOWALSKI", "DETROIT "};
  h.t.search.FormatActive = 1;
  // The topmost row is 5, so rows move up by 2 and columns right by 2: 7,45 is drawn at 5,47.
  test::writeBytes("PEOPLE.FMT",
                   "@ 5,10 SAY 'This is a custom entry screen for the PEOPLE file.'\r\n"
                   "@ 7,5 SAY 'The first name is ' GET First_Name\r\n"
                   "@ 7,45 SAY 'The last name is ' GET Last_Name\r\n"
                   "* A format file may contain only @...SAY...GET commands\r\n"
                   "* and comment lines that start with an asterisk.\r\n"
                   "@ 9,5 SAY 'City' GET City\r\n");
  std::string name = "PEOPLE.FMT";
  // The analysis must come first, since FMTTOP draws the items it leaves in the search state.
  h.run([&](Twinx& t) {
    ANALYZEFORMAT(t.ui, t.table, t.search, name);
    FMTTOP(t.ui, t.table, t.search);
  });
  ASSERT_EQ(h.t.search.FormatStatus, 0);
  EXPECT_EQ(h.t.search.ItemCount, 7);
  EXPECT_TEXT_AT(h, 3, 12, "This is a custom entry screen for the PEOPLE file.");
  // Two blanks stand before the value: one ends the quoted text, the other is put between a SAY
  // and the GET that follows it.
  EXPECT_TEXT_AT(h, 5, 7, "The first name is  ANNA");
  EXPECT_TEXT_AT(h, 5, 47, "The last name is  KOWALSKI");
  EXPECT_TEXT_AT(h, 7, 7, "City DETROIT");
  // A SAY that could not be resolved would be drawn as "!", and no text in this form contains one.
  EXPECT_EQ(h.dump().find('!'), std::string::npos);
}

TEST_F(AnalyzeFormatTest, FailuresEmptyTheNameAndSetTheStatus) {
  test::writeBytes("NONE.FMT", "* nothing here\r\nCLEAR\r\n");
  // 200 lines stay below the limit of 255 lines but give 400 items, so it is the limit of 256
  // items that makes this file fail.
  test::writeBytes("BIG.FMT", [] {
    std::string s;
    for (int i = 0; i < 200; ++i) s += "@ 3,0 SAY \"A\" GET NAME\r\n";
    return s;
  }());
  struct Case {
    const char* file;
    int status;
  } cases[] = {{"MISSING.FMT", 1}, {"NONE.FMT", 2}, {"BIG.FMT", 2}};
  // The cases share one harness, so each failure must also leave the screen and the item count
  // clean for the next.
  for (const Case& c : cases) {
    EXPECT_EQ(analyze(c.file), "") << c.file;
    EXPECT_EQ(h.t.search.FormatStatus, c.status) << c.file;
    EXPECT_EQ(h.t.search.ItemCount, 0) << c.file;
    EXPECT_EQ(h.dump(), screenBefore) << c.file;
  }
}

}  // namespace
}  // namespace twinx
