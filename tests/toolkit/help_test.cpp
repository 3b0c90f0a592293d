// The help file loader and the help viewer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/harness/harness.hpp"
#include "tui/help.hpp"
#include "tui/screen.hpp"

namespace twinx {
namespace {

using test::Harness;
using test::TempDir;
using test::writeBytes;

const std::vector<std::string> kNotFound = {"TWINX.HLP not found. No help available."};
const std::vector<std::string> kDamaged = {" Help file--TWINX.HLP--damaged. No help available",
                                           " for this topic.  Hit -Esc- to continue."};

// Topic lines come back filled with blanks to 55 columns, while the failure texts are returned
// unfilled. The argument must not exceed 55 bytes, because the unsigned subtraction would wrap
// round to a huge count.
std::string pad(const std::string& s) { return s + std::string(55 - s.size(), ' '); }

// A help file image from lines, each ended by CR LF.
std::string crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// A topic of n numbered lines ("Help line 01" ...).
std::vector<std::string> numberedTopic(const std::string& key, int n) {
  // A topic is its key line, a line with the number of text lines, then the text itself.
  std::vector<std::string> lines = {key, std::to_string(n)};
  for (int i = 1; i <= n; ++i) lines.push_back((i < 10 ? "Help line 0" : "Help line ") + std::to_string(i));
  return lines;
}

struct LoadCase {
  const char* name;
  std::string file;  // empty: no help file at all
  std::string topic;
  std::vector<std::string> expected;
};

// The first line containing the topic decides, even if it is another topic's text. In the "earlier
// text" case that line is "see General: below", so the following "General:" is taken as the count,
// is no number, and the result is the damage text although a proper topic comes later. A count of
// 0 is valid and gives an empty list, not a failure.
TEST(HelpLoader, FindsTopicsAndReportsDamage) {
  const std::string longLine(70, 'x');
  std::vector<std::string> sixty = {"Big:", "60"};
  for (int i = 1; i <= 60; ++i) sixty.push_back(longLine);
  // Sixty lines of 70 characters exceed both limits, so 53 lines of 55 remain.
  const std::vector<std::string> cut(53, std::string(55, 'x'));

  const LoadCase cases[] = {
      {"no help file", "", "General:", kNotFound},
      {"topic found", crlf({"Other:", "1", "other text", "General: main menu", "2", "first", "second"}),
       "General:", {pad("first"), pad("second")}},
      {"topic missing", crlf({"Other:", "1", "text"}), "General:", kDamaged},
      {"topic line is the last line", crlf({"Other:", "0", "General:"}), "General:", kDamaged},
      {"count beyond the end of the file", crlf({"General:", "3", "one", "two"}), "General:", kDamaged},
      {"count that is no number", crlf({"General:", "three", "one"}), "General:", kDamaged},
      {"key in an earlier text wins", crlf({"A:", "1", "see General: below", "General:", "1", "real"}),
       "General:", kDamaged},
      {"key without colon matches a line with one", crlf({"MemoHelp:", "1", "memo text"}), "MemoHelp",
       {pad("memo text")}},
      {"keys are case-sensitive", crlf({"general:", "1", "text"}), "General:", kDamaged},
      {"empty topic has no help", crlf({"General:", "1", "text"}), "", kDamaged},
      {"bare LF line ends", "General:\n1\nlf text\n", "General:", {pad("lf text")}},
      {"too long a topic is cut to 53 lines of 55", crlf(sixty), "Big:", cut},
      {"empty topic text", crlf({"General:", "0", "Next:"}), "General:", {}},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory for each case keeps one case's help file from being found by the next.
    TempDir dir;
    if (!c.file.empty()) writeBytes("twinx.hlp", c.file);
    EXPECT_EQ(loadHelpTopic(c.file.empty() ? "" : "twinx.hlp", c.topic), c.expected);
  }
}

// The viewer on a 25-line screen: interior rows 6 to 20, text rows 7 to 19.
class HelpViewer : public ::testing::Test {
 protected:
  void SetUp() override { h.boot(); }
  void show(const std::string& topic) {
    // The last two arguments are the foreground and background of the text, checked below as
    // makeAttr(15, 5).
    h.run([&](Twinx& t) { HELP(t.ui, topic, 15, 5); });
  }
  Harness h;
};

TEST_F(HelpViewer, LongTopicScrollsToItsLastLineAndNoFurther) {
  writeBytes("twinx.hlp", crlf(numberedTopic("Twenty:", 20)));
  h.keys("Up Down Down Down Down Down Down Down");
  show("Twenty:");
  EXPECT_TEXT_AT(h, 7, 14, pad("Help line 08"));
  EXPECT_TEXT_AT(h, 19, 14, pad("Help line 20"));
  EXPECT_TEXT_AT(h, 21, 33, "( ↑, ↓, Esc )");
  EXPECT_TEXT_AT(h, 5, 11, "[ Help! ]");
  EXPECT_ATTR_AT(h, 7, 14, makeAttr(15, 5));

  // Eight Downs from a newly opened viewer are one more than the text allows, and the view must
  // stop at the same place.
  h.keys("Down Down Down Down Down Down Down Down");
  show("Twenty:");
  EXPECT_TEXT_AT(h, 7, 14, "Help line 08");
  EXPECT_TEXT_AT(h, 19, 14, "Help line 20");
}

TEST_F(HelpViewer, ShortTopicDoesNotScrollAndLeavesTheScreenAsItWas) {
  // Thirteen lines exactly fill rows 7 to 19, the longest topic that needs no scrolling.
  writeBytes("twinx.hlp", crlf(numberedTopic("Thirteen:", 13)));
  const std::string before = h.dump();
  // Escape isn't the only way out: a letter or Enter closes the box as well, and the screen
  // underneath must come back unchanged.
  for (const char* closing : {"Esc", "x", "Enter"}) {
    SCOPED_TRACE(closing);
    h.keys(closing);
    show("Thirteen:");
    EXPECT_EQ(h.dump(), before);
  }

  // Down doesn't close the box even when there is nothing to scroll, so it is still up for the
  // checks. Its bottom line offers only Escape, without the arrows shown for a long topic.
  h.keys("Down");
  show("Thirteen:");
  EXPECT_TEXT_AT(h, 21, 29, "( Escape to Return )");
  EXPECT_TEXT_AT(h, 7, 14, "Help line 01");
  EXPECT_TEXT_AT(h, 19, 14, "Help line 13");
  EXPECT_TEXT_AT(h, 6, 14, std::string(55, ' '));
  EXPECT_TEXT_AT(h, 20, 14, std::string(55, ' '));
}

TEST_F(HelpViewer, ShowsTheFailureTexts) {
  writeBytes("twinx.hlp", crlf(numberedTopic("Other:", 2)));
  h.keys("Down");
  show("Missing:");
  EXPECT_TEXT_AT(h, 7, 14, kDamaged[0]);
  EXPECT_TEXT_AT(h, 8, 14, kDamaged[1]);
  EXPECT_TEXT_AT(h, 9, 14, std::string(55, ' '));

  std::filesystem::remove("twinx.hlp");
  // Help can also be found through these directories, so removing the local file alone would not
  // bring up the "not found" text.
  h.t.ui.dataDirs.clear();
  h.keys("Down");
  show("Other:");
  EXPECT_TEXT_AT(h, 7, 14, kNotFound[0]);
}

TEST_F(HelpViewer, ShowHelpUsesTheTopicAndDialogColours) {
  writeBytes("twinx.hlp", crlf(numberedTopic("DeleteHelp:", 2)));
  // SHOWHELP gets no topic or colours from its caller: it reads this field and the dialog slot's
  // pair.
  h.t.ui.HelpTopic = "DeleteHelp:";
  h.keys("Down");
  h.run([](Twinx& t) { SHOWHELP(t.ui); });
  EXPECT_TEXT_AT(h, 7, 14, "Help line 01");
  EXPECT_ATTR_AT(h, 7, 14, h.t.ui.attr(DialogSlot));
}

TEST(HelpViewer43, BoxFollowsTheScreenHeight) {
  // The box keeps its size and stays centred: 18 more lines move it down by 9, so the first text
  // row goes from 7 to 16 and the bottom line from 21 to 30.
  Harness h(43);
  h.boot();
  writeBytes("twinx.hlp", crlf(numberedTopic("General:", 1)));
  h.keys("Down");
  h.run([](Twinx& t) { HELP(t.ui, "General:", 15, 5); });
  EXPECT_TEXT_AT(h, 16, 14, "Help line 01");
  EXPECT_TEXT_AT(h, 30, 29, "( Escape to Return )");
}


// The shipped help file, reached from the menus.
TEST(HelpFromMenus, AboutAndF1ShowTheirTopics) {
  // F1 follows the menu that is open: pressed at once it explains the main menu, after F or U the
  // menu just opened.
  struct Case {
    const char* script;
    const char* firstLine;
  } cases[] = {{"A", "                 t w i n x   1.1"},
               {"F F1", "THE FILE MENU"},
               {"F1", "THE MAIN MENU"},
               {"U F1", "THE UTILS MENU"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Harness h;
    h.boot();
    h.keys(c.script);
    h.mainMenu();
    EXPECT_TEXT_AT(h, 5, 11, "[ Help! ]");
    EXPECT_TEXT_AT(h, 7, 14, pad(c.firstLine));
  }
}

}  // namespace
}  // namespace twinx
