// Tables in other code pages than 437: which code page a table is shown in,
// what the screen cells show of tables written by other programs, and that
// the bytes of the table, its memo file and its index stay as they are.
#include <gtest/gtest.h>

#include "shell/indexbuild.hpp"
#include "search/screens/actions.hpp"
#include "search/screens/layout.hpp"
#include "shell/searches.hpp"
#include "shell/session.hpp"
#include "table/codepage.hpp"
#include "table/dbf.hpp"
#include "table/memo.hpp"
#include "table/screens/memoview.hpp"
#include "table/screens/open.hpp"
#include "table/screens/records.hpp"
#include "params/screens/layouts.hpp"
#include "tests/harness/harness.hpp"
#include "tests/table/table_files.hpp"
#include "tui/dialog.hpp"

namespace twinx {
namespace {

using platform::CodePage;
using test::Harness;
using test::readBytes;
using test::writeBytes;

TEST(TableCodePage, FromTheOptionTheCpgFileTheLanguageDriverOr437) {
  const struct {
    const char* what;
    int driver;
    const char* cpg;  // null: no .cpg file
    std::optional<CodePage> option;
    CodePage page;
  } cases[] = {
      {"no mark", 0x00, nullptr, std::nullopt, CodePage::Cp437},
      {"driver 437", 0x01, nullptr, std::nullopt, CodePage::Cp437},
      {"driver 850", 0x02, nullptr, std::nullopt, CodePage::Cp850},
      {"driver 1252", 0x03, nullptr, std::nullopt, CodePage::Cp1252},
      {"ESRI ANSI", 0x57, nullptr, std::nullopt, CodePage::Cp1252},
      {"driver 852", 0x64, nullptr, std::nullopt, CodePage::Cp852},
      {"driver 866", 0x65, nullptr, std::nullopt, CodePage::Cp866},
      {"driver 1250", 0xC8, nullptr, std::nullopt, CodePage::Cp1250},
      {"driver 1251", 0xC9, nullptr, std::nullopt, CodePage::Cp1251},
      {"Shift-JIS", 0x7B, nullptr, std::nullopt, CodePage::Cp932},
      {"Big5", 0x78, nullptr, std::nullopt, CodePage::Cp950},
      {"Mazovia has no table", 0x69, nullptr, std::nullopt, CodePage::Cp437},
      {"a .cpg before the driver", 0x57, "UTF-8\r\n", std::nullopt, CodePage::Utf8},
      {"a .cpg with a byte order mark", 0x00, "\xEF\xBB\xBFISO-8859-5", std::nullopt,
       CodePage::Iso8859_5},
      {"ANSI 1251 in the .cpg", 0x00, "ANSI 1251\n", std::nullopt, CodePage::Cp1251},
      {"a .cpg naming nothing known", 0x65, "EBCDIC", std::nullopt, CodePage::Cp866},
      {"the option before all", 0x57, "UTF-8", CodePage::Cp850, CodePage::Cp850},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    test::TableImage image;
    image.fields = {{"NAME", 'C', 4}};
    image.records = {"ABCD"};
    std::string bytes = test::buildTable(image);
    bytes[29] = static_cast<char>(c.driver);
    writeBytes("T.DBF", bytes);
    if (c.cpg) writeBytes("t.CPG", c.cpg);  // found whatever its case
    TableState table;
    table.TableName = "T.DBF";
    table.CommandCodePage = c.option;
    ASSERT_EQ(OPENDBF(table), TableOpened) << c.what;
    EXPECT_EQ(tableCodePage(table), c.page) << c.what;
  }
  EXPECT_EQ(cpgFileName("data/PEOPLE.dbf"), "data/PEOPLE.cpg");
  EXPECT_EQ(cpgFileName("v1.2/PEOPLE"), "v1.2/PEOPLE.cpg");
}

struct Opened {
  Harness h;
  explicit Opened(const std::string& file, const std::vector<std::string>& companions = {}) {
    h.boot();
    h.dir.copy("codepage/" + file, file);
    for (const std::string& c : companions) h.dir.copy("codepage/" + c, c);
    h.run([&](Twinx& t) {
      t.table.TableName = file;
      OPENTABLE(t);
    });
    EXPECT_EQ(h.t.table.NoTableOpen, 0) << file;
  }
  void show(int64_t rec) {
    h.t.table.CurRec = rec;
    h.run([](Twinx& t) { SHOWCURRENT(t.ui, t.table, t.search); });
  }
};

// Tables written by python3-dbf, shapelib and GDAL (tests/data/codepage/
// generate.py): one record of each as the top window shows it.
TEST(TableCodePage, TheScreenShowsWhatTheWritersWrote) {
  const struct {
    const char* file;
    const char* companion;
    int64_t record;
    const char* last;
    const char* first;
    const char* city;
    const char* page;
  } cases[] = {
      {"PD1252.DBF", "PD1252.DBT", 1, "Müller", "José", "Köln", "1252"},
      {"SHP1252.dbf", nullptr, 3, "Nuñez", "Zoë", "Málaga", "1252"},
      {"PD850.DBF", "PD850.DBT", 3, "Ñandú", "Ça", "Besançon", "850"},
      {"PD866.DBF", "PD866.DBT", 1, "Иванов", "Пётр", "Москва", "866"},
      {"GDALUTF8.dbf", "GDALUTF8.cpg", 3, "Иванов", "Пётр", "Москва", "UTF-8"},
  };
  for (const auto& c : cases) {
    Opened o(c.file, c.companion ? std::vector<std::string>{c.companion} : std::vector<std::string>{});
    Harness& h = o.h;
    o.show(c.record);
    EXPECT_TEXT_AT(h, 3, 14, c.last) << c.file;
    EXPECT_TEXT_AT(h, 4, 14, c.first) << c.file;
    EXPECT_TEXT_AT(h, 5, 14, c.city) << c.file;
    // Every value takes its field's length: the next column is a blank of
    // the window, not of the value.
    EXPECT_EQ(h.attr(3, 14 + h.t.table.FieldTable[1].length() - 1), h.t.ui.attr(RecordFieldsSlot));
    EXPECT_EQ(h.attr(3, 14 + h.t.table.FieldTable[1].length()), h.t.ui.attr(RecordWindowSlot));
    h.run([](Twinx& t) { TABLEINFO(t.ui, t.table); });
    EXPECT_NE(h.dump().find(std::string("Code Page...: ") + std::string(10 - strlen(c.page), ' ') + c.page),
              std::string::npos)
        << h.dump();
  }
}

TEST(TableCodePage, Utf8ValuesKeepTheirColumnsAndNeverSplitACharacter) {
  Opened o("GDALUTF8.dbf", {"GDALUTF8.cpg"});
  Harness& h = o.h;
  o.show(4);
  EXPECT_TEXT_AT(h, 3, 14, "東京" + std::string(16, ' '));  // 6 bytes of 20: 4 cells, then blanks
  EXPECT_EQ(h.glyph(3, 14), U'東');
  EXPECT_EQ(h.t.ui.screen.at(3, 15).uc, platform::kWideTail);
  EXPECT_EQ(h.attr(3, 33), h.t.ui.attr(RecordFieldsSlot));
  EXPECT_EQ(h.attr(3, 34), h.t.ui.attr(RecordWindowSlot));
  EXPECT_TEXT_AT(h, 5, 14, "大阪府大阪市  ");  // 18 bytes of 20: 12 cells, then blanks
  o.show(5);
  EXPECT_EQ(h.glyph(3, 17), U'e');
  EXPECT_EQ(h.t.ui.screen.at(3, 17).mark, U'\u0301');
  EXPECT_TEXT_AT(h, 3, 18, " ");

  // A value of more bytes than the window shows but of no more than 64
  // characters shows whole, without "..."; one of more is cut at 62.
  std::string russian;
  for (int i = 0; i < 35; ++i) russian += "\xD0\x96";  // Ж
  h.t.table.TopFields[1] = russian;
  h.run([](Twinx& t) { SHOWTOP(t.ui, t.table); });
  EXPECT_TEXT_AT(h, 3, 14, russian + std::string(31, ' ') + "│") << h.dump();
  h.t.table.TopFields[1] = russian + russian;
  h.run([](Twinx& t) { SHOWTOP(t.ui, t.table); });
  EXPECT_TEXT_AT(h, 3, 76, "...");
  o.show(4);

  // Zoom: the same text in the field list.
  h.t.search.ZoomWhich = 1;
  o.show(4);
  h.run([](Twinx& t) { ZOOMLIST(t.ui, t.table, t.search); });
  EXPECT_NE(h.dump().find("LAST      : 東京"), std::string::npos) << h.dump();

  // A format file's layout cuts a value at column 80 between characters.
  const std::vector<platform::Glyph> cut = platform::glyphCells(
      platform::decodeText("\xE6\x9D\xB1\xE4\xBA\xAC", CodePage::Utf8), 0, 3);
  EXPECT_EQ(platform::glyphsToUtf8(cut), "東 ");
}

TEST(TableCodePage, AFormatLayoutShowsTheCodePageAndCutsAtColumn80BetweenCharacters) {
  Opened o("GDALUTF8.dbf", {"GDALUTF8.cpg"});
  Harness& h = o.h;
  std::vector<FormatItem> items;
  ASSERT_TRUE(analyseLayout(h.t.table, {"@ 1,0 SAY \"Ort:\" GET CITY", "@ 2,76 GET LAST"}, items));
  h.t.search.Items = items;
  h.t.search.FormatActive = 1;
  o.show(4);
  EXPECT_TEXT_AT(h, 3, 2, "Ort: 大阪府大阪市");
  EXPECT_EQ(h.glyph(4, 78), U'東');  // the value starts in column 78: 京 does not fit
  EXPECT_EQ(h.t.ui.screen.at(4, 79).uc, platform::kWideTail);
  EXPECT_EQ(h.glyph(4, 80), U' ');
  EXPECT_EQ(h.attr(4, 80), h.t.ui.attr(RecordFieldsSlot));
  // The frame's side comes back with the standard layout.
  h.t.search.FormatActive = 0;
  h.run([](Twinx& t) { redrawStandardLayout(t.ui, t.table); });
  EXPECT_EQ(h.glyph(4, 80), U'│');
  EXPECT_EQ(h.attr(4, 80), h.t.ui.attr(RecordWindowSlot));
}

TEST(TableCodePage, ZoomContinuesALongUtf8ValueBetweenCharacters) {
  TableState table;
  table.FieldCount = 1;
  table.FieldTable[1].bytes[0] = 'N';
  table.FieldTable[1].bytes[11] = 'C';
  table.FieldTable[1].bytes[16] = 200;
  table.TableCodePage = CodePage::Utf8;
  std::string value = std::string(61, 'a');
  for (int k = 0; k < 30; ++k) value += "\xE6\x9D\xB1";  // 東: 3 bytes, 2 cells
  value.resize(200, ' ');
  table.TopFields = {" ", value};
  const auto lines = zoomGlyphLines(table, 1);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), 74u);  // 12 + 61 cells, and a blank: the wide character goes on
  EXPECT_EQ(platform::glyphsToUtf8(lines[1]).substr(12, 3), "東");
}

TEST(TableCodePage, TheMemoViewerShowsTheTableCodePage) {
  Opened o("PD1252.DBF", {"PD1252.DBT"});
  Harness& h = o.h;
  o.show(1);
  h.run([](Twinx& t) { MEMOVIEW(t.ui, t.table, t.table.TopFields[4], 1); });
  EXPECT_TEXT_AT(h, 6, 8, "Café au lait, Straße 5, 12 €");

  // A UTF-8 line cut for its length ends between characters.
  const std::string text = std::string(66, 'x') + "\xC3\xBC" + "yz";
  const std::vector<std::string> lines = memoLines(text, CodePage::Utf8);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(66, 'x'));
  EXPECT_EQ(lines[1], "\xC3\xBCyz");
  EXPECT_EQ(memoLines(text)[0].size(), 67u);  // code page 437 cuts where it always did
  // A UTF-8 character ending in 8D hex is no soft return.
  EXPECT_EQ(memoLines("\xC3\x8D\n", CodePage::Utf8)[0], "\xC3\x8D");
  EXPECT_EQ(memoLines("a\x8D\n")[0], "a");
  // In a double-byte code page the cut falls between characters too, and a
  // character ending in 8D hex is no soft return either.
  const std::string sjis = std::string(66, 'x') + "\x93\xfa" + "yz";  // 66 x, a Shift-JIS character
  const std::vector<std::string> cut = memoLines(sjis, CodePage::Cp932);
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_EQ(cut[0], std::string(66, 'x'));
  EXPECT_EQ(cut[1], "\x93\xfayz");
  EXPECT_EQ(memoLines(std::string(65, 'x') + "\x93\xfa" + "yz", CodePage::Cp932)[0].size(), 67u);
  EXPECT_EQ(memoLines("\x88\x8D\r\n", CodePage::Cp932)[0], "\x88\x8D");
  EXPECT_EQ(memoLines("\x88\x8D\n", CodePage::Cp936)[0], "\x88\x8D");
  EXPECT_EQ(memoLines("a\x8D\n", CodePage::Cp932)[0], "a");
}

// A search that deletes nothing leaves every byte as it was; the index
// entries hold the field's bytes as the table does.
TEST(TableCodePage, ASearchThatDeletesNothingChangesNoByte) {
  Opened o("PD1252.DBF", {"PD1252.DBT"});
  Harness& h = o.h;
  h.keys("\"PD1252\" Enter Down Enter n n Space Enter");
  h.run([](Twinx& t) { BUILDINDEX(t); });
  ASSERT_EQ(h.t.index.IndexInUse, 1) << h.dump();
  const std::string table = readBytes("PD1252.DBF"), memo = readBytes("PD1252.DBT"),
                    index = readBytes("PD1252.TWI");
  // The key is the field's bytes, ASCII letters in capitals as always: the
  // 1252 byte of the u with diaeresis is untouched.
  ASSERT_NE(index.find("M\xFC" "LLER         "), std::string::npos);
  h.t.params.Params[Search1Param] = "LAST";
  h.t.params.Search1FieldNo = 1;
  h.keys("Z 1 Esc R M 1 Enter R C");  // the one pair: zoom, memo, continue
  h.run([](Twinx& t) { INDEXSEARCH(t); });
  EXPECT_EQ(h.shownMsg, Msg::SearchComplete) << h.dump();  // the end of the index
  EXPECT_EQ(readBytes("PD1252.DBF"), table);
  EXPECT_EQ(readBytes("PD1252.DBT"), memo);
  EXPECT_EQ(readBytes("PD1252.TWI"), index);
}

TEST(TableCodePage, ASwapMovesExactlyTheFieldsBytes) {
  Opened o("PD866.DBF", {"PD866.DBT"});
  Harness& h = o.h;
  const std::string before = readBytes("PD866.DBF");
  TableState& tb = h.t.table;
  tb.TopShown = 1;
  tb.BottomShown = 3;
  h.keys("Down Down Down Enter Down Down Enter");  // CITY, swap
  h.run([](Twinx& t) { SWAPFIELD(t.ui, t.table, t.search); });
  std::string expected = before;
  const size_t length = 15, one = static_cast<size_t>(tb.HeaderLength + fieldPosition(tb, 3) - 1),
               three = one + 2 * static_cast<size_t>(tb.RecordLength());
  expected.replace(one, length, before.substr(three, length));
  expected.replace(three, length, before.substr(one, length));
  EXPECT_EQ(readBytes("PD866.DBF"), expected);
  EXPECT_EQ(before.substr(one, length), std::string("\x8C\xAE\xE1\xAA\xA2\xA0", 6) + std::string(9, ' '));
  EXPECT_TEXT_AT(h, 5, 14, "Киев");
  EXPECT_TEXT_AT(h, h.t.ui.LowerFieldRow + 2, 14, "Москва");
}

}  // namespace
}  // namespace twinx
