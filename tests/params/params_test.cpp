#include "shell/params.hpp"

#include <gtest/gtest.h>

#include "params/paramrules.hpp"
#include "tests/params/scenario.hpp"
#include "tests/table/table_files.hpp"
#include "tui/dialog.hpp"

namespace twinx::test {
namespace {

using namespace std::string_literals;

// Rows of the dialog's items: item k on row 5 + k, from column 17.
int itemRow(int k) { return 5 + k; }

class ParamsBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.dir.copy("params/people.dbf", "PEOPLE.DBF");
    h.dir.copy("params/pzip.idx", "PZIP.IDX");
    h.boot();
    useTable(h, "PEOPLE.DBF");
    ASSERT_EQ(h.t.table.NoTableOpen, 0);
  }
  void dialog(const std::string& script) {
    h.shownMsg = Msg::None;
    h.keys(script);
    h.run([](Twinx& t) { PARAMSBOX(t); });
  }
  const std::string& param(int k) const { return h.t.params.Params[k]; }
  Harness h{25};
};

// A value that names a file shows the name's own characters, cut at the
// box's edge where it is too long, never into half a character.
TEST_F(ParamsBoxTest, FileNamesShowTheirOwnCharactersInsideTheBox) {
  std::string wide;
  for (int i = 0; i < 20; ++i) wide += "\xe6\x97\xa5";  // 日, 40 cells
  h.t.params.Params[IndexParam] = "\xe6\x97\xa5\xe6\x9c\xac.idx";
  h.t.params.Params[ReportParam] = wide + ".txt";
  h.t.params.Params[FormatParam] = "M\x81LLER.FMT";  // no UTF-8: code page 437
  dialog("");
  EXPECT_TEXT_AT(h, 9, 17, "Index           : 日本.idx ");
  EXPECT_TEXT_AT(h, 10, 17, "Format          : MüLLER.FMT ");
  // 31 cells of the value fit before the frame: 15 characters and a blank.
  EXPECT_TEXT_AT(h, 15, 17, "Print Report    : " + wide.substr(0, 45) + " ║");
}

// Field names in the table's code page (1252: STRAßE) show its letters in
// the field list and in the dialog's value.
TEST_F(ParamsBoxTest, FieldNamesShowTheLettersOfTheTablesCodePage) {
  TableImage image;
  image.fields = {{"STRA\xDF" "E", 'C', 8}, {"ORT", 'C', 8}};
  image.records = {"HAUPT   K\xD6LN    "};
  writeBytes("STR.DBF", buildTable(image));
  writeBytes("STR.CPG", "1252");
  useTable(h, "STR.DBF");
  ASSERT_EQ(h.t.table.NoTableOpen, 0);
  h.keys("1");
  h.run([](Twinx& t) { PARAMSBOX(t); });  // the field list stays open
  EXPECT_TEXT_AT(h, 16, 35, "STRAßE");
  dialog("1 Down Enter Esc");
  EXPECT_EQ(h.t.params.Search1FieldNo, 1);
  dialog("");
  EXPECT_TEXT_AT(h, itemRow(1), 17, "1st Search Field: STRAßE ");
}

TEST_F(ParamsBoxTest, ShowsTheTenParametersAndRestoresTheScreen) {
  const std::string before = h.dump();
  dialog("Esc");
  EXPECT_EQ(h.dump(), before);
  dialog("");
  const char* items[] = {
      "1st Search Field: Not defined", "2nd Search Field: Not defined",
      "Sort Field      : Not defined", "Index           : Not defined",
      "Format          : Not defined", "Soundex         : NO",
      "Alphanumer. only: NO",          "Search Type     : Interactive",
      "Exclude Field   : Not defined", "Print Report    : None",
  };
  for (int k = 1; k <= 10; ++k) EXPECT_TEXT_AT(h, itemRow(k), 17, items[k - 1]);
}

TEST_F(ParamsBoxTest, TogglesAndTheSearchTypeCycle) {
  dialog("S A A T Esc");
  EXPECT_EQ(param(SoundexParam), "YES");
  EXPECT_EQ(param(AlnumParam), "NO");
  EXPECT_EQ(param(SearchTypeParam), "Automatic");
  dialog("T");
  EXPECT_TEXT_AT(h, itemRow(8), 17, "Search Type     : Auto, Exclude...");
  dialog("T Esc");
  EXPECT_EQ(param(SearchTypeParam), "Interactive");
}

TEST_F(ParamsBoxTest, DisabledItemsFollowTheCurrentValues) {
  const uint8_t disabled = h.t.ui.attr(PickLetterSlot);
  dialog("T");  // Automatic, the box waits
  for (int k : {1, 2, 6, 7, 9}) EXPECT_ATTR_AT(h, itemRow(k), 18, disabled) << "item " << k;
  dialog("1 2 S A X Esc");  // none of the disabled items can be chosen
  EXPECT_EQ(param(Search1Param), NotDefined);
  EXPECT_EQ(param(SoundexParam), "NO");
  EXPECT_EQ(param(AlnumParam), "NO");
  EXPECT_TRUE(h.console.exhausted());
  // With "Auto, Exclude..." the exclude field can be chosen.
  dialog("T X Home Down Down Down Down Down Down Down Enter Esc");
  EXPECT_EQ(param(ExcludeParam), "PHONE\0\0\0\0\0"s);
  EXPECT_EQ(h.t.params.ExcludeFieldNo, 7);
}

TEST_F(ParamsBoxTest, FieldPicksStoreNameAndNumber) {
  dialog("1 Home Down Enter R Home Down Down Down Down Down Down Enter Esc");
  EXPECT_EQ(param(Search1Param), "LAST\0\0\0\0\0\0"s);
  EXPECT_EQ(h.t.params.Search1FieldNo, 1);
  EXPECT_EQ(param(SortParam), "ZIP\0\0\0\0\0\0\0"s);
  EXPECT_EQ(h.t.params.SortFieldNo, 6);
  // Esc in the field list changes nothing and leaves the dialog open.
  dialog("1 Esc S Esc");
  EXPECT_EQ(h.t.params.Search1FieldNo, 1);
  EXPECT_EQ(param(SoundexParam), "YES");
  // The list opens on the field held; "Not defined" clears it.
  dialog("1 Down Enter Esc");
  EXPECT_EQ(h.t.params.Search1FieldNo, 2);
  dialog("1 Home Enter Esc");
  EXPECT_EQ(param(Search1Param), NotDefined);
  EXPECT_EQ(h.t.params.Search1FieldNo, 0);
}

// Keys typed ahead of the field list ("1" then Down Enter in one burst) are
// thrown away when the list opens: it waits on "Not defined".
TEST_F(ParamsBoxTest, KeysTypedAheadOfTheFieldListAreDiscarded) {
  dialog("1 !Down !Enter");
  EXPECT_TEXT_AT(h, 15, 35, "Not defined");
  EXPECT_ATTR_AT(h, 15, 35, h.t.ui.attr(PickItemSlot));
  dialog("Esc Esc");
  EXPECT_EQ(param(Search1Param), NotDefined);
  EXPECT_EQ(h.t.params.Search1FieldNo, 0);
}

TEST_F(ParamsBoxTest, ExcludeFieldNeedsMoreThanOneField) {
  writeBytes("ONE.DBF", oneFieldTable());
  useTable(h, "ONE.DBF");
  ASSERT_EQ(h.t.table.FieldCount, 1);
  dialog("T T X Enter Esc");
  EXPECT_EQ(h.shownMsg, Msg::ExcludeNeedsTwoFields);
  EXPECT_EQ(param(ExcludeParam), NotDefined);
}

TEST_F(ParamsBoxTest, IndexIsPickedOpenedAndDropped) {
  dialog("I Enter Enter Enter");  // the mask *.idx, the file, the kind confirmed
  EXPECT_EQ(h.t.index.IndexInUse, 1);
  EXPECT_EQ(param(IndexParam), "PZIP.IDX");
  EXPECT_EQ(param(SortParam), "Index = ZIP");
  EXPECT_ATTR_AT(h, itemRow(3), 18, h.t.ui.attr(PickLetterSlot));
  dialog("I Del Del Del Del Del Del Del Del Enter Esc");  // an empty name
  EXPECT_EQ(h.t.index.IndexInUse, 0);
  EXPECT_EQ(param(IndexParam), NotDefined);
  EXPECT_EQ(param(SortParam), NotDefined);
  EXPECT_EQ(h.t.table.CurRec, 1);
}

TEST_F(ParamsBoxTest, AMissingIndexIsReportedAndTheDialogStays) {
  dialog("I \"GONE.IDX\" Enter Enter S Esc");
  EXPECT_EQ(h.shownMsg, Msg::FileNotFound);
  EXPECT_EQ(h.shownArgs.line1, "GONE.IDX");
  EXPECT_EQ(param(IndexParam), NotDefined);
  EXPECT_EQ(param(SoundexParam), "YES");
  EXPECT_EQ(h.t.index.IndexName, "GONE.IDX");  // offered next time
}

TEST_F(ParamsBoxTest, FormatSwitchesTheRecordLayout) {
  writeBytes("PEOPLE.FMT", "@ 2,0 SAY \"Name\" GET LAST\r\nREAD\r\n");
  dialog("F Enter Enter");  // the mask *.fmt, the file
  EXPECT_EQ(h.t.search.FormatActive, 1);
  EXPECT_EQ(param(FormatParam), "PEOPLE.FMT");
  EXPECT_TEXT_AT(h, 3, 2, "Name SMITH");
  dialog("Esc");
  EXPECT_TEXT_AT(h, 3, 2, "Name SMITH");  // the new layout is the saved screen
  dialog("F Del Del Del Del Del Del Del Del Del Del Enter Esc");
  EXPECT_EQ(h.t.search.FormatActive, 0);
  EXPECT_EQ(param(FormatParam), NotDefined);
  EXPECT_TEXT_AT(h, 3, 3, "LAST");
  EXPECT_TEXT_AT(h, 3, 14, "SMITH");
}

TEST_F(ParamsBoxTest, AFormatThatCannotBeUsedIsNotDefined) {
  writeBytes("EMPTY.FMT", "* no layout here\r\n");
  const struct {
    const char* name;
    Msg msg;
  } cases[] = {{"EMPTY.FMT", Msg::FormatUnusable}, {"GONE.FMT", Msg::FileNotFound}};
  for (const auto& c : cases) {
    dialog(std::string("F \"") + c.name + "\" Enter Enter Esc");
    EXPECT_EQ(h.shownMsg, c.msg) << c.name;
    EXPECT_EQ(param(FormatParam), NotDefined) << c.name;
    EXPECT_EQ(h.t.search.FormatActive, 0) << c.name;
  }
}

TEST_F(ParamsBoxTest, F1ShowsTheDialogsHelp) {
  dialog("F1 Esc S Esc");
  EXPECT_EQ(h.t.ui.HelpTopic, "HelpParms:");
  EXPECT_EQ(param(SoundexParam), "YES");
}

TEST_F(ParamsBoxTest, PrintReportOpensAReportFile) {
  dialog("P F \"out\" Enter Esc");
  EXPECT_EQ(param(ReportParam), "OUT.DEL");
  EXPECT_TRUE(h.t.params.ReportFile.isOpen());
}

}  // namespace
}  // namespace twinx::test
