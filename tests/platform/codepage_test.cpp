// Code pages: their names, a table's bytes as screen glyphs, and the cut of
// a glyph text.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>

#include "platform/codepage.hpp"
#include "platform/cp437.hpp"
#include "platform/cellwriter.hpp"
#include "platform/display.hpp"

namespace platform {
namespace {

TEST(CodePageNames, AsCpgFilesAndTheCommandLineWriteThem) {
  const struct {
    const char* name;
    std::optional<CodePage> page;
  } cases[] = {
      {"UTF-8", CodePage::Utf8},        {"utf8", CodePage::Utf8},
      {"65001", CodePage::Utf8},        {"1252", CodePage::Cp1252},
      {"ANSI 1252", CodePage::Cp1252},  {"CP1252", CodePage::Cp1252},
      {"windows-1251", CodePage::Cp1251}, {"OEM 866", CodePage::Cp866},
      {"IBM850", CodePage::Cp850},      {"437", CodePage::Cp437},
      {"8859-1", CodePage::Iso8859_1},  {"88591", CodePage::Iso8859_1},
      {"ISO-8859-5", CodePage::Iso8859_5}, {"ISO 8859-15", CodePage::Iso8859_15},
      {"28605", CodePage::Iso8859_15},  {"latin1", CodePage::Iso8859_1},
      {"Latin9", CodePage::Iso8859_15}, {"KOI8-R", CodePage::Koi8R},
      {"", std::nullopt},               {"ABC", std::nullopt},
      {"8859-12", std::nullopt},        {"932", CodePage::Cp932},
      {"ANSI", std::nullopt},           {"latin11", std::nullopt},
      // The double-byte sets by the names of their character sets.
      {"SJIS", CodePage::Cp932},        {"Shift_JIS", CodePage::Cp932},
      {"Windows-31J", CodePage::Cp932}, {"GBK", CodePage::Cp936},
      {"GB2312", CodePage::Cp936},      {"EUC-KR", CodePage::Cp949},
      {"KS_C_5601-1987", CodePage::Cp949}, {"Big5", CodePage::Cp950},
  };
  for (const auto& c : cases) EXPECT_EQ(codePageNamed(c.name), c.page) << c.name;
  // Every page is found by the name it is shown by.
  for (CodePage p : {CodePage::Cp437, CodePage::Cp852, CodePage::Iso8859_16, CodePage::Mac10029,
                     CodePage::Utf8})
    EXPECT_EQ(codePageNamed(codePageName(p)), p) << codePageName(p);
}

TEST(DecodeText, SingleBytePagesTakeOneCellPerByte) {
  const struct {
    CodePage page;
    std::string bytes;
    std::string shown;
  } cases[] = {
      {CodePage::Cp1252, "Caf\xE9 \x80", "Café €"},
      {CodePage::Cp1252, "\x81\x8D", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // undefined bytes
      {CodePage::Cp850, "M\x81ller \x8F", "Müller Å"},
      {CodePage::Cp866, "\x88\xA2\xA0\xAD\xAE\xA2", "Иванов"},
      {CodePage::Cp437, "Caf\x82", "Café"},
      {CodePage::Iso8859_1, "\x85\xE9", "\xEF\xBF\xBD" "é"},  // C1 controls never reach the terminal
      {CodePage::Cp1252, std::string("\x01\0x", 3), "☺ x"},  // control codes as code page 437 shows them
      // Combining marks stand over the character before them (a second one
      // over a dotted circle); blanks make up the cells of the bytes.
      {CodePage::Cp874, "\xB7\xD5\xE8\xB9", "ท\u0E35\u25CC\u0E48น "},  // ที่น
      {CodePage::Cp1255, "\xF9\xC8", "ש\u05B8 "},
      {CodePage::Cp1258, "a\xEC", "a\u0301 "},
  };
  for (const auto& c : cases) {
    const std::vector<Glyph> glyphs = decodeText(c.bytes, c.page);
    EXPECT_EQ(glyphs.size(), c.bytes.size()) << c.shown;
    EXPECT_EQ(glyphsToUtf8(glyphs), c.shown);
  }
}

TEST(DecodeText, Utf8TakesOneCellPerCharacterAndIsPaddedToItsBytes) {
  const std::string r = "\xEF\xBF\xBD";  // the replacement character
  const struct {
    std::string bytes;
    std::string shown;  // glyphs without the padding
    size_t cells;       // before the padding
  } cases[] = {
      {"M\xC3\xBCller", "Müller", 6},
      {"\xE6\x9D\xB1\xE4\xBA\xAC", "東京", 4},  // double width
      {"Jose\xCC\x81", "Jose\xCC\x81", 4},      // the mark stands over the e
      {"\xCC\x81" "a", "◌\xCC\x81" "a", 2},     // a mark with nothing before it
      {"\xFF" "a", r + "a", 2},                 // not UTF-8
      {"\xE6\x9D", r + r, 2},                   // cut short
      {"\xC0\xAF", r + r, 2},                   // overlong
      {"\xED\xA0\x80", r + r + r, 3},           // a surrogate
      {"\xC2\x85" "a", r + "a", 2},             // C1 control
      {"a\xE2\x80\x8B" "b", "a" + r + "b", 3},  // zero-width space
  };
  for (const auto& c : cases) {
    const std::vector<Glyph> glyphs = decodeGlyphs(c.bytes, CodePage::Utf8);
    EXPECT_EQ(glyphsToUtf8(glyphs), c.shown);
    EXPECT_EQ(glyphs.size(), c.cells) << c.shown;
    const std::vector<Glyph> padded = decodeText(c.bytes, CodePage::Utf8);
    EXPECT_EQ(padded.size(), c.bytes.size()) << c.shown;
  }
}

// The double-byte code pages through the C library: a character of two
// bytes in the two cells it takes, a byte the converter refuses as a
// replacement, and never more cells than bytes.
TEST(DecodeText, AsianDoubleBytePages) {
  iconv_t probe = iconv_open("UTF-32LE", "CP932");
  if (probe == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "the C library has no CP932 converter";
  iconv_close(probe);
  const std::string r = "\xEF\xBF\xBD";
  const struct {
    CodePage page;
    std::string bytes;
    std::string shown;
  } cases[] = {
      {CodePage::Cp932, "\x93\x8C\x8B\x9E", "東京"},
      {CodePage::Cp932, "A\xB1", "Aｱ"},  // a half-width katakana: one byte, one cell
      {CodePage::Cp936, "\x96|\xBE\xA9", "東京"},
      {CodePage::Cp949, "\xBC\xAD\xBF\xEF", "서울"},
      {CodePage::Cp950, "\xAA" "F\xA8\xCA", "東京"},
      {CodePage::Cp932, "a\x93", "a" + r},  // a lead byte cut off at the end
  };
  for (const auto& c : cases) {
    const std::vector<Glyph> glyphs = decodeText(c.bytes, c.page);
    EXPECT_EQ(glyphs.size(), c.bytes.size()) << c.shown;
    EXPECT_EQ(glyphsToUtf8(decodeGlyphs(c.bytes, c.page)), c.shown);
  }
}

TEST(GlyphCells, ADoubleWidthCharacterCutByEitherEdgeIsABlank) {
  const std::vector<Glyph> text = decodeText("a\xE6\x9D\xB1" "b", CodePage::Utf8);  // a 東 b, blanks
  EXPECT_EQ(glyphsToUtf8(glyphCells(text, 0, 4)), "a東b");
  EXPECT_EQ(glyphsToUtf8(glyphCells(text, 0, 2)), "a ");
  EXPECT_EQ(glyphsToUtf8(glyphCells(text, 2, 2)), " b");
  EXPECT_EQ(glyphsToUtf8(glyphCells(text, 4, 4)), "    ");  // past the end: blanks
}

// The built-in tables give what the C library's converters give, for the
// pages this machine's library has; a byte it does not convert is the
// replacement character, as is every C1 control.
TEST(CodePageTables, AgreeWithTheCLibrary) {
  const struct {
    CodePage page;
    const char* iconvName;
  } pages[] = {
      {CodePage::Cp850, "CP850"},       {CodePage::Cp852, "CP852"},
      {CodePage::Cp866, "CP866"},       {CodePage::Cp1250, "CP1250"},
      {CodePage::Cp1251, "CP1251"},     {CodePage::Cp1252, "CP1252"},
      {CodePage::Iso8859_1, "ISO-8859-1"}, {CodePage::Iso8859_5, "ISO-8859-5"},
      {CodePage::Iso8859_15, "ISO-8859-15"}, {CodePage::Koi8R, "KOI8-R"},
  };
  int compared = 0;
  for (const auto& p : pages) {
    iconv_t cd = iconv_open("UTF-32LE", p.iconvName);
    if (cd == reinterpret_cast<iconv_t>(-1)) continue;
    ++compared;
    for (int b = 0x80; b < 0x100; ++b) {
      char in = static_cast<char>(b);
      char32_t out = 0;
      char* inp = &in;
      char* outp = reinterpret_cast<char*>(&out);
      size_t inLeft = 1, outLeft = sizeof out;
      const bool converted = iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1);
      char32_t expected = converted && !(out >= 0x80 && out < 0xA0) ? out : kReplacement;
      EXPECT_EQ(decodeText(std::string(1, in), p.page)[0].ch, expected) << p.iconvName << " byte " << b;
    }
    iconv_close(cd);
  }
  if (compared == 0) GTEST_SKIP() << "the C library has none of these converters";
}

TEST(GlyphCell, CodePage437CharactersStayPlainCells) {
  EXPECT_EQ(glyphCell({U'é', 0}, 0x17), (Cell{0x82, 0x17}));
  EXPECT_EQ(glyphCell({U' ', 0}, 0x17), (Cell{' ', 0x17}));
  const Cell cyrillic = glyphCell({U'И', 0}, 0x17);
  EXPECT_EQ(cyrillic.uc, U'И');
  EXPECT_EQ(cyrillic.ch, '?');
  EXPECT_EQ(glyphCell({U'e', 0x301}, 0x17).uc, U'e');  // a mark needs the cell's own character
  EXPECT_EQ(glyphCell({kWideTail, 0}, 0x17).uc, kWideTail);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// keymill's presenter writes a double-width character once for its two
// cells and goes on after them.
TEST(CellWriterGlyphs, ADoubleWidthCharacterIsWrittenOnce) {
  Display display(25);
  std::vector<Cell> shown;
  CellWriter::changes(shown, display);
  display.putGlyph(1, 1, {U'東', 0}, 0x07);
  display.putGlyph(1, 2, {kWideTail, 0}, 0x07);
  display.putGlyph(1, 3, {U'И', 0}, 0x07);
  display.putGlyph(1, 4, {U'e', 0x301}, 0x07);
  const std::string out = CellWriter::changes(shown, display);
  EXPECT_NE(out.find("東Иe\xCC\x81"), std::string::npos) << out;
  EXPECT_EQ(CellWriter::changes(shown, display), "");
}

}  // namespace
}  // namespace platform
