#pragma once
// Small text helpers that every layer uses: numbers as the program prints
// them and read back, blanks trimmed, ASCII upper case, wildcards in file
// names.
#include <cstdint>
#include <string>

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

}  // namespace twinx
