/*
 * Converts between code page 437, Unicode and UTF-8. One table of 256 characters, indexed by the
 * byte, serves the forward direction; a hash map derived from it serves the reverse. The string
 * functions work character by character on top of these, and a character without a code becomes a
 * question mark instead of an error.
 */
#include "platform/cp437.hpp"

#include <array>
#include <unordered_map>

namespace platform {
namespace {

// Code page 437 as Unicode, code 0 shown as a blank and 255 as a no-break space.
constexpr char32_t kTable[256] = {
    U' ',    U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►',    U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    U' ',    U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0',    U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@',    U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P',    U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`',    U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p',    U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',
    U'Ç',    U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É',    U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á',    U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░',    U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└',    U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨',    U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α',    U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡',    U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00a0',
};

const std::unordered_map<char32_t, uint8_t>& reverseTable() {
  static const std::unordered_map<char32_t, uint8_t> table = [] {
    std::unordered_map<char32_t, uint8_t> m;
    // Code 0 is left out because it shares the blank with code 32, and a blank must map back to
    // 32.
    for (int i = 255; i >= 1; --i) m[kTable[i]] = static_cast<uint8_t>(i);
    m[U' '] = ' ';
    return m;
  }();
  return table;
}

}  // namespace

// The value's range picks the shortest form, and each continuation byte carries six bits: é (E9
// hex) becomes C3 A9, from E9 >> 6 = 3 and E9 & 3F = 29. The value is not checked, so it has to be
// a Unicode character; Display::text skips kWideTail for that reason.
void appendUtf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (u >> 18));
    out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

char32_t cp437ToUnicode(uint8_t ch) { return kTable[ch]; }

uint8_t unicodeToCp437(char32_t u) {
  // Codes 20-7E hex are equal on both sides and need no lookup. 7F is not among them, because code
  // 127 stands for ⌂ in the table.
  if (u >= 0x20 && u < 0x7F) return static_cast<uint8_t>(u);
  auto it = reverseTable().find(u);
  return it == reverseTable().end() ? '?' : it->second;
}

std::string cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  // Control codes come out as their glyphs, so byte 13 becomes ♪ and byte 0 a blank.
  for (unsigned char c : cp437) appendUtf8(out, c < 0x80 && c >= 0x20 ? c : kTable[c]);
  return out;
}

std::string utf8ToCp437(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = utf8[i];
    char32_t u = c;
    size_t len = 1;
    // Testing from the highest lead byte down gives the length and the payload bits. For C3 A9 the
    // length is 2 and u starts as 3; the loop below makes it E9 hex, é, which maps to 82 hex.
    if (c >= 0xF0) {
      len = 4;
      u = c & 0x07;
    } else if (c >= 0xE0) {
      len = 3;
      u = c & 0x0F;
    } else if (c >= 0xC0) {
      len = 2;
      u = c & 0x1F;
    }
    // A sequence cut off by the end of the string is shortened to the bytes present, so the loop
    // cannot read past the end. A lead byte standing last gets length 1 and ends as a question
    // mark below.
    if (i + len > utf8.size()) len = utf8.size() - i;
    for (size_t k = 1; k < len; ++k) u = (u << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    if (len == 1 && c >= 0x80) {
      out += '?';  // a stray byte that is no UTF-8
    } else {
      // ASCII bypasses the mapping so that control codes such as Enter keep their value;
      // unicodeToCp437 would turn them into question marks.
      out += static_cast<char>(u < 0x80 ? static_cast<uint8_t>(u) : unicodeToCp437(u));
    }
    i += len;
  }
  return out;
}

}  // namespace platform
