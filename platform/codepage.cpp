/*
 * Turns text bytes of a given code page into glyphs, one per screen cell, and finds a code page
 * from the many spellings of its name. Decoding picks one of four ways by page: the 437
 * conversion, a table of 128 upper characters, the C library's iconv for double-byte sets, or the
 * UTF-8 decoder here. Characters from the last two, and combining marks from the tables, pass
 * through one routine that attaches marks and adds a tail cell after wide characters. Cutting a
 * window out of the glyphs and writing them back as UTF-8 both rely on that tail convention.
 */
#include "platform/codepage.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <iconv.h>

#include "platform/cp437.hpp"

namespace platform {
namespace tables {
extern const char32_t kCp737[128], kCp775[128], kCp850[128], kCp852[128], kCp855[128],
    kCp857[128], kCp860[128], kCp861[128], kCp862[128], kCp863[128], kCp865[128], kCp866[128],
    kCp869[128], kCp874[128], kCp1250[128], kCp1251[128], kCp1252[128], kCp1253[128],
    kCp1254[128], kCp1255[128], kCp1256[128], kCp1257[128], kCp1258[128], kIso8859_1[128],
    kIso8859_2[128], kIso8859_3[128], kIso8859_4[128], kIso8859_5[128], kIso8859_6[128],
    kIso8859_7[128], kIso8859_8[128], kIso8859_9[128], kIso8859_10[128], kIso8859_11[128],
    kIso8859_13[128], kIso8859_14[128], kIso8859_15[128], kIso8859_16[128], kKoi8R[128],
    kKoi8U[128], kMac10000[128], kMac10006[128], kMac10007[128], kMac10029[128];
// inRanges does a binary search in these, so each must stay sorted by first, with no overlapping
// ranges.
extern const CodeRange kWide[], kCombining[], kInvisible[];
extern const size_t kWideCount, kCombiningCount, kInvisibleCount;
}  // namespace tables

namespace {

// The double-byte pages have a null upper as well; decodeGlyphs tells them from UTF-8 with
// doubleByte.
struct PageEntry {
  CodePage page;
  const char* name;
  const char32_t* upper;  // bytes 80-FF; null for 437 and UTF-8
};

using namespace tables;

// The first entry is what entry falls back to. codePageNamed compares its normalized text with
// these names exactly, so a new name containing a hyphen or small letters also needs a rule there.
constexpr PageEntry kPages[] = {
    {CodePage::Cp437, "437", nullptr},         {CodePage::Cp737, "737", kCp737},
    {CodePage::Cp775, "775", kCp775},          {CodePage::Cp850, "850", kCp850},
    {CodePage::Cp852, "852", kCp852},          {CodePage::Cp855, "855", kCp855},
    {CodePage::Cp857, "857", kCp857},          {CodePage::Cp860, "860", kCp860},
    {CodePage::Cp861, "861", kCp861},          {CodePage::Cp862, "862", kCp862},
    {CodePage::Cp863, "863", kCp863},          {CodePage::Cp865, "865", kCp865},
    {CodePage::Cp866, "866", kCp866},          {CodePage::Cp869, "869", kCp869},
    {CodePage::Cp874, "874", kCp874},          {CodePage::Cp1250, "1250", kCp1250},
    {CodePage::Cp1251, "1251", kCp1251},       {CodePage::Cp1252, "1252", kCp1252},
    {CodePage::Cp1253, "1253", kCp1253},       {CodePage::Cp1254, "1254", kCp1254},
    {CodePage::Cp1255, "1255", kCp1255},       {CodePage::Cp1256, "1256", kCp1256},
    {CodePage::Cp1257, "1257", kCp1257},       {CodePage::Cp1258, "1258", kCp1258},
    {CodePage::Iso8859_1, "8859-1", kIso8859_1}, {CodePage::Iso8859_2, "8859-2", kIso8859_2},
    {CodePage::Iso8859_3, "8859-3", kIso8859_3}, {CodePage::Iso8859_4, "8859-4", kIso8859_4},
    {CodePage::Iso8859_5, "8859-5", kIso8859_5}, {CodePage::Iso8859_6, "8859-6", kIso8859_6},
    {CodePage::Iso8859_7, "8859-7", kIso8859_7}, {CodePage::Iso8859_8, "8859-8", kIso8859_8},
    {CodePage::Iso8859_9, "8859-9", kIso8859_9}, {CodePage::Iso8859_10, "8859-10", kIso8859_10},
    {CodePage::Iso8859_11, "8859-11", kIso8859_11},
    {CodePage::Iso8859_13, "8859-13", kIso8859_13},
    {CodePage::Iso8859_14, "8859-14", kIso8859_14},
    {CodePage::Iso8859_15, "8859-15", kIso8859_15},
    {CodePage::Iso8859_16, "8859-16", kIso8859_16}, {CodePage::Koi8R, "KOI8-R", kKoi8R},
    {CodePage::Koi8U, "KOI8-U", kKoi8U},       {CodePage::Mac10000, "10000", kMac10000},
    {CodePage::Mac10006, "10006", kMac10006},  {CodePage::Mac10007, "10007", kMac10007},
    {CodePage::Mac10029, "10029", kMac10029},  {CodePage::Utf8, "UTF-8", nullptr},
    {CodePage::Cp932, "932", nullptr},         {CodePage::Cp936, "936", nullptr},
    {CodePage::Cp949, "949", nullptr},         {CodePage::Cp950, "950", nullptr},
};

bool doubleByte(CodePage page) {
  return page == CodePage::Cp932 || page == CodePage::Cp936 || page == CodePage::Cp949 ||
         page == CodePage::Cp950;
}

// The C library's converter from a double-byte code page to UTF-32, opened
// once; (iconv_t)-1 when the library has none.
iconv_t converter(CodePage page) {
  // Null means not tried yet. A failed open is kept as (iconv_t)-1, which is not null, so it is
  // not tried again.
  static iconv_t opened[4] = {nullptr, nullptr, nullptr, nullptr};
  static const char* const names[4] = {"CP932", "CP936", "CP949", "CP950"};
  // Any page other than the first three lands on 950, so call this for double-byte pages only.
  const int k = page == CodePage::Cp932 ? 0 : page == CodePage::Cp936 ? 1 : page == CodePage::Cp949 ? 2 : 3;
  if (!opened[k]) opened[k] = iconv_open("UTF-32LE", names[k]);
  return opened[k];
}

// One character of a double-byte code page at `at`: its value and length
// (one or two bytes), or nothing for bytes the converter refuses.
std::optional<char32_t> decodeDoubleByte(std::string_view s, size_t at, CodePage page, size_t& length) {
  // The length stays 1 on failure, so the caller replaces one byte and resumes at the next.
  length = 1;
  iconv_t cd = converter(page);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char in[2] = {s[at], at + 1 < s.size() ? s[at + 1] : '\0'};
  const size_t available = at + 1 < s.size() ? 2 : 1;
  // One byte is tried before two. In 932 the bytes 82 A0 fail at the first try, since 82 alone is
  // an incomplete character, and give U+3042 at the second.
  for (size_t take = 1; take <= available; ++take) {
    char* inp = in;
    size_t inLeft = take;
    uint32_t out = 0;
    char* outp = reinterpret_cast<char*>(&out);
    size_t outLeft = sizeof out;
    // Clears whatever state the previous attempt left in the shared converter.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Success means that all the input was used and exactly one four-byte character came out.
    if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1) && inLeft == 0 &&
        outLeft == 0) {
      length = take;
      return static_cast<char32_t>(out);
    }
  }
  return std::nullopt;
}

const PageEntry& entry(CodePage page) {
  for (const PageEntry& e : kPages)
    if (e.page == page) return e;
  return kPages[0];
}

bool inRanges(const CodeRange* ranges, size_t count, char32_t ch) {
  const CodeRange* end = ranges + count;
  // Finds the first range starting after ch, so only the one before it can hold ch. With ranges
  // 10-20 and 30-40, 25 leads back to 10-20 and fails on its last value.
  const CodeRange* it =
      std::upper_bound(ranges, end, ch, [](char32_t c, const CodeRange& r) { return c < r.first; });
  return it != ranges && ch <= (it - 1)->last;
}

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// One UTF-8 character at `at`: its value and length, or nothing for an
// invalid byte (a stray continuation, an overlong or surrogate form, a
// sequence cut short).
std::optional<char32_t> decodeUtf8(std::string_view s, size_t at, size_t& length) {
  const auto c = static_cast<unsigned char>(s[at]);
  length = 1;
  char32_t value;
  size_t need;
  char32_t least;
  // C0 and C1 could only begin overlong forms, and F5 and up would exceed 10FFFF, so neither is
  // taken as a lead byte.
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1, value = c & 0x1F, least = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2, value = c & 0x0F, least = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3, value = c & 0x07, least = 0x10000;
  } else {
    return std::nullopt;
  }
  for (size_t k = 1; k <= need; ++k) {
    if (at + k >= s.size()) return std::nullopt;
    const auto d = static_cast<unsigned char>(s[at + k]);
    if ((d & 0xC0) != 0x80) return std::nullopt;
    // Each continuation byte adds six bits: E2 82 AC grows from 2 to 82 to 20AC (hex).
    value = (value << 6) | (d & 0x3F);
  }
  // The lead byte alone does not rule out every bad form: E0 80 80 has the right shape but yields
  // 0, below the least value 800 for three bytes.
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000)) return std::nullopt;
  length = need + 1;
  return value;
}

void appendCharacter(std::vector<Glyph>& out, char32_t ch) {
  // The control codes 80-9F and invisible characters are made visible as the replacement
  // character.
  if ((ch >= 0x80 && ch < 0xA0) || invisibleCharacter(ch)) ch = kReplacement;
  const int width = cellWidth(ch);
  if (width == 0) {
    // A glyph holds one mark. A mark goes to the preceding character, or past the tail to its wide
    // character; if there is none, or it is a replacement or already marked, a dotted circle
    // carries the mark in a cell of its own.
    if (!out.empty() && out.back().mark == 0 && out.back().ch != kWideTail &&
        out.back().ch != kReplacement) {
      out.back().mark = ch;
    } else if (!out.empty() && out.back().ch == kWideTail && out.size() >= 2 &&
               out[out.size() - 2].mark == 0) {
      out[out.size() - 2].mark = ch;
    } else {
      out.push_back({kDottedCircle, ch});
    }
    return;
  }
  out.push_back({ch, 0});
  if (width == 2) out.push_back({kWideTail, 0});
}

}  // namespace

bool doubleByteLead(CodePage page, unsigned char byte) {
  // The gap A0-DF is left out because 932 uses it for single-byte katakana.
  if (page == CodePage::Cp932) return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
  return doubleByte(page) && byte >= 0x81 && byte <= 0xFE;
}

std::string codePageName(CodePage page) { return entry(page).name; }

// Reduces the name step by step to the spelling used in kPages: "Windows-1252" becomes WINDOWS1252
// and then 1252, and "ISO-8859-15" becomes ISO885915, 885915 and then 8859-15.
std::optional<CodePage> codePageNamed(std::string_view name) {
  std::string n;
  for (char c : name) {
    if (c == ' ' || c == '-' || c == '_' || c == '\t' || c == '\r' || c == '\n') continue;
    n += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  if (n == "UTF8" || n == "65001") return CodePage::Utf8;
  if (n == "KOI8R" || n == "20866") return CodePage::Koi8R;
  if (n == "KOI8U" || n == "21866") return CodePage::Koi8U;
  // The double-byte sets under the names of their character sets, as GIS
  // tools write them into .cpg files.
  static const struct {
    const char* alias;
    const char* page;
  } kDoubleByteNames[] = {
      {"SJIS", "932"},     {"SHIFTJIS", "932"},    {"WINDOWS31J", "932"},  {"GBK", "936"},
      {"GB2312", "936"},   {"EUCCN", "936"},       {"EUCKR", "949"},       {"KSC56011987", "949"},
      {"UHC", "949"},      {"BIG5", "950"},
  };
  // This must precede the prefix removal, which would cut WINDOWS31J down to 31J.
  for (const auto& d : kDoubleByteNames)
    if (n == d.alias) n = d.page;
  for (const char* prefix : {"WINDOWS", "ANSI", "OEM", "IBM", "CP", "MS", "DOS"}) {
    if (startsWith(n, prefix)) {
      n = n.substr(std::string(prefix).size());
      break;
    }
  }
  if (startsWith(n, "ISO")) n = n.substr(3);
  if (startsWith(n, "LATIN") && n.size() > 5) {
    // Latin numbers differ from ISO part numbers after 4: Latin 5 is part 9 and Latin 9 is part
    // 15. The index is the Latin number, so slot 0 is only a filler.
    static const char* const latin[] = {"", "1", "2", "3", "4", "9", "10", "13", "14", "15", "16"};
    int k = std::atoi(n.c_str() + 5);
    // Text without digits makes atoi return 0 and is refused here too.
    if (k < 1 || k > 10) return std::nullopt;
    n = std::string("8859") + latin[k];
  }
  if (startsWith(n, "8859") && n.size() > 4) n = "8859-" + n.substr(4);
  // ISO 8859 parts are also written as 28591 .. 28606.
  if (n.size() == 5 && (startsWith(n, "2859") || startsWith(n, "2860")))
    n = "8859-" + std::to_string(std::atoi(n.c_str()) - 28590);
  if (n.empty()) return std::nullopt;
  // A part without a table, such as 28602 turned into 8859-12, matches nothing here.
  for (const PageEntry& e : kPages)
    if (n == e.name) return e.page;
  return std::nullopt;
}

int cellWidth(char32_t ch) {
  // Characters below 300 skip both searches, which keeps common Western text quick.
  if (ch < 0x300) return 1;
  if (inRanges(kCombining, kCombiningCount, ch)) return 0;
  if (inRanges(kWide, kWideCount, ch)) return 2;
  return 1;
}

bool invisibleCharacter(char32_t ch) {
  return ch >= 0x80 && inRanges(kInvisible, kInvisibleCount, ch);
}

std::vector<Glyph> decodeText(std::string_view bytes, CodePage page) {
  std::vector<Glyph> out = decodeGlyphs(bytes, page);
  // Pads to at least one glyph per byte: a two-byte UTF-8 letter gives its glyph and one default
  // Glyph at the end of the text.
  if (out.size() < bytes.size()) out.resize(bytes.size(), Glyph{});
  return out;
}

std::vector<Glyph> decodeGlyphs(std::string_view bytes, CodePage page) {
  std::vector<Glyph> out;
  out.reserve(bytes.size());
  const char32_t* upper = entry(page).upper;
  for (size_t i = 0; i < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    // Bytes below 80 go through the 437 conversion in every page. The second byte of an accepted
    // double-byte pair may be that low, but the step by length has already passed it.
    if (c < 0x80 || page == CodePage::Cp437) {
      out.push_back({cp437ToUnicode(c), 0});
      ++i;
    } else if (upper) {
      // A combining mark (Thai vowels and tones, Hebrew points, Vietnamese
      // tones) stands over the character before it, as in UTF-8.
      const char32_t ch = upper[c - 0x80];
      // Other table characters are stored directly, so each takes one cell and appendCharacter's
      // replacement and tail do not apply to them.
      if (cellWidth(ch) == 0) {
        appendCharacter(out, ch);
      } else {
        out.push_back({ch, 0});
      }
      ++i;
    } else if (doubleByte(page)) {
      size_t length = 1;
      std::optional<char32_t> ch = decodeDoubleByte(bytes, i, page, length);
      appendCharacter(out, ch ? *ch : kReplacement);
      i += length;
    } else {
      size_t length = 1;
      std::optional<char32_t> ch = decodeUtf8(bytes, i, length);
      appendCharacter(out, ch ? *ch : kReplacement);
      i += length;
    }
  }
  return out;
}

// Cells past the end of the text stay default glyphs, so the result has exactly count entries.
std::vector<Glyph> glyphCells(const std::vector<Glyph>& text, size_t from, size_t count) {
  std::vector<Glyph> out(count);
  for (size_t k = 0; k < count && from + k < text.size(); ++k) out[k] = text[from + k];
  // A wide character cut by either edge is blanked, since half of it cannot be drawn. For A, wide,
  // tail, the window from 2 starts on the tail, and the window 0-1 ends on a character whose tail
  // lies outside.
  if (count > 0 && out[0].ch == kWideTail) out[0] = Glyph{};
  if (count > 0 && from + count < text.size() && text[from + count].ch == kWideTail)
    out[count - 1] = Glyph{};
  return out;
}

std::string glyphsToUtf8(const std::vector<Glyph>& text) {
  std::string out;
  for (const Glyph& g : text) {
    // The wide character before the tail has already been written, so the tail adds no bytes.
    if (g.ch == kWideTail) continue;
    appendUtf8(out, g.ch);
    if (g.mark) appendUtf8(out, g.mark);
  }
  return out;
}

}  // namespace platform
