// Utils, Undo on the screen: the journal's actions newest first, and the
// undo of a search, of changes by hand and of a recall; a journal that
// cannot be written stops the change with a message.
#include <gtest/gtest.h>

#include <filesystem>

#include "params/screens/navigate.hpp"
#include "shell/searches.hpp"
#include "shell/menus.hpp"
#include "shell/undo.hpp"
#include "table/dbf.hpp"
#include "table/screens/records.hpp"
#include "tests/search/scenario.hpp"
#include "tui/dialog.hpp"

namespace twinx {
namespace {

using test::Field;

const std::vector<Field> kFields = {{"SORT", 'C', 2}, {"NAME", 'C', 6}};
constexpr size_t kHeader = 32 + 32 * 2 + 1, kLength = 9;

// Two pairs of equal records and one alone, sorted on SORT; record 5 was
// deleted before.
struct Screen {
  test::Harness h;
  std::string original;
  explicit Screen(const std::string& searchType = "Automatic") {
    h.boot();
    test::openSearchTable(h,
                          {kFields,
                           {test::record(kFields, {"AA", "ANN"}), test::record(kFields, {"AA", "ANN"}),
                            test::record(kFields, {"BB", "BOB"}), test::record(kFields, {"BB", "BOB"}),
                            test::record(kFields, {"CC", "CY"}, '*')}},
                          1, searchType);
    h.t.params.Search1FieldNo = 1;
    original = table();
  }
  std::string table() const { return test::readBytes("T.DBF"); }
  char mark(size_t n) const { return table()[kHeader + (n - 1) * kLength]; }
  void run(const std::string& keys, void (*body)(Twinx&)) {
    h.keys(keys);
    h.run(body);
  }
  // Utils, Undo of the newest action: list, Yes, the count box, the result.
  void undoNewest(const std::string& thenKeys = "Enter") { run("Enter y Enter " + thenKeys, UNDOMENU); }
  bool shows(const std::string& text) const { return h.dump().find(text) != std::string::npos; }
};

TEST(Undo, AnAutomaticSearchIsListedAndTakenBack) {
  Screen s;
  s.run("Enter Enter", PLAINSEARCH);
  EXPECT_EQ(s.mark(2), '*');
  EXPECT_EQ(s.mark(4), '*');
  s.run("", UNDOMENU);  // the list, waiting for a key
  EXPECT_TRUE(s.shows("#   1")) << s.h.dump();
  EXPECT_TRUE(s.shows("T.DBF         Automatic search          2 changes")) << s.h.dump();
  s.undoNewest("");  // the result, waiting for a key
  EXPECT_TRUE(s.shows("Undo of #1 (Automatic search")) << s.h.dump();
  EXPECT_TRUE(s.shows("Changes undone: 2")) << s.h.dump();
  EXPECT_TRUE(s.shows("Left alone, changed since: 0")) << s.h.dump();
  EXPECT_EQ(s.table(), s.original);
}

TEST(Undo, ARecordAnotherProgramChangedSinceIsLeftAloneAndListed) {
  Screen s;
  s.run("Enter Enter", PLAINSEARCH);
  // Another program writes a name into record 4, which stays deleted.
  std::string changed = s.table();
  changed.replace(kHeader + 3 * kLength, kLength, test::record(kFields, {"BB", "BOBBY"}, '*'));
  test::writeBytes("T.DBF", changed);
  s.undoNewest("");
  EXPECT_TRUE(s.shows("Changes undone: 1")) << s.h.dump();
  EXPECT_TRUE(s.shows("Left alone, changed since: 1")) << s.h.dump();
  EXPECT_TRUE(s.shows("  record 4")) << s.h.dump();
  std::string expected = changed;
  expected[kHeader + kLength] = ' ';
  EXPECT_EQ(s.table(), expected);
}

TEST(Undo, DeletionsAndASwapByHandAreTakenBackNewestFirst) {
  Screen s("Interactive");
  std::string table = s.table();
  table.replace(kHeader + 3 * kLength, kLength, test::record(kFields, {"BB", "BOBBY"}));
  test::writeBytes("T.DBF", table);
  s.original = table;
  // First pair: Delete 2. Second pair (records 3 and 4): swap NAME, then
  // Delete 1.
  s.run("2 F2 Down Down Enter Down Down Enter 1 Enter", PLAINSEARCH);
  EXPECT_EQ(s.mark(2), '*');
  EXPECT_EQ(s.mark(3), '*');
  EXPECT_EQ(s.table().substr(kHeader + 2 * kLength + 3, 6), "BOBBY ");
  EXPECT_EQ(s.table().substr(kHeader + 3 * kLength + 3, 6), "BOB   ");
  // By hand outside the search: F5 recalls record 5 on the top window.
  s.h.t.table.CurRec = 5;
  s.h.run([](Twinx& t) { SHOWCURRENT(t.ui, t.table, t.search); });
  s.run("", [](Twinx& t) { FKEYACTION(t, platform::keys::F5); });
  EXPECT_EQ(s.mark(5), ' ');
  s.run("", UNDOMENU);
  const std::string screen = s.h.dump();
  size_t byHand = screen.find("Changes by hand"), search = screen.find("Interactive search");
  ASSERT_NE(byHand, std::string::npos) << screen;
  ASSERT_NE(search, std::string::npos) << screen;
  EXPECT_LT(byHand, search) << "newest first";
  s.run("Down Enter y Enter Enter", UNDOMENU);  // the search
  std::string expected = s.original;
  expected[kHeader + 4 * kLength] = ' ';  // record 5 stays recalled
  EXPECT_EQ(s.table(), expected);
  s.undoNewest();  // the undo of the search is now the newest: undone too
  EXPECT_EQ(s.mark(2), '*');
  EXPECT_EQ(s.mark(3), '*');
}

// More actions than a list holds: its last line says how many more there
// are, and choosing it undoes nothing.
TEST(Undo, AListTooLongForTheScreenSaysHowManyMore) {
  Screen s;
  for (int k = 0; k < 450; ++k) {
    beginAction(s.h.t.table, ActionKind::Interactive, "");
    EXPECT_EQ(k % 2 == 0 ? MARKDELETED(s.h.t.table, 1) : CLEARDELETED(s.h.t.table, 1), Written);
    endAction(s.h.t.table);
  }
  const std::string before = s.table();
  s.run("End", UNDOMENU);
  EXPECT_TRUE(s.shows("... and 51 more lines: twinx --undo TABLE lists them all")) << s.h.dump();
  s.run("End Enter", UNDOMENU);
  EXPECT_EQ(s.table(), before);
}

TEST(Undo, ARecallIsTakenBack) {
  Screen s;
  s.run("Enter Enter", PLAINSEARCH);
  const std::string searched = s.table();
  // Yes, then any key
  s.run("y Enter", [](Twinx& t) { RECALL(t.ui, t.table, t.search, t.params); });
  EXPECT_EQ(s.mark(2), ' ');
  EXPECT_EQ(s.mark(5), ' ');
  s.undoNewest();
  EXPECT_EQ(s.table(), searched) << "marks recalled, the one from before the program's own too, are back";
}

TEST(Undo, AJournalThatCannotBeWrittenStopsTheChangeWithAMessage) {
  Screen s;
  std::filesystem::create_directory("T.TWJ");
  s.run("", PLAINSEARCH);
  EXPECT_TRUE(s.shows("T.TWJ cannot be written")) << s.h.dump();
  EXPECT_TRUE(s.shows("The search stops here")) << s.h.dump();
  s.run("Enter Enter", PLAINSEARCH);
  EXPECT_EQ(s.table(), s.original);
  EXPECT_EQ(s.h.t.search.AutoDeleted, 0);
  s.h.t.table.BottomShown = 4;
  s.run("", [](Twinx& t) { FKEYACTION(t, 62); });  // F4
  EXPECT_TRUE(s.shows("Nothing was changed.")) << s.h.dump();
  EXPECT_EQ(s.table(), s.original);
}

TEST(Undo, ADamagedJournalIsRefusedWithAMessage) {
  Screen s;
  s.run("Enter Enter", PLAINSEARCH);
  std::string journal = test::readBytes("T.TWJ");
  journal[journal.size() - 20] ^= 0x20;
  test::writeBytes("T.TWJ", journal);
  const std::string searched = s.table();
  s.run("", UNDOMENU);
  EXPECT_TRUE(s.shows("is damaged at byte")) << s.h.dump();
  EXPECT_TRUE(s.shows("Nothing is undone from it.")) << s.h.dump();
  s.run("Enter", UNDOMENU);
  EXPECT_EQ(s.table(), searched);
}

TEST(Undo, TheUtilsMenuKeepsItsItemsAndNeedsATable) {
  test::Harness h(25);
  h.boot();
  h.keys("u");
  h.run([](Twinx& t) { UTILMENU(t); });
  EXPECT_TEXT_AT(h, 25, 3, "Set colors Undo       Return");
  EXPECT_EQ(h.shownMsg, Msg::NoTableOpen);
}

}  // namespace
}  // namespace twinx
