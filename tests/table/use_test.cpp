// File, Use and File, Info as the user meets them.
#include <gtest/gtest.h>
#include <unistd.h>

#include "shell/session.hpp"
#include "table/dbf.hpp"
#include "table/screens/open.hpp"
#include "tui/dialog.hpp"
#include "tests/harness/harness.hpp"
#include "tests/table/table_files.hpp"

namespace twinx {
namespace {

using test::buildTable;
using test::Harness;
using test::TableImage;
using test::writeBytes;

TableImage customers() {
  TableImage t;
  t.fields = {{"NAME", 'C', 20}, {"CITY", 'C', 12}, {"ZIP", 'C', 5}};
  t.records = {"SMITH               BOSTON      02134", "JONES               DALLAS      75201"};
  return t;
}

// Use from the File menu of the main menu, then leave the menus.
void use(Harness& h, const std::string& answer) {
  h.keys("F U " + answer);
  h.mainMenu();
}

// The counter of an empty table blinks from the start: its record 1 lies
// beyond the end.
TEST(Use, TheCounterBlinksOverAnEmptyTable) {
  for (const bool empty : {false, true}) {
    Harness h(25);
    TableImage image = customers();
    if (empty) image.records.clear();
    writeBytes("T.DBF", buildTable(image));
    h.boot();
    use(h, "\"T\" Enter");
    ASSERT_EQ(h.t.table.NoTableOpen, 0);
    EXPECT_TEXT_AT(h, 1, 40, "(Reading:         1 )");
    EXPECT_EQ((h.attr(1, 58) & 0x80) != 0, empty) << h.dump();  // the blink bit
  }
}

TEST(Use, NamesAreFoundCaseBlindAndGetTheirExtension) {
  struct Case {
    const char* file;
    const char* typed;
    const char* opened;
  } cases[] = {
      {"customer.DBF", "\"CUSTOMER\"", "CUSTOMER.dbf"},
      {"CUSTOMER.dbf", "\"customer\"", "customer.dbf"},
      {"CUSTOMER.DAT", "\"CUSTOMER.DAT\"", "CUSTOMER.DAT"},
  };
  for (const Case& c : cases) {
    Harness h(25);
    writeBytes(c.file, buildTable(customers()));
    h.boot();
    use(h, std::string(c.typed) + " Enter");
    SCOPED_TRACE(h.dump());
    EXPECT_EQ(h.t.table.NoTableOpen, 0) << c.typed;
    EXPECT_EQ(h.t.table.TableName, c.opened);
    EXPECT_EQ(h.t.params.Params[TableParam], c.opened);
    EXPECT_TEXT_AT(h, 1, 2, std::string("(File: ") + c.opened + " )");
    EXPECT_TEXT_AT(h, 1, 40, "(Reading:         1 )");
    // Names in the top window, record 1's values, the field list below.
    EXPECT_TEXT_AT(h, 3, 3, "NAME       SMITH               ");
    EXPECT_TEXT_AT(h, 5, 3, "ZIP        02134");
    EXPECT_TEXT_AT(h, 12, 3, "Field Name");
    EXPECT_TEXT_AT(h, 14, 3, "NAME");
    EXPECT_TEXT_AT(h, 14, 17, "C");
    EXPECT_TEXT_AT(h, 14, 33, " 20");
    EXPECT_TEXT_AT(h, 16, 33, " 5");
  }
}

TEST(Use, ParametersStartFromTheirDefaults) {
  Harness h(25);
  writeBytes("CUST.DBF", buildTable(customers()));
  h.boot();
  h.t.params.Params[SortParam] = "ZIP";
  h.t.params.Search1FieldNo = 2;
  h.t.search.FormatActive = 1;
  use(h, "\"CUST.DBF\" Enter");
  const char* expected[] = {"CUST.DBF", "Not defined", "Not defined", "Not defined", "Not defined",
                            "Not defined", "NO", "NO", "Interactive", "Not defined", "None"};
  for (int i = 0; i <= 10; ++i) EXPECT_EQ(h.t.params.Params[i], expected[i]) << i;
  EXPECT_EQ(h.t.params.Search1FieldNo, 0);
  EXPECT_EQ(h.t.search.FormatActive, 0);
  EXPECT_EQ(h.t.table.CurRec, 1);
  EXPECT_EQ(h.t.table.BottomRec, 0);
  EXPECT_EQ(h.t.table.RecCount, 2);
  EXPECT_EQ(h.t.table.FieldListShown, 1);
}

TEST(Use, MasksListTheFiles) {
  for (bool pick : {false, true}) {
    Harness h(25);
    std::filesystem::create_directory("data");
    writeBytes("data/only.dbf", buildTable(customers()));
    writeBytes("data/notes.txt", "x");
    h.boot();
    h.keys(std::string("F U \"data\\*.dbf\" Enter") + (pick ? " Enter" : ""));
    h.mainMenu();
    if (!pick) {
      EXPECT_NE(h.dump().find("only.dbf"), std::string::npos) << h.dump();
      EXPECT_EQ(h.dump().find("notes.txt"), std::string::npos) << h.dump();
    } else {
      EXPECT_EQ(h.t.table.NoTableOpen, 0) << h.dump();
      EXPECT_EQ(h.t.table.TableName, "data\\only.dbf");
      EXPECT_TEXT_AT(h, 3, 14, "SMITH");
    }
  }
}

// A picked name of 100 characters: the title keeps clear of "(Reading:" and
// the frame's corner, the next Use shows it inside the input field, and a
// message naming it stays inside its box.
TEST(Use, ALongNameStaysInsideTheTitleTheFieldAndTheMessage) {
  const std::string name = std::string(92, 'n') + "_END.dbf";
  Harness h(25);
  writeBytes(name, buildTable(customers()));
  writeBytes("S.DBF", buildTable(customers()));
  h.boot();
  h.keys("F U \"*.dbf\" Enter End Enter");  // the list: S.DBF, then the long name
  h.mainMenu();
  ASSERT_EQ(h.t.table.TableName, name) << h.dump();
  EXPECT_TEXT_AT(h, 1, 2, "(File: ..." + std::string(18, 'n') + "_END.dbf )");
  EXPECT_TEXT_AT(h, 1, 40, "(Reading:         1 )");
  EXPECT_TEXT_AT(h, 1, 61, "───────────────────┐");

  h.keys("F U n");  // no saving first; the input box, preset with the long name
  h.mainMenu();
  EXPECT_TEXT_AT(h, 11, 28, "[" + name.substr(0, 38) + "]");
  EXPECT_TEXT_AT(h, 11, 71, "║");
  EXPECT_TEXT_AT(h, 11, 72, std::string(8, ' ') + "│");

  h.keys("Home CtrlEnd \"S\" Enter");  // a short name: the title is clean again
  h.run([](Twinx& t) { USETABLE(t); });
  EXPECT_TEXT_AT(h, 1, 1, "┌(File: S.dbf )────");
  EXPECT_TEXT_AT(h, 1, 80, "┐");

  h.run([&](Twinx& t) { SHOWMSG(t.ui, Msg::FileNotFound, {name}); });  // the box waits
  EXPECT_TEXT_AT(h, 8, 61, "┐");
  for (int row = 9; row <= 16; ++row) EXPECT_TEXT_AT(h, row, 61, "│") << row;
  EXPECT_TEXT_AT(h, 17, 61, "┘");
}

// A picked name is opened as the bytes the directory holds, whatever they
// are; the list, the title and the input field show a UTF-8 name with its
// own characters (a double-width one in two cells) and any other name byte
// by byte in code page 437.
TEST(Use, APickedNameOpensAsItsOwnBytes) {
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"\xe6\x97\xa5\xe6\x9c\xac.dbf", "日本.dbf"},
      {"caf\xc3\xa9.dbf", "café.dbf"},
      {"M\xc3\xbcller.dbf", "Müller.dbf"},
      {"\xd0\x9c\xd0\xb8\xd1\x80.dbf", "Мир.dbf"},  // no code page 437 character
      {"cav\xe9.dbf", "cavΘ.dbf"},    // no UTF-8: the bytes in code page 437
      {"M\x81ller.dbf", "Müller.dbf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    Harness h(25);
    writeBytes(c.name, buildTable(customers()));
    h.boot();
    use(h, "\"*.dbf\" Enter");  // the list waits
    EXPECT_TEXT_AT(h, 7, 34, c.shown + " ");
    const std::string title = "(File: " + c.shown + " )";
    h.keys("Enter Enter");  // the field holds the mask still; the name is picked
    h.run([](Twinx& t) { USETABLE(t); });
    EXPECT_EQ(h.t.table.NoTableOpen, 0) << title << "\n" << h.dump();
    EXPECT_EQ(h.t.table.TableName, c.name);
    EXPECT_EQ(h.t.params.Params[TableParam], c.name);
    EXPECT_TEXT_AT(h, 1, 2, title + "─");
    EXPECT_EQ(h.t.table.RecCount, 2);
    // Use again: the field shows the name; Enter on it opens the same file.
    h.keys("F U n");
    h.mainMenu();
    EXPECT_TEXT_AT(h, 11, 28, "[" + c.shown + "▒");
    h.keys("Enter");
    h.run([](Twinx& t) { USETABLE(t); });
    EXPECT_EQ(h.t.table.NoTableOpen, 0) << title << "\n" << h.dump();
    EXPECT_EQ(h.t.table.TableName, c.name);
  }
  // A double-width character takes two cells: the list's first entry is
  // 日 over the cells 34 and 35.
  Harness h(25);
  writeBytes("\xe6\x97\xa5.dbf", buildTable(customers()));
  h.boot();
  use(h, "\"*.dbf\" Enter");
  EXPECT_EQ(h.glyph(7, 34), U'日');
  EXPECT_EQ(h.glyph(7, 35), platform::kWideTail);
  EXPECT_EQ(h.glyph(7, 36), U'.');
}

// An edited UTF-8 name keeps the characters that were not typed over.
TEST(Use, AnEditedNameKeepsItsOwnCharacters) {
  Harness h(25);
  writeBytes("\xe6\x97\xa5\xe6\x9c\xac.dbf", buildTable(customers()));
  writeBytes("\xe6\x97\xa5\xe6\x9c\xac" "2.dbf", buildTable(customers()));
  h.boot();
  use(h, "\"*.dbf\" Enter Enter");
  ASSERT_EQ(h.t.table.TableName, "\xe6\x97\xa5\xe6\x9c\xac.dbf") << h.dump();
  // Right past 日 and 本 (two cells each), insert "2" before the dot.
  h.keys("F U n Right Right Right Right Ins \"2\" Enter");
  h.mainMenu();
  EXPECT_EQ(h.t.table.NoTableOpen, 0) << h.dump();
  EXPECT_EQ(h.t.table.TableName, "\xe6\x97\xa5\xe6\x9c\xac" "2.dbf") << h.dump();
  EXPECT_TEXT_AT(h, 1, 2, "(File: 日本2.dbf )");
}

// A long name of double-width characters stays inside the list, the
// title, the Info box, the input field and a message; a character cut at an
// edge shows as a blank, never as half of itself.
TEST(Use, ALongDoubleWidthNameStaysInsideItsBoxes) {
  std::string wide;
  for (int i = 0; i < 40; ++i) wide += "\xe6\x97\xa5";  // 日, 80 cells
  const std::string name = wide + ".dbf";
  auto cjk = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "日";
    return s;
  };
  Harness h(25);
  writeBytes(name, buildTable(customers()));
  h.boot();
  use(h, "\"*.dbf\" Enter");  // the list waits, widened to columns 4 to 76
  EXPECT_TEXT_AT(h, 7, 4, "║ " + cjk(35) + "║");

  h.keys("Enter Enter");
  h.run([](Twinx& t) { USETABLE(t); });
  ASSERT_EQ(h.t.table.TableName, name) << h.dump();
  // 27 cells after "..": the first is the second half of a 日.
  EXPECT_TEXT_AT(h, 1, 1, "┌(File: ..." + cjk(11) + ".dbf )(Reading:         1 )");
  EXPECT_TEXT_AT(h, 1, 80, "┐");

  h.run([](Twinx& t) { TABLEINFO(t.ui, t.table); });  // the box waits
  EXPECT_TEXT_AT(h, 8, 20, "┌[File: ... " + cjk(11) + ".dbf]─┐");

  h.keys("Esc F U n");
  h.mainMenu();
  EXPECT_TEXT_AT(h, 11, 28, "[" + cjk(19) + "]");
  h.keys("Esc Esc");
  h.mainMenu();

  h.run([&](Twinx& t) { SHOWMSG(t.ui, Msg::FileNotFound, {name}); });
  EXPECT_NE(h.dump().find(cjk(10)), std::string::npos) << h.dump();
  EXPECT_TEXT_AT(h, 8, 61, "┐");
  for (int row = 9; row <= 16; ++row) EXPECT_TEXT_AT(h, row, 61, "│") << row;
  EXPECT_TEXT_AT(h, 17, 61, "┘");
}

TEST(Use, EscapeLeavesNoTableOpen) {
  struct Case {
    const char* what;
    const char* keys;
  } cases[] = {
      {"Esc in the input box", "Esc"},
      {"Esc in the file list", "\"*.dbf\" Enter Esc"},
  };
  for (const Case& c : cases) {
    Harness g(25);
    writeBytes("CUST.DBF", buildTable(customers()));
    g.boot();
    g.run([](Twinx& t) {
      t.table.TableName = "CUST.DBF";
      OPENTABLE(t);
    });
    ASSERT_EQ(g.t.table.NoTableOpen, 0);
    g.keys(c.keys);
    g.run([](Twinx& t) { USETABLE(t); });
    EXPECT_EQ(g.t.table.NoTableOpen, 1) << c.what;
    EXPECT_FALSE(g.t.table.TableFile.isOpen()) << c.what;
  }
}

TEST(Use, FailuresShowTheirMessage) {
  struct Case {
    const char* what;
    const char* typed;
    std::string content;
    const char* text;
  } cases[] = {
      {"no such file", "\"MISSING\"", "", "does not exist."},
      {"not a table", "\"JUNKFILE\"", std::string(300, 'j'), "is not a dBASE table."},
  };
  for (const Case& c : cases) {
    Harness h(25);
    if (!c.content.empty()) writeBytes("JUNKFILE.DBF", c.content);
    h.boot();
    h.keys(std::string(c.typed) + " Enter");
    h.run([](Twinx& t) { USETABLE(t); });
    EXPECT_NE(h.dump().find(c.text), std::string::npos) << c.what << "\n" << h.dump();
    EXPECT_EQ(h.t.table.NoTableOpen, 1) << c.what;
  }
  if (::geteuid() != 0) {
    Harness h(25);
    writeBytes("RO.DBF", buildTable(customers()));
    std::filesystem::permissions("RO.DBF", std::filesystem::perms::owner_read);
    h.boot();
    h.keys("\"RO.DBF\" Enter");
    h.run([](Twinx& t) { USETABLE(t); });
    EXPECT_NE(h.dump().find("cannot be"), std::string::npos) << h.dump();
  }
}

TEST(Info, HeaderFacts) {
  struct Case {
    const char* what;
    int year, month, day;
    int64_t headerCount;
    const char* records;
    const char* size;
    const char* date;
  } cases[] = {
      {"a dBASE III date", 93, 3, 15, -1, "         2", "       206", "   3/15/93"},
      {"1/5/92", 92, 1, 5, -1, "         2", "       206", "    1/5/92"},
      {"years since 1900", 126, 12, 20, -1, "         2", "       206", "12/20/2026"},
      {"the year modulo 100", 26, 3, 14, -1, "         2", "       206", " 3/14/2026"},
      {"the year 2000", 0, 2, 29, -1, "         2", "       206", " 2/29/2000"},
      {"a count past 2^31", 126, 1, 1, 3000000000LL, "3000000000", "114000000130", "  1/1/2026"},
      {"a table over 21 MB", 126, 1, 1, 1000000, "   1000000", "  38000130", "  1/1/2026"},
  };
  for (const Case& c : cases) {
    Harness h(25);
    TableImage t = customers();
    t.year = c.year;
    t.month = c.month;
    t.day = c.day;
    t.headerCount = c.headerCount;
    writeBytes("CUST.DBF", buildTable(t));
    h.boot();
    h.run([](Twinx& tw) {
      tw.table.TableName = "CUST.DBF";
      OPENTABLE(tw);
    });
    ASSERT_EQ(h.t.table.NoTableOpen, 0);
    h.run([](Twinx& tw) { TABLEINFO(tw.ui, tw.table); });
    SCOPED_TRACE(c.what);
    EXPECT_NE(h.row(8).find("File: CUST.DBF"), std::string::npos) << h.dump();
    EXPECT_TEXT_AT(h, 10, 28, std::string("# of Records: ") + c.records);
    EXPECT_TEXT_AT(h, 11, 28, "Record Size.:         38");
    EXPECT_TEXT_AT(h, 12, 28, std::string("Size of File: ") + c.size);
    EXPECT_TEXT_AT(h, 13, 28, std::string("Last Updated: ") + c.date);
  }
  // Any key closes the box and brings back the screen under it.
  Harness h(25);
  writeBytes("CUST.DBF", buildTable(customers()));
  h.boot();
  h.run([](Twinx& tw) {
    tw.table.TableName = "CUST.DBF";
    OPENTABLE(tw);
  });
  std::string before = h.dump();
  h.keys("x");
  h.run([](Twinx& tw) { TABLEINFO(tw.ui, tw.table); });
  EXPECT_EQ(h.dump(), before);
}

TEST(Names, DirectoryPart) {
  struct Case {
    const char* path;
    const char* dir;
  } cases[] = {
      {"data\\*.dbf", "data\\"}, {"Data/Sub\\x.dbf", "Data/Sub\\"}, {"x.dbf", ""}, {"\\x", "\\"}, {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DIRPART(c.path), c.dir) << c.path;
}

}  // namespace
}  // namespace twinx
