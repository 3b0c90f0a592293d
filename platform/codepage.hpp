#pragma once
// The character sets a table's bytes can be written in, and their text as
// screen glyphs. Only the display converts: the bytes of a table are never
// changed by any of this.
//
// Single-byte code pages are built-in tables of their upper halves (bytes
// 80-FF hex): one lookup per byte, the same result on every machine, and no
// dependency on which converters the C library was installed with. UTF-8 is
// decoded here too, because its display needs what a converter does not
// give: a replacement for every invalid byte instead of an error, and the
// width of each character in cells. The Asian double-byte code pages (932,
// 936, 949, 950) have tables of thousands of characters: those the C
// library's iconv converts, character by character; where it has no
// converter for one, its non-ASCII bytes show as replacement characters.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class CodePage : uint8_t {
  Cp437, Cp737, Cp775, Cp850, Cp852, Cp855, Cp857, Cp860, Cp861, Cp862, Cp863, Cp865, Cp866,
  Cp869, Cp874, Cp1250, Cp1251, Cp1252, Cp1253, Cp1254, Cp1255, Cp1256, Cp1257, Cp1258,
  Iso8859_1, Iso8859_2, Iso8859_3, Iso8859_4, Iso8859_5, Iso8859_6, Iso8859_7, Iso8859_8,
  Iso8859_9, Iso8859_10, Iso8859_11, Iso8859_13, Iso8859_14, Iso8859_15, Iso8859_16,
  Koi8R, Koi8U, Mac10000, Mac10006, Mac10007, Mac10029, Utf8,
  // Asian double-byte code pages, converted by the C library (iconv).
  Cp932, Cp936, Cp949, Cp950
};

// The name a code page is shown by ("437", "1252", "8859-5", "UTF-8").
std::string codePageName(CodePage page);
// The code page a name stands for, as a .cpg file or the command line
// writes it: "UTF-8", "UTF8", "65001", "1252", "ANSI 1252", "CP1252",
// "WINDOWS-1252", "OEM 866", "IBM850", "8859-1", "88591", "ISO-8859-5",
// "ISO 8859-5", "KOI8-R", in any case. Nothing for a name it does not know.
std::optional<CodePage> codePageNamed(std::string_view name);

// Whether `byte` opens a two-byte character in `page` (only the double-byte
// code pages have such bytes: 81-9F and E0-FC hex in 932, 81-FE in 936,
// 949 and 950).
bool doubleByteLead(CodePage page, unsigned char byte);

// The second cell of a double-width character.
constexpr char32_t kWideTail = 0x110000;
constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kDottedCircle = 0x25CC;

// What one screen cell shows of a text: a character, with at most one
// combining mark over it; a double-width character takes its own cell and
// the kWideTail cell after it.
struct Glyph {
  char32_t ch = U' ';
  char32_t mark = 0;
  bool operator==(const Glyph&) const = default;
};

// The glyphs of `bytes` written in `page`, one cell each (two for a
// double-width character), followed by blanks so that the text takes as
// many cells as it has bytes. Bytes 00-7F hex show as they do in code page
// 437 (control codes as its glyphs, 00 as a blank). In UTF-8 an invalid
// byte and a C1 or format character show as the replacement character; a
// combining mark stands over the character before it, or over a dotted
// circle when that already carries one.
std::vector<Glyph> decodeText(std::string_view bytes, CodePage page);
// The same without the blanks that follow.
std::vector<Glyph> decodeGlyphs(std::string_view bytes, CodePage page);

// Cells of a character: 2 for the double-width ones, 0 for combining
// marks, 1 for the rest.
int cellWidth(char32_t ch);
// Format and other invisible characters (shown as the replacement).
bool invisibleCharacter(char32_t ch);

// Cells from..from+count-1 of a glyph text (missing cells are blanks); a
// double-width character cut by either edge becomes a blank.
std::vector<Glyph> glyphCells(const std::vector<Glyph>& text, size_t from, size_t count);

// Two glyph texts one after the other.
inline std::vector<Glyph> operator+(std::vector<Glyph> a, const std::vector<Glyph>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The glyphs as UTF-8 (tails left out), for messages and tests.
std::string glyphsToUtf8(const std::vector<Glyph>& text);

namespace tables {
struct CodeRange {
  char32_t first, last;
};
}  // namespace tables

}  // namespace platform
