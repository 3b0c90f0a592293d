#pragma once
// Code page 437 <-> Unicode.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The Unicode character shown for a code page 437 byte, including the
// glyphs of codes 1-31 and 127.
char32_t cp437ToUnicode(uint8_t ch);
// The code page 437 byte for a Unicode character; '?' when there is none.
uint8_t unicodeToCp437(char32_t u);
// Append the UTF-8 form of one character.
void appendUtf8(std::string& out, char32_t u);
// Whole strings: code page 437 bytes to UTF-8 and back.
std::string cp437ToUtf8(std::string_view cp437);
std::string utf8ToCp437(std::string_view utf8);

}  // namespace platform
