/*
 * Turns numbers into text and back and cuts text images into lines, with functions that keep no
 * state between calls. basicInteger takes its value from basicValue, so both accept the same
 * spellings.
 */
#include "platform/text.hpp"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace twinx {

std::string numText(long long value) {
  return (value >= 0 ? " " : "") + std::to_string(value);
}

std::string withoutTrailingBlanks(std::string text) {
  // npos + 1 is 0: a text of blanks only is erased whole.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string upperAscii(std::string text) {
  for (char& c : text) c = upperAscii(c);
  return text;
}

bool hasWildcard(const std::string& name) { return name.find_first_of("?*") != std::string::npos; }

double basicValue(const std::string& text) {
  std::string number;
  for (char c : text) {
    if (c != ' ' && c != '\t') number += c;
  }
  size_t i = 0;
  auto digits = [&] {
    while (i < number.size() && std::isdigit(static_cast<unsigned char>(number[i]))) ++i;
  };
  if (i < number.size() && (number[i] == '+' || number[i] == '-')) ++i;
  digits();
  if (i < number.size() && number[i] == '.') {
    ++i;
    digits();
  }
  if (i < number.size() && std::strchr("EeDd", number[i])) {
    const size_t mantissaEnd = i;
    // strtod knows no D exponent, so "1D3" becomes "1E3" and gives 1000.
    number[i++] = 'E';
    if (i < number.size() && (number[i] == '+' || number[i] == '-')) ++i;
    const size_t exponentStart = i;
    digits();
    // An exponent without digits is dropped: "12E+" goes back to "12".
    if (i == exponentStart) i = mantissaEnd;
  }
  // Cutting here keeps strtod from reading forms the scan refused, such as hexadecimal: "0x1F" is
  // cut to "0".
  number.resize(i);
  const double value = std::strtod(number.c_str(), nullptr);
  // An overflow such as "1E999" gives infinity, returned as 0.
  return std::isfinite(value) ? value : 0;
}

int64_t basicInteger(const std::string& text, int64_t lo, int64_t hi) {
  const double value = std::trunc(basicValue(text));
  // Both limits are tested before the cast, because casting a double outside int64_t's range is
  // undefined.
  if (value <= static_cast<double>(lo)) return lo;
  if (value >= static_cast<double>(hi)) return hi;
  return static_cast<int64_t>(value);
}

std::vector<std::string> textLines(std::string_view image) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < image.size()) {
    const size_t end = image.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(image.substr(start));
      break;
    }
    lines.emplace_back(image.substr(start, end - start));
    start = end + 1;
    // CR LF counts as one line end, so "a\r\n\nb" gives "a", "" and "b".
    if (image[end] == '\r' && start < image.size() && image[start] == '\n') ++start;
  }
  return lines;
}

std::string_view beforeEofMark(std::string_view image) { return image.substr(0, image.find('\x1a')); }

}  // namespace twinx
