// The line parser: words separated by delimiters, with bracketed and quoted
// texts kept whole (brackets and quotes included, no nesting). dBASE writes
// its screen texts in single quotes as often as in double ones.
#include "search/parselin.hpp"

#include <string_view>

namespace twinx {

namespace {

constexpr std::string_view kDelimiters = " /\\.,\t";
constexpr std::string_view kOpeners = "[{(\"'";
constexpr std::string_view kClosers = "]})\"'";

bool isDelimiter(char c) { return kDelimiters.find(c) != std::string_view::npos; }

// The word that starts at the opener rest[0]: up to and including its
// closer, or the whole rest when there is no closer or the closer is the
// last character. `rest` keeps what follows the word.
std::string takeBracketed(std::string& rest) {
  const char closer = kClosers[kOpeners.find(rest[0])];
  const size_t end = rest.find(closer, 1);
  std::string word;
  if (end == std::string::npos || end + 1 == rest.size()) {
    word.swap(rest);
    rest.clear();
  } else {
    word = rest.substr(0, end + 1);
    rest.erase(0, end + 1);
  }
  return word;
}

// One word from the front of `rest` (longer than one character, not starting
// with a delimiter). The last character is never examined, so a delimiter
// there stays with the word; characters before an opener are dropped.
std::string takeWord(std::string& rest) {
  const size_t last = rest.size() - 1;  // 0-based index of the last examined character
  for (size_t p = 0;; ++p) {
    const char c = rest[p];
    if (isDelimiter(c)) {
      std::string word = rest.substr(0, p);
      rest.erase(0, p + 1);
      return word;
    }
    if (kOpeners.find(c) != std::string_view::npos) {
      rest.erase(0, p);
      return takeBracketed(rest);
    }
    if (p + 1 == last) {
      std::string word;
      word.swap(rest);
      return word;
    }
  }
}

}  // namespace

void PARSELIN(std::vector<std::string>& words, int& count, const std::string& line) {
  const int wanted = count;
  if (words.size() < static_cast<size_t>(wanted < 0 ? 1 : wanted + 1))
    words.resize(static_cast<size_t>(wanted < 0 ? 1 : wanted + 1));
  std::string rest = line;
  words[0].clear();
  int stored = 0;
  while (!rest.empty()) {
    if (rest.size() == 1) {
      (stored < wanted ? words[++stored] : words[0]) = rest;
      break;
    }
    if (isDelimiter(rest[0])) {
      rest.erase(0, 1);
      continue;
    }
    if (stored >= wanted) {
      words[0] = rest;
      break;
    }
    words[++stored] = takeWord(rest);
  }
  count = stored;
}

}  // namespace twinx
