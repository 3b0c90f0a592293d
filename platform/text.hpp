#pragma once
// Small text helpers that every layer uses: numbers as the program prints
// them, blanks trimmed.
#include <string>

namespace twinx {

// Decimal text with one leading blank for values of 0 or more ("STR$").
std::string numText(long long value);
// `text` without the blanks at its end (an all-blank text becomes empty).
std::string withoutTrailingBlanks(std::string text);

}  // namespace twinx
