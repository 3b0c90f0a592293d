/*
 * Drives the saving and loading of parameter files with scripted keys and checks the bytes on
 * disk, the screen and the program state. peopleLines gives the lines of a good file for the
 * copied PEOPLE.DBF, and sptImage turns them into bytes. A typical load test changes a line,
 * writes the file and passes its base name to load. State stays in h from one load to the next
 * within a test, so cases that need a known start set it up themselves. Keys are queued before the
 * run, and keys left over show that an expected step was not reached.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "params/paramrules.hpp"
#include "shell/params.hpp"
#include "shell/menus.hpp"
#include "tests/params/scenario.hpp"
#include "tests/reliability/child.hpp"
#include "tui/dialog.hpp"

namespace twinx::test {
namespace {

using namespace std::string_literals;

// Joins the lines without calling paramFileImage, so the expected bytes do not come from the
// writer they are compared with. The last line gets its CR LF too.
std::string sptImage(const std::vector<std::string>& lines) {
  std::string image;
  for (const auto& line : lines) image += line + "\r\n";
  return image;
}

// The position of a line is its parameter number, so lines[SortParam] is the sort field. In
// PEOPLE.DBF the names stand for LAST = field 1, ZIP = field 6 and PHONE = field 7, the numbers
// that the tests below expect.
std::vector<std::string> peopleLines() {
  return {"PEOPLE.DBF",       "LAST\0\0\0\0\0\0"s, "Not defined", "ZIP\0\0\0\0\0\0\0"s,
          "Not defined",      "Not defined",       "NO",          "NO",
          "Auto, Exclude...", "PHONE\0\0\0\0\0"s};
}

// Each test gets a new fixture, so files and state do not pass from one test to another. The table
// and its index are copied before boot.
class ParamFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.dir.copy("params/people.dbf", "PEOPLE.DBF");
    h.dir.copy("params/pzip.idx", "PZIP.IDX");
    h.boot();
  }
  // Clears shownMsg first, because a message from an earlier load would otherwise look like the
  // result of this one. With an empty script the run stops where the first key is wanted, which
  // leaves a dialog or message on the screen to be inspected.
  void load(const std::string& base, const std::string& script) {
    h.shownMsg = Msg::None;
    h.t.params.ParamFileName = base;
    h.keys(script);
    h.run([](Twinx& t) { LOADPARAMS(t); });
  }
  const std::string& param(int k) const { return h.t.params.Params[k]; }
  Harness h{25};
};

TEST_F(ParamFileTest, SavesTheParametersByteForByte) {
  useTable(h, "PEOPLE.DBF");
  auto& p = h.t.params;
  // Field names are taken from the table as stored, with their NUL fill, so the saved lines must
  // come out ten bytes long like those of peopleLines.
  p.Params[Search1Param] = h.t.table.FieldTable[1].name();
  p.Params[SortParam] = h.t.table.FieldTable[6].name();
  p.Params[SearchTypeParam] = "Auto, Exclude...";
  p.Params[ExcludeParam] = h.t.table.FieldTable[7].name();
  p.Params[ReportParam] = "REPORT.DEL";  // not stored
  h.keys("\"pa1\" Enter");  // letters only, in upper case
  h.run([](Twinx& t) { paramSaveDialog(t); });
  EXPECT_EQ(p.ParamFileName, "PA");
  EXPECT_EQ(readBytes("PA.spt"), sptImage(peopleLines()));
}

TEST_F(ParamFileTest, NothingIsWrittenWithoutAValidName) {
  useTable(h, "PEOPLE.DBF");
  // A single dot within a name is accepted elsewhere (A.B), but two in a row are not. The message
  // is reset for each name so that one refusal cannot stand in for the next.
  for (const char* name : {"A..B", "A B", "A,B", ""}) {
    h.shownMsg = Msg::None;
    h.t.params.ParamFileName = name;
    h.keys("Enter");
    h.run([](Twinx& t) { SAVEPARAMS(t); });
    EXPECT_EQ(h.shownMsg, Msg::InvalidFileName) << name;
  }
  // Esc must drop a name already typed, and Enter on an empty name must end the dialog without a
  // save.
  for (const char* script : {"\"PB\" Esc", "Enter"}) {
    h.t.params.ParamFileName.clear();
    h.keys(script);
    h.run([](Twinx& t) { paramSaveDialog(t); });
    EXPECT_TRUE(h.console.exhausted()) << script;
  }
  // Looks for the extension rather than for given names, so a file written under a shortened or
  // altered name by either loop is found as well.
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    EXPECT_NE(entry.path().extension(), ".spt") << entry.path();
  }
}

// A save is made whole or not at all. With no room for the new file (a
// size limit, as on a full disk) the old file stays as it was and nothing
// else is left beside it; File, Save says so and the File menu stays up,
// while the failure handler's save, the last one, ends with the error.
TEST_F(ParamFileTest, AFailedSaveKeepsTheOldFileAndTheSession) {
  const struct {
    const char* what;
    std::function<void(Twinx&)> body;
    // A limit of 10 cannot hold even the first line: PEOPLE.DBF with its CR LF takes 12 bytes. The
    // write therefore fails partway, not at the opening of the file.
    rlim_t limit;  // bytes any file may reach
    bool readOnly;  // the old file, for users the permissions bind
    const char* outcome;
  } cases[] = {
      {"File, Save", [](Twinx& t) { FILEMENU(t); }, 10, false, "message 10 KEEP.spt; menu Use    Info"},
      {"failure handler", [](Twinx& t) { ERRTRAP(t, 5); }, 10, false,
       "message 10 KEEP.spt; ended 1 Error #: 27 encountered.Terminating program."},
      {"a read-only file", [](Twinx& t) { FILEMENU(t); }, RLIM_INFINITY, true,
       "message 10 KEEP.spt; menu Use    Info"},
  };
  const std::string old = sptImage(peopleLines());
  for (const auto& c : cases) {
    if (c.readOnly && geteuid() == 0) continue;
    std::filesystem::remove("KEEP.spt");
    writeBytes("KEEP.spt", old);
    if (c.readOnly) std::filesystem::permissions("KEEP.spt", std::filesystem::perms::owner_read);
    useTable(h, "PEOPLE.DBF");
    h.t.params.ParamFileName = "KEEP";
    // The body runs in a child process because a file size limit holds for the whole process. The
    // parent stays free of it and can write KEEP.spt for the next case. The state changed in the
    // child is lost with it, so what matters comes back as one string.
    const std::string outcome = runChildCapture([&] {
      if (c.limit != RLIM_INFINITY) limitFileSize(c.limit);
      h.keys("s Enter Enter");
      h.run(c.body);
      std::string seen = "message " + std::to_string(static_cast<int>(h.shownMsg)) + " " + h.shownArgs.line1 + "; ";
      if (h.exitStatus) return seen + "ended " + std::to_string(*h.exitStatus) + " " + h.exitMessage;
      // Eleven characters from column 3 cover "Use    Info", enough to tell that the File menu is
      // up again after the message.
      return seen + "menu " + h.row(25, 3, 11);
    });
    EXPECT_EQ(outcome, c.outcome) << c.what;
    EXPECT_EQ(readBytes("KEEP.spt"), old) << c.what;
    // A new file that was begun and then given up would show here, whatever name it had.
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "KEEP.spt" || name == "PEOPLE.DBF" || name == "PZIP.IDX") << name;
    }
  }
}

TEST_F(ParamFileTest, ARoundTripRestoresValuesAndFieldNumbers) {
  writeBytes("P1.spt", sptImage(peopleLines()));
  useTable(h, "PEOPLE.DBF");
  // Set before the load to show that the report is reset: it is not stored in the file, so it must
  // come back as None and not keep its old value.
  h.t.params.Params[ReportParam] = "REPORT.DEL";
  load("P1", "");  // left waiting in the dialog
  EXPECT_EQ(h.t.table.NoTableOpen, 0);
  EXPECT_TEXT_AT(h, 13, 17, "Search Type     : Auto, Exclude...");
  EXPECT_TEXT_AT(h, 14, 17, "Exclude Field   : PHONE");
  h.keys("Esc");
  // The load above ran out of keys inside the dialog, so the dialog is entered again to let Esc
  // close it.
  h.run([](Twinx& t) { PARAMSBOX(t); });
  const auto lines = peopleLines();
  for (int k = 0; k <= 9; ++k) EXPECT_EQ(param(k), lines[k]) << "parameter " << k;
  EXPECT_EQ(param(ReportParam), "None");
  // The numbers are worked out from the names during the load, as the file holds names alone. "Not
  // defined" gives 0.
  EXPECT_EQ(h.t.params.Search1FieldNo, 1);
  EXPECT_EQ(h.t.params.Search2FieldNo, 0);
  EXPECT_EQ(h.t.params.SortFieldNo, 6);
  EXPECT_EQ(h.t.params.ExcludeFieldNo, 7);

  // The name is set directly, since the save dialog drops digits: "pa1" became PA in the first
  // test. Equal bytes in P1 and P2 show that loading and saving lose nothing.
  h.t.params.ParamFileName = "P2";
  h.run([](Twinx& t) { SAVEPARAMS(t); });
  EXPECT_EQ(readBytes("P2.spt"), readBytes("P1.spt"));
}

TEST_F(ParamFileTest, NamesAreMatchedWithOrWithoutTheirNulFill) {
  auto lines = peopleLines();
  // Four bytes without fill here, ten with fill on the next line. Both must find their field, and
  // the short one is replaced by the stored ten-byte form, which a later save would then write.
  lines[1] = "LAST";
  lines[2] = "FIRST\0\0\0\0\0"s;
  writeBytes("P1.spt", sptImage(lines));
  load("P1", "Esc");
  EXPECT_EQ(param(Search1Param), "LAST\0\0\0\0\0\0"s);
  EXPECT_EQ(h.t.params.Search1FieldNo, 1);
  EXPECT_EQ(h.t.params.Search2FieldNo, 2);
  EXPECT_EQ(h.t.params.ExcludeFieldNo, 7);
}

TEST_F(ParamFileTest, AFieldTheTableDoesNotHaveIsNamedAndNotDefined) {
  const struct {
    int line;  // of the parameter file, 0-based
    const char* label;
  } cases[] = {
      {Search1Param, "1st Search Field"},
      {Search2Param, "2nd Search Field"},
      {SortParam, "Sort Field"},
      {ExcludeParam, "Exclude Field"},
  };
  for (const auto& c : cases) {
    auto lines = peopleLines();
    lines[c.line] = "GONE\0\0\0\0\0\0"s;
    writeBytes("P1.spt", sptImage(lines));
    // Loaded twice: this run stops at the message so that its text can be read from the screen,
    // and the second one answers it and goes on to the dialog.
    load("P1", "");  // the message waits for its key
    EXPECT_EQ(h.shownMsg, Msg::FieldNotInTable) << c.label;
    EXPECT_TEXT_AT(h, 10, 22, "Field GONE is not in the table:") << c.label;
    EXPECT_TEXT_AT(h, 11, 22, std::string(c.label) + " is Not defined.") << c.label;
    load("P1", "Enter Esc");
    EXPECT_TRUE(h.console.exhausted()) << c.label;
    EXPECT_EQ(param(c.line), NotDefined) << c.label;
    const ParamState& p = h.t.params;
    // One sum checks the four numbers. A complete file gives 1 + 0 + 6 + 7 = 14; without the sort
    // field it must be 1 + 0 + 7 = 8. For the 2nd search field it stays 14, because that number
    // was 0 already.
    EXPECT_EQ(p.Search1FieldNo + p.Search2FieldNo + p.SortFieldNo + p.ExcludeFieldNo,
              (c.line == Search1Param ? 0 : 1) + (c.line == SortParam ? 0 : 6) +
                  (c.line == ExcludeParam ? 0 : 7))
        << c.label;
    // The other parameters are as the file gave them.
    for (int k = 1; k <= 9; ++k) {
      if (k != c.line) EXPECT_EQ(param(k), lines[static_cast<size_t>(k)]) << c.label << " " << k;
    }
  }
}

TEST_F(ParamFileTest, ATablePathWithBackslashesLoads) {
  std::filesystem::create_directory("DATA");
  // Moved, not copied: with no PEOPLE.DBF left in the current directory, a load that ignored the
  // directory part would fail.
  std::filesystem::rename("PEOPLE.DBF", "DATA/PEOPLE.DBF");
  for (const char* path : {"DATA\\PEOPLE.DBF", "data\\people.dbf", "DATA/PEOPLE.DBF"}) {
    auto lines = peopleLines();
    lines[0] = path;
    writeBytes("P1.spt", sptImage(lines));
    load("P1", "Esc");
    EXPECT_EQ(h.t.table.NoTableOpen, 0) << path;
    // The path is matched to the file whatever its slashes and case, but the name is kept as the
    // parameter file spells it. A save would otherwise change the first line.
    EXPECT_EQ(h.t.table.TableName, path);
    EXPECT_EQ(h.t.table.RecCount, PeopleCount) << path;
  }
}

// File, Load reads the file picked: A.B.spt is A.B, not A.
TEST_F(ParamFileTest, LoadReadsTheFilePickedWithItsDots) {
  writeBytes("A.B.spt", sptImage(peopleLines()));
  auto other = peopleLines();
  // There is no OTHER.DBF, so picking A.spt by cutting A.B at its dot would show in the table name
  // and in NoTableOpen.
  other[0] = "OTHER.DBF";
  writeBytes("A.spt", sptImage(other));
  h.keys("F L Enter Esc");  // A.B.spt sorts first
  h.mainMenu();
  EXPECT_EQ(h.t.params.ParamFileName, "A.B");
  EXPECT_EQ(h.t.table.TableName, "PEOPLE.DBF") << h.dump();
  EXPECT_EQ(h.t.table.NoTableOpen, 0);
}

TEST_F(ParamFileTest, AFailedLoadLeavesNoTableAndTheDefaults) {
  writeBytes("JUNK.DBF", "this is not a table at all, just some text\r\n");
  auto nine = peopleLines();
  nine.pop_back();
  auto missing = peopleLines();
  missing[0] = "GONE.DBF";
  auto junk = peopleLines();
  junk[0] = "JUNK.DBF";
  auto mask = peopleLines();
  mask[0] = "PEO*.DBF";  // matches PEOPLE.DBF, but names no file
  const struct {
    const char* what;
    std::optional<std::string> image;  // none: no parameter file
    Msg msg;
    std::string arg;
  } cases[] = {
      {"no parameter file", std::nullopt, Msg::FileNotFound, "P1.spt"},
      {"empty file", "", Msg::ParamFileShort, ""},
      {"nine lines", sptImage(nine), Msg::ParamFileShort, ""},
      {"table missing", sptImage(missing), Msg::FileNotFound, "GONE.DBF"},
      {"a mask for the table", sptImage(mask), Msg::FileNotFound, "PEO*.DBF"},
      {"not a table", sptImage(junk), Msg::FileNotATable, "JUNK.DBF"},
  };
  for (const auto& c : cases) {
    // Each case starts with an open table, a search type that is not the default and an open
    // report. Without them, a load that failed and reset nothing would pass too.
    useTable(h, "PEOPLE.DBF");
    h.t.params.Params[SearchTypeParam] = "Automatic";
    h.run([](Twinx& t) { REPORTLINE("OLD.DEL", t.params.ReportFile, "", t.params.ReportError); });
    std::filesystem::remove("P1.spt");
    if (c.image) writeBytes("P1.spt", *c.image);
    load("P1", "Enter");
    EXPECT_EQ(h.shownMsg, c.msg) << c.what;
    // The cases for a short file give no argument, so the one shown with that message is left
    // unchecked.
    if (!c.arg.empty()) {
      EXPECT_EQ(h.shownArgs.line1, c.arg) << c.what;
    }
    EXPECT_EQ(h.t.table.NoTableOpen, 1) << c.what;
    EXPECT_FALSE(h.t.params.ReportFile.isOpen()) << c.what;
    ParamState defaults;
    setDefaultParams(defaults);
    // Starts at 1 because setDefaultParams leaves parameter 0, the table name, as it was; defaults
    // holds no useful value to compare it with.
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(param(k), defaults.Params[k]) << c.what << " " << k;
    EXPECT_TRUE(h.console.exhausted()) << c.what;
  }
}

TEST_F(ParamFileTest, ATableThatCannotBeOpenedStopsWithMessage19) {
  const struct {
    const char* what;
    std::function<void()> make;  // PEOPLE.DBF as a table that cannot be opened
    bool forOthersOnly;          // permissions do not bind the super-user
  } cases[] = {
      {"a read-only file",
       [] { std::filesystem::permissions("PEOPLE.DBF", std::filesystem::perms::owner_read); }, true},
      // A program that is running cannot be opened for writing by anyone.
      {"a running program",
       [] {
         std::filesystem::remove("PEOPLE.DBF");
         std::filesystem::create_symlink("/proc/self/exe", "PEOPLE.DBF");
       },
       false},
  };
  writeBytes("P1.spt", sptImage(peopleLines()));
  for (const auto& c : cases) {
    if (c.forOthersOnly && geteuid() == 0) continue;
    // Removes the directory entry itself, so the copy neither meets a read-only file nor writes
    // through the link to the running program.
    std::filesystem::remove("PEOPLE.DBF");
    h.dir.copy("params/people.dbf", "PEOPLE.DBF");
    c.make();
    load("P1", "Enter");
    EXPECT_EQ(h.shownMsg, Msg::CannotOpenReadWrite) << c.what;
    EXPECT_EQ(h.t.table.NoTableOpen, 1) << c.what;
    // The file asks for "Auto, Exclude...", so Interactive shows that the defaults were put back
    // and not the values of the file.
    EXPECT_EQ(param(SearchTypeParam), "Interactive") << c.what;
    EXPECT_TRUE(h.console.exhausted()) << c.what;
  }
}

TEST_F(ParamFileTest, TheNamedIndexIsOpenedOrDropped) {
  auto lines = peopleLines();
  // With an index the sort parameter describes the index and is no field name, so it must not be
  // looked up in the table.
  lines[3] = "Index = ZIP";
  lines[4] = "PZIP.IDX";
  writeBytes("P1.spt", sptImage(lines));
  load("P1", "Enter Esc");  // the index kind is confirmed
  EXPECT_EQ(h.t.index.IndexInUse, 1);
  EXPECT_EQ(param(IndexParam), "PZIP.IDX");
  EXPECT_EQ(param(SortParam), "Index = ZIP");

  // Sort and index go together: lines[3] still says "Index = ZIP", yet it has to fall back to "Not
  // defined" with the missing index. The table stays open all the same.
  lines[4] = "GONE.IDX";
  writeBytes("P1.spt", sptImage(lines));
  load("P1", "Enter Esc");
  EXPECT_EQ(h.shownMsg, Msg::FileNotFound);
  EXPECT_EQ(h.shownArgs.line1, "GONE.IDX");
  EXPECT_EQ(h.t.index.IndexInUse, 0);
  EXPECT_EQ(param(IndexParam), NotDefined);
  EXPECT_EQ(param(SortParam), NotDefined);
  EXPECT_EQ(h.t.table.NoTableOpen, 0);
}

TEST_F(ParamFileTest, TheNamedFormatLaysOutTheRecords) {
  writeBytes("PEOPLE.FMT", "@ 2,0 SAY \"Name\" GET LAST\r\n@ 3,0 SAY \"City\" GET CITY\r\nREAD\r\n");
  auto lines = peopleLines();
  lines[5] = "PEOPLE.FMT";
  writeBytes("P1.spt", sptImage(lines));
  load("P1", "Esc");
  EXPECT_EQ(h.t.search.FormatActive, 1);
  // Row 2, column 0 of the format file lands on screen row 3, column 2, and the field value
  // follows its SAY text after one blank.
  EXPECT_TEXT_AT(h, 3, 2, "Name SMITH");
  EXPECT_TEXT_AT(h, 4, 2, "City SPRINGFIELD");

  // A format file that is gone is reported as gone and not used.
  lines[5] = "GONE.FMT";
  writeBytes("P1.spt", sptImage(lines));
  load("P1", "Enter Esc");
  EXPECT_EQ(h.shownMsg, Msg::FileNotFound);
  EXPECT_EQ(h.shownArgs.line1, "GONE.FMT");
  EXPECT_EQ(h.t.search.FormatActive, 0);
  EXPECT_EQ(param(FormatParam), NotDefined);
  EXPECT_TEXT_AT(h, 3, 3, "LAST");

  // "Not defined" with blanks after it is no format either, after a file
  // that had one.
  lines[5] = "PEOPLE.FMT";
  writeBytes("P1.spt", sptImage(lines));
  load("P1", "Esc");
  // The check that follows means something only if a format was in use before, hence ASSERT.
  ASSERT_EQ(h.t.search.FormatActive, 1);
  lines[5] = "Not defined  ";
  writeBytes("P1.spt", sptImage(lines));
  load("P1", "Esc");
  EXPECT_EQ(h.t.search.FormatActive, 0);
  EXPECT_EQ(param(FormatParam), NotDefined);
}

// A file from DOS may end in its end-of-file byte, here right after the
// last value.
TEST_F(ParamFileTest, TheEndOfFileByteEndsTheLastValue) {
  std::string image = sptImage(peopleLines());
  // Cuts the last CR LF, so the 1A touches the NUL fill of PHONE. textLines keeps such a byte, as
  // SplitsLines shows, so the load has to take it off or the exclude field would not be found.
  image.resize(image.size() - 2);
  writeBytes("P1.spt", image + "\x1a");
  load("P1", "Esc");
  EXPECT_EQ(h.shownMsg, Msg::None);
  EXPECT_EQ(param(ExcludeParam), "PHONE\0\0\0\0\0"s);
  EXPECT_EQ(h.t.params.ExcludeFieldNo, 7);
}

TEST_F(ParamFileTest, FileLoadPicksAParameterFile) {
  writeBytes("B.SPT", sptImage(peopleLines()));
  writeBytes("A.SPT", sptImage(peopleLines()));
  // The list is sorted, so Down reaches B although it was written first. The files end in .SPT, so
  // the extension counts in upper case too.
  h.keys("Down Enter Esc");
  h.run([](Twinx& t) { fileLoad(t); });
  EXPECT_EQ(h.t.params.ParamFileName, "B");
  EXPECT_EQ(h.t.table.NoTableOpen, 0);

  // Names that differ in case only are two files: each loads itself.
  auto gone = peopleLines();
  gone[0] = "GONE.DBF";
  writeBytes("CASE.SPT", sptImage(peopleLines()));
  writeBytes("CASE.spt", sptImage(gone));
  std::vector<int> opened;
  for (const char* keys : {"Home Enter", "Home Down Enter"}) {
    std::filesystem::remove("A.SPT");
    std::filesystem::remove("B.SPT");
    h.keys(std::string(keys) + " Enter Esc");
    h.run([](Twinx& t) { fileLoad(t); });
    opened.push_back(h.t.table.NoTableOpen == 0 ? 1 : 0);
  }
  // Which of the two names comes first is left open. One loads PEOPLE.DBF and the other fails on
  // GONE.DBF, so the sum is 1 in either order; loading the same file twice would give 0 or 2.
  EXPECT_EQ(opened[0] + opened[1], 1);

  // A harness with no parameter file to offer: the load must end with a message and leave the name
  // empty.
  Harness empty(25);
  empty.boot();
  empty.keys("Enter");
  empty.run([](Twinx& t) { fileLoad(t); });
  EXPECT_EQ(empty.shownMsg, Msg::NoFileMatches);
  EXPECT_EQ(empty.t.table.NoTableOpen, 1);
  EXPECT_TRUE(empty.t.params.ParamFileName.empty());
}

TEST_F(ParamFileTest, UseAndTheFailureHandlerOfferTheSaveDialog) {
  const struct {
    const char* what;
    const char* script;
    std::function<void(Twinx&)> body;
  } cases[] = {
      {"File, Use", "U y \"keep\" Enter Esc R", [](Twinx& t) { FILEMENU(t); }},
      {"failure handler", "s \"keep\" Enter", [](Twinx& t) { ERRTRAP(t, 5); }},
  };
  for (const auto& c : cases) {
    // Without this the second case could pass on the file saved by the first.
    std::filesystem::remove("KEEP.spt");
    useTable(h, "PEOPLE.DBF");
    h.t.params.Params[SortParam] = h.t.table.FieldTable[6].name();
    h.keys(c.script);
    h.run(c.body);
    auto lines = peopleLines();
    // No search type or fields are set here apart from the sort field, so the lines that
    // peopleLines fills for them go back to their defaults.
    lines[1] = NotDefined;
    lines[8] = "Interactive";
    lines[9] = NotDefined;
    EXPECT_EQ(readBytes("KEEP.spt"), sptImage(lines)) << c.what;
    EXPECT_TRUE(h.console.exhausted()) << c.what;
  }
}

}  // namespace
}  // namespace twinx::test
