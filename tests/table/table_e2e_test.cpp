// The real twinx in tmux: open a sample table and read a memo.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/e2e/tmux.hpp"
#include "tests/harness/harness.hpp"
#include "tests/table/table_files.hpp"

namespace twinx::e2e {
namespace {

// From the start screen to File, Use's name box, and `typed` entered in it.
void useTable(TmuxSession& s, const std::string& typed, bool clearDefault = false) {
  ASSERT_TRUE(s.waitFor("Hit Any Key")) << s.dump();
  s.send("x");
  s.send("f");
  s.send("u");
  ASSERT_TRUE(s.waitFor("Enter File Name:")) << s.dump();
  if (clearDefault) s.send("C-End");
  s.sendLiteral(typed);
  s.send("Enter");
}

TEST(TableEndToEnd, OpenTheSampleTableAndReadAMemo) {
  test::TempDir dir;
  for (const char* name : {"CUSTOMER.DBF", "CUSTOMER.DBT"})
    std::filesystem::copy_file(std::filesystem::path(TWINX_SOURCE_DIR) / "examples" / name, dir.path() / name);
  TmuxSession s(binary("twinx"), dir.path().string(), 80, 25);
  useTable(s, "customer");
  ASSERT_TRUE(s.waitFor("(File: customer.dbf )", 1)) << s.dump();
  EXPECT_TRUE(s.waitFor("LAST       SMITH", 3)) << s.dump();
  EXPECT_TRUE(s.waitFor("NOTES         M                10", 21)) << s.dump();

  s.send("Escape");
  ASSERT_TRUE(s.waitFor("File   Search", 25)) << s.dump();
  s.send("g");
  s.send("g");
  ASSERT_TRUE(s.waitFor("Go to (1 to 30)")) << s.dump();
  s.sendLiteral("6");
  s.send("Enter");
  ASSERT_TRUE(s.waitFor("LAST       WALKER", 3)) << s.dump();
  EXPECT_TRUE(s.waitFor("↑ Memo", 12)) << s.dump();
  s.send("F9");
  ASSERT_TRUE(s.waitFor("[Memo Contents, Record 6]", 4)) << s.dump();
  EXPECT_TRUE(s.waitFor("Customer since 1987.", 6)) << s.dump();
  EXPECT_TRUE(s.waitFor("( ↑, ↓, Esc )", 21)) << s.dump();
  // Twenty lines: seven steps down bring the last one to row 18, and
  // further steps do nothing.
  for (int i = 0; i < 9; ++i) s.send("Down");
  ASSERT_TRUE(s.waitFor("A-1187, A-1188 and B-0042", 18)) << s.dump();
  EXPECT_TRUE(s.waitFor("Kim Young (reception)", 6)) << s.dump();
  s.send("Escape");
  EXPECT_TRUE(s.waitGone("Memo Contents")) << s.dump();
  EXPECT_TRUE(s.waitFor("LAST       WALKER", 3)) << s.dump();
  s.send("Escape");
  ASSERT_TRUE(s.waitFor("File   Search", 25)) << s.dump();
  s.send("q");
  EXPECT_EQ(s.waitExit(), 0) << s.dump();
}

// A UTF-8 table as the terminal shows it: in a UTF-8 locale its
// characters with the columns in place, in the C locale a replacement for
// each character the locale cannot show and never a byte of the table; the
// /CP: option comes before the .cpg file.
TEST(TableEndToEnd, ATableInItsCodePageInEveryLocale) {
  const struct {
    const char* locale;
    const char* option;
    const char* last;  // what row 3 shows from column 14
  } cases[] = {
      {"C.UTF-8", "", "LAST       東京    "},
      {"C", "", "LAST       ? ?     "},
      {"C.UTF-8", " /CP:1252", "æ\uFFFD±äº¬  "},  // the bytes of 東京 read as 1252
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    dir.copy("codepage/GDALUTF8.dbf", "GDALUTF8.dbf");
    dir.copy("codepage/GDALUTF8.cpg", "GDALUTF8.cpg");
    TmuxSession s(binary("twinx") + c.option, dir.path().string(), 80, 25, "tmux-256color", c.locale);
    useTable(s, "gdalutf8");
    ASSERT_TRUE(s.waitFor("(File: gdalutf8.dbf )", 1)) << s.dump();
    s.send("Escape");
    ASSERT_TRUE(s.waitFor("File   Search", 25)) << s.dump();
    s.send("g");
    s.send("g");
    ASSERT_TRUE(s.waitFor("Go to (1 to 5)")) << s.dump();
    s.sendLiteral("4");
    s.send("Enter");
    ASSERT_TRUE(s.waitFor("Record #:          4", 12)) << s.dump();
    const std::string row = s.line(3);
    EXPECT_NE(row.find(c.last), std::string::npos) << c.locale << c.option << "\n" << s.dump();
    // The right border stays in column 80 (the C locale shows it in the
    // terminal's line set).
    EXPECT_TRUE(row.ends_with("│") || row.ends_with("x")) << s.dump();
    if (std::string(c.locale) == "C") {
      for (unsigned char ch : s.text(3, 14, 20)) EXPECT_LT(ch, 0x80) << s.dump();
    }
    s.send("Escape");
    ASSERT_TRUE(s.waitFor("File   Search", 25)) << s.dump();
    s.send("q");
    EXPECT_EQ(s.waitExit(), 0);
  }
}

// A double-width character whose right half a box's left edge covers is a
// blank: the sixth field's 都 (columns 18-19) under the edge in column 19.
TEST(TableEndToEnd, AWideCharacterHalfUnderABoxIsABlank) {
  test::TempDir dir;
  test::TableImage t;
  for (const char* name : {"A", "B", "C", "D", "E", "F"}) t.fields.push_back({name, 'C', 24});
  t.records = {std::string(24 * 5, ' ') + "\xE6\x9D\xB1\xE4\xBA\xAC\xE9\x83\xBD\xE5\x8D\x83"};  // 東京都千
  test::writeBytes(dir.path() / "WIDE.DBF", test::buildTable(t));
  test::writeBytes(dir.path() / "WIDE.CPG", "UTF-8");
  TmuxSession s(binary("twinx"), dir.path().string(), 80, 25);
  useTable(s, "wide", true);
  ASSERT_TRUE(s.waitFor("F          東京都千", 8)) << s.dump();
  s.send("Escape");
  ASSERT_TRUE(s.waitFor("File   Search", 25)) << s.dump();
  s.send("s");  // no sort field yet: a message box from column 19
  ASSERT_TRUE(s.waitFor("The Sort Field is not defined.")) << s.dump();
  EXPECT_NE(s.line(8).find("F          東京 ┌"), std::string::npos) << s.dump();
  EXPECT_EQ(s.line(8).find("\uFFFD"), std::string::npos) << s.dump();
  s.send("Escape");
  ASSERT_TRUE(s.waitGone("The Sort Field")) << s.dump();
  s.send("q");
  EXPECT_EQ(s.waitExit(), 0) << s.dump();
}

// File names as the terminal shows them: in a UTF-8 locale a UTF-8 name
// with its own characters in the list and the title and a name that is no
// UTF-8 in code page 437; in the C locale replacements, never a byte of a
// name. The name picked opens.
TEST(TableEndToEnd, FileNamesInEveryLocale) {
  for (const std::string locale : {"C.UTF-8", "C"}) {
    test::TempDir dir;
    dir.copy("codepage/GDALUTF8.dbf", "M\x81ller.dbf");
    dir.copy("codepage/GDALUTF8.dbf", "\xe6\x97\xa5\xe6\x9c\xac.dbf");
    TmuxSession s(binary("twinx"), dir.path().string(), 80, 25, "tmux-256color", locale);
    useTable(s, "*.dbf");
    ASSERT_TRUE(s.waitFor("ller.dbf", 7)) << s.dump();  // sorted by bytes: 4D before E6
    if (locale == "C.UTF-8") {
      EXPECT_EQ(s.text(7, 34, 10), "Müller.dbf") << s.dump();
      EXPECT_EQ(s.text(8, 34, 6), "日本.dbf") << s.dump();
    } else {
      for (int row : {7, 8}) {
        const std::string shown = s.text(row, 34, 10);
        EXPECT_NE(shown.find(".dbf"), std::string::npos) << s.dump();
        for (unsigned char ch : shown) EXPECT_LT(ch, 0x80) << s.dump();
      }
    }
    EXPECT_TRUE(s.line(7).ends_with("│") || s.line(7).ends_with("x")) << s.dump();
    s.send("Down");
    s.send("Enter");
    ASSERT_TRUE(s.waitFor("(Reading:", 1)) << s.dump();
    const std::string title = s.text(1, 2, 15);  // characters, 日本 two columns each
    if (locale == "C.UTF-8") {
      EXPECT_EQ(title, "(File: 日本.dbf )") << s.dump();
    } else {
      EXPECT_TRUE(title.starts_with("(File: ")) << s.dump();
      for (unsigned char ch : title) EXPECT_LT(ch, 0x80) << s.dump();
    }
    s.send("Escape");
    ASSERT_TRUE(s.waitFor("File   Search", 25)) << s.dump();
    s.send("q");
    EXPECT_EQ(s.waitExit(), 0);
  }
}

// A locale that is not UTF-8 shows the characters it has in its own
// bytes: under Latin-1 a 1252 table's "Müller" reaches the terminal as
// 4D FC 6C 6C 65 72, not as "M?ller". tmux reads a pane as UTF-8, so the
// bytes are taken from the program's own output (script keeps a copy).
TEST(TableEndToEnd, ALatin1LocaleShowsItsOwnCharacters) {
  test::TempDir dir;
  const std::string locales = (dir.path() / "loc").string();
  std::filesystem::create_directory(locales);
  if (std::system(("localedef -i de_DE -f ISO-8859-1 " + locales + "/de_DE.ISO-8859-1 >/dev/null 2>&1").c_str()) != 0 ||
      std::system("command -v script >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no Latin-1 locale can be made here";
  dir.copy("codepage/PD1252.DBF", "PD1252.DBF");
  dir.copy("codepage/PD1252.DBT", "PD1252.DBT");
  const std::string out = (dir.path() / "out").string();
  TmuxSession s("LOCPATH=" + locales + " script -qfc " + binary("twinx") + " " + out, dir.path().string(), 80,
                25, "xterm-256color", "de_DE.ISO-8859-1");
  useTable(s, "pd1252");
  ASSERT_TRUE(s.waitFor("(File: pd1252.dbf )", 1)) << s.dump();
  s.send("Escape");
  ASSERT_TRUE(s.waitFor("File   Search", 25)) << s.dump();
  s.send("q");
  EXPECT_EQ(s.waitExit(), 0);
  const std::string bytes = test::readBytes(out);
  EXPECT_NE(bytes.find("M\xFCller"), std::string::npos);
  EXPECT_NE(bytes.find("Jos\xE9"), std::string::npos);
  EXPECT_EQ(bytes.find("M?ller"), std::string::npos);
}

}  // namespace
}  // namespace twinx::e2e
