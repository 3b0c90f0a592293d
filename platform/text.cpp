#include "platform/text.hpp"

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

}  // namespace twinx
