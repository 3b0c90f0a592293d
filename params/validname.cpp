/*
 * Judges a name in a single pass over its bytes, looking one character back and keeping one flag
 * for the dot; the disk is not consulted.
 */
#include "params/validname.hpp"

#include <cctype>
#include <string_view>

namespace twinx {

namespace {

constexpr std::string_view ForbiddenChars = "\"[]*?|<>+=;,";

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

bool VALIDNAME(const std::string& text) {
  if (text.empty() || text.size() > 64) return false;
  bool dotSeen = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char before = i > 0 ? text[i - 1] : '\0';
    // The cast keeps bytes 80-FF, negative where char is signed, from being refused along with the
    // control characters and the blank.
    if (static_cast<unsigned char>(c) < 33) return false;
    if (ForbiddenChars.find(c) != std::string_view::npos) return false;
    // A colon passes only at index 1 after a letter, so C:X is accepted and CON: is not.
    if (c == ':' && (i != 1 || !isAsciiLetter(before))) return false;
    if (isSeparator(c)) {
      // A directory may not be empty, and the extension belongs to the last
      // part of the name only.
      if (isSeparator(before) || dotSeen) return false;
    }
    if (c == '.') {
      if (i == 0 || isSeparator(before) || before == ':' || dotSeen) return false;
      dotSeen = true;
    }
  }
  const char last = text.back();
  return last != ':' && !isSeparator(last);
}

}  // namespace twinx
