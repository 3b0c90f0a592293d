#pragma once
// Small text helpers that every layer uses: numbers as the program prints
// them and read back, blanks trimmed, ASCII upper case, wildcards in file
// names, the lines of a text file.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace twinx {

// Decimal text with one leading blank for values of 0 or more ("STR$").
std::string numText(long long value);
// `text` without the blanks at its end (an all-blank text becomes empty).
std::string withoutTrailingBlanks(std::string text);
// a..z in upper case, every other byte as it is (names and keys of the
// tables are compared in ASCII, whatever the code page).
inline char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
std::string upperAscii(std::string text);
// True when a file name or mask holds "?" or "*".
bool hasWildcard(const std::string& name);
// The numeric value of a text as BASIC's VAL reads it: blanks ignored,
// then as far as it forms a number (sign, digits, one decimal point, an
// exponent); 0 when it does not begin with one.
double basicValue(const std::string& text);
// The same, its whole part held within lo..hi.
int64_t basicInteger(const std::string& text, int64_t lo, int64_t hi);

// The lines of a text image, each without its line end. CR LF is the line
// end the program writes; a lone LF or CR is taken as one too, so that
// files edited elsewhere still load. A line end at the very end of the
// image does not begin another line. Every other byte (NUL, 1A) is kept.
std::vector<std::string> textLines(std::string_view image);
// The image up to its first 1A byte, the end-of-text mark that DOS editors
// write: whatever follows it is not part of the text.
std::string_view beforeEofMark(std::string_view image);

}  // namespace twinx
