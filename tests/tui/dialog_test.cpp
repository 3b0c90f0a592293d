#include <gtest/gtest.h>

#include "tests/harness/harness.hpp"
#include "tui/dialog.hpp"
#include "tui/screen.hpp"

namespace twinx {
namespace {

// A message image of `n` records where record `no` has the given fields.
std::string messageImage(int no, const std::string& line1, const std::string& buttons, int count,
                         int def, const std::string& topic) {
  std::string image;
  for (int i = 1; i <= MessageCount; ++i) {
    std::string rec(137, ' ');
    if (i == no) {
      rec.replace(0, line1.size(), line1);
      rec.replace(102, buttons.size(), buttons);
      rec[121] = static_cast<char>('0' + count);
      rec[122] = static_cast<char>('0' + def);
      rec.replace(123, topic.size(), topic);
    }
    image += rec + "\r\n";
  }
  return image;
}

struct DialogKeys {
  const char* keys;
  int count;
  int def;
  int result;
};

TEST(DialogBox, KeysChooseButtons) {
  DialogKeys cases[] = {
      {"Enter", 1, 1, 1},      {"Tab Enter", 1, 1, 1},  {"Esc", 3, 1, 0},
      {"c", 3, 1, 3},          {"C", 3, 1, 3},          {"Right Right Enter", 3, 3, 2},
      {"ShiftTab Space", 3, 1, 3}, {"Left Enter", 2, 1, 2}, {"x Down Enter", 3, 2, 3},
  };
  for (const auto& c : cases) {
    test::Harness h(25);
    h.boot();
    h.keys(c.keys);
    DialogSpec spec;
    spec.lines = {"Question"};
    const std::vector<std::string> labels = {"OK", "Help", "Cancel"};
    spec.buttons.assign(labels.begin(), labels.begin() + c.count);
    spec.defaultButton = c.def;
    int result = -1;
    h.run([&](Twinx& t) { result = DIALOGBX(t.ui, spec, 9, 15, 5, 1, 7); });
    EXPECT_EQ(result, c.result) << c.keys;
  }
}

TEST(DialogBox, LayoutOfOneAndThreeButtonsAndTheBigBox) {
  test::Harness h(25);
  h.boot();
  h.keys("x");
  DialogSpec small;
  small.lines = {"Line one"};
  small.buttons = {"OK"};
  h.run([&](Twinx& t) { DIALOGBX(t.ui, small, 9, 15, 5, 1, 7); });
  EXPECT_TEXT_AT(h, 8, 19, "┌");
  EXPECT_TEXT_AT(h, 10, 22, "Line one");
  EXPECT_TEXT_AT(h, 14, 36, "┌──────┐");
  EXPECT_TEXT_AT(h, 15, 36, "│  OK  │");
  EXPECT_TEXT_AT(h, 16, 36, "└──────┘");
  EXPECT_TEXT_AT(h, 17, 19, "└");
  EXPECT_ATTR_AT(h, 15, 38, 0x71);  // the default button in the high colours
  EXPECT_ATTR_AT(h, 18, 21, 0x08);  // shadow below
  h.keys("x");
  DialogSpec big;
  big.big = true;
  big.lines = {"", "", "", "", "", "Sixth"};
  big.buttons = {"Use it", "Convrt", "Yes"};
  big.defaultButton = 2;
  h.run([&](Twinx& t) { DIALOGBX(t.ui, big, 9, 15, 5, 1, 7); });
  EXPECT_TEXT_AT(h, 15, 12, "Sixth");
  EXPECT_TEXT_AT(h, 18, 26, "│Use it│");
  EXPECT_TEXT_AT(h, 18, 46, "│ Yes  │");
  EXPECT_TEXT_AT(h, 20, 9, "└");
  h.keys("Esc");
  int result = -1;
  h.run([&](Twinx& t) { result = DIALOGBX(t.ui, DialogSpec{}, 9, 15, 5, 1, 7); });
  EXPECT_EQ(result, 0);
  EXPECT_TEXT_AT(h, 17, 19, "└");  // a small box again: the big box lasts one box only
}

// A box's words on one line (batch mode says them so): a blank line of the
// box ends a sentence.
TEST(Messages, TheWordsOfABoxOnOneLine) {
  const struct {
    std::vector<std::string> lines;
    const char* text;
  } cases[] = {
      {{"  The index is  ", "damaged   "}, "The index is damaged"},
      {{"cannot be written: Read-only file system", "", "The search stops here."}, "cannot be written: Read-only file system. The search stops here."},
      {{"Stop building the index?", "", "Yes or No"}, "Stop building the index? Yes or No"},
      {{"", "first", "", ""}, "first"},
  };
  for (const auto& c : cases) {
    DialogSpec spec;
    spec.lines = c.lines;
    EXPECT_EQ(dialogText(spec), c.text);
  }
}

TEST(Messages, PlaceholderButtonsAndHelpTopic) {
  test::Harness h(25);
  h.boot();
  parseMessages(h.t.ui, messageImage(3, "File @ is missing @ here", "OK    Help", 2, 1, "FileHelp:"));
  const MessageRecord& m = h.t.ui.Messages[3];
  EXPECT_EQ(m.buttonCount, 2);
  EXPECT_EQ(m.helpTopic, "FileHelp:");
  h.run([](Twinx& t) { SHOWMSG(t.ui, Msg::FileNotFound, {"CUST.DBF"}); });
  EXPECT_TEXT_AT(h, 10, 22, "File CUST.DBF is missing @ here");
  h.keys("Esc");
  DialogSpec twoButtons;
  twoButtons.buttons = {"OK", "Help"};
  int result = -1;
  h.run([&](Twinx& t) { result = DIALOGBX(t.ui, twoButtons, 9, 15, 5, 1, 7); });
  EXPECT_EQ(result, 0);
  h.keys("o");
  h.run([&](Twinx& t) { result = SHOWMSG(t.ui, Msg::FileNotFound); });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(h.t.ui.HelpTopic, "FileHelp:");
  EXPECT_TEXT_AT(h, 1, 1, "┌");  // the screen under the box is back
}

// A name in a message shows its own characters when it is UTF-8 and its
// bytes in code page 437 when it is not; a long line of lines wraps between
// characters, never inside one.
TEST(Messages, NamesShowTheirOwnCharacters) {
  const struct {
    std::string name, shown;
  } cases[] = {
      {"\xe6\x97\xa5\xe6\x9c\xac.DBF", "日本.DBF"},
      {"M\xc3\xbcller.DBF", "Müller.DBF"},
      {"M\x81ller.DBF", "Müller.DBF"},
  };
  for (const auto& c : cases) {
    test::Harness h(25);
    h.boot();
    parseMessages(h.t.ui, messageImage(3, "File @ is missing", "OK", 1, 1, "None"));
    h.run([&](Twinx& t) { SHOWMSG(t.ui, Msg::FileNotFound, {c.name}); });
    EXPECT_TEXT_AT(h, 10, 22, "File " + c.shown + " is missing ");
  }
  std::string wide;
  for (int i = 0; i < 30; ++i) wide += "\xe6\x97\xa5";  // 日: 90 bytes, 60 cells
  test::Harness h(25);
  h.boot();
  h.run([&](Twinx& t) { showLines(t.ui, {"x" + wide}, {"OK"}); });
  std::string first = "x", second;  // 56 bytes hold "x" and 18 of them
  for (int i = 0; i < 18; ++i) first += "日";
  for (int i = 18; i < 30; ++i) second += "日";
  EXPECT_TEXT_AT(h, 10, 12, first + "  ");
  EXPECT_TEXT_AT(h, 11, 12, second + "  ");
}

// Help is offered on the last button, also when that is a message's only
// button; Esc (result 0) and a topic of "None" offer none.
TEST(Messages, TheLastButtonShowsTheHelpTopicEvenWhenItIsTheOnlyOne) {
  const struct {
    const char* name;
    int count;
    const char* topic;
    const char* keys;
    int result;
    bool help;
  } cases[] = {
      {"one button, Enter", 1, "FileHelp:", "Enter", 1, true},
      {"one button, its letter", 1, "FileHelp:", "o", 1, true},
      {"one button, Esc", 1, "FileHelp:", "Esc", 0, false},
      {"one button, no topic", 1, "None", "Enter", 1, false},
      {"two buttons, the first", 2, "FileHelp:", "Enter", 1, false},
      {"two buttons, the last", 2, "FileHelp:", "Tab Enter", 2, true},
  };
  for (const auto& c : cases) {
    // Once with the help viewer left waiting for its key, once with it closed
    // so that SHOWMSG returns its button.
    for (const bool closeHelp : {false, true}) {
      test::Harness h(25);
      h.boot();
      parseMessages(h.t.ui, messageImage(5, "A message", c.count == 1 ? "OK" : "OK    Help", c.count, 1, c.topic));
      h.keys(std::string(c.keys) + (closeHelp && c.help ? " Esc" : ""));
      int result = -1;
      h.run([&](Twinx& t) { result = SHOWMSG(t.ui, Msg::InvalidFileName); });
      if (closeHelp)
        EXPECT_EQ(result, c.result) << c.name;
      else
        EXPECT_EQ(h.dump().find("Help!") != std::string::npos, c.help) << c.name << "\n" << h.dump();
    }
  }
}

TEST(Messages, ShippedFileHasEveryRecordAndTheCallersButtons) {
  test::Harness h(25);
  h.boot();
  const auto& m = h.t.ui.Messages;
  EXPECT_EQ(m[30].buttonCount, 2);  // 1 = overwrite, 2 = keep
  EXPECT_EQ(m[29].buttonCount, 2);  // 2 = end at once
  EXPECT_EQ(m[1].buttonCount, 3);   // 3 = abandon Use
  EXPECT_EQ(m[6].buttonCount, 2);   // 2 = Soundex
  for (int i = 1; i <= MessageCount; ++i) EXPECT_FALSE(m[i].helpTopic.empty()) << i;
  EXPECT_NE(m[26].lines[2].find('@'), std::string::npos);
  EXPECT_NE(m[26].lines[3].find('@'), std::string::npos);
  EXPECT_NE(m[27].lines[2].find('@'), std::string::npos);
}

// A message shows the texts it is given and no others: an argument of an
// earlier message never shows in a later one.
TEST(Messages, AMessageShowsOnlyTheTextsItIsGiven) {
  test::Harness h(25);
  h.boot();
  h.keys("Enter");
  h.run([](Twinx& t) { SHOWMSG(t.ui, Msg::FileNotFound, {"CUST.DBF"}); });
  EXPECT_EQ(h.shownArgs.line1, "CUST.DBF");
  h.run([](Twinx& t) { SHOWMSG(t.ui, Msg::FileNotFound); });  // the box waits
  EXPECT_EQ(h.shownMsg, Msg::FileNotFound);
  EXPECT_EQ(h.shownArgs.line1, "");
  EXPECT_TEXT_AT(h, 10, 22, "File" + std::string(34, ' '));
  EXPECT_TEXT_AT(h, 11, 22, "does not exist.");
}

// Batch mode says in words what a box would show: every record of the
// shipped file has words, the last one too, with its placeholders filled.
TEST(Messages, EveryMessageHasItsBatchText) {
  test::Harness h(25);
  h.boot();
  for (int i = 1; i <= MessageCount; ++i) EXPECT_FALSE(messageText(h.t.ui, static_cast<Msg>(i)).empty()) << i;
  EXPECT_EQ(messageText(h.t.ui, Msg::FieldNotInTable, {"CITY", "Sort Field"}),
            "Field CITY is not in the table: Sort Field is Not defined.");
  EXPECT_EQ(messageText(h.t.ui, Msg::None), "");
}

}  // namespace
}  // namespace twinx
