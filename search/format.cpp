#include "search/format.hpp"

#include <algorithm>
#include <cctype>

#include "platform/files.hpp"
#include "platform/text.hpp"
#include "search/parselin.hpp"
#include "platform/text.hpp"
#include "table/dbf.hpp"

namespace twinx {
namespace {

constexpr size_t kMaxStoredLines = 255;
constexpr int kMaxWords = 7;
constexpr int64_t kMaxImage = 4 << 20;  // a screen form is a few kilobytes

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

char closerOf(char opener) {
  switch (opener) {
    case '\'':
    case '"':
      return opener;
    case '[':
      return ']';
    default:
      return 0;
  }
}

// The line with every quoted text blanked out, marks included, so that a
// keyword inside a screen text is not taken for one (an unclosed text runs
// to the end of the line). Positions stay those of the line.
std::string outsideQuotes(const std::string& line) {
  std::string kept = line;
  for (size_t i = 0; i < kept.size(); ++i) {
    const char closer = closerOf(kept[i]);
    if (closer == 0) continue;
    size_t end = kept.find(closer, i + 1);
    if (end == std::string::npos) end = kept.size() - 1;
    std::fill(kept.begin() + static_cast<std::ptrdiff_t>(i), kept.begin() + static_cast<std::ptrdiff_t>(end) + 1, ' ');
    i = end;
  }
  return kept;
}

bool startsRead(const std::string& line) { return upper(line.substr(0, 4)) == "READ"; }

// A line that starts the layout: READ, or a SAY/GET line (not a box command).
bool startsLayout(const std::string& line) {
  return startsRead(line) || (!line.empty() && line[0] == '@' && outsideQuotes(line).find(" TO ") == std::string::npos);
}

bool isComment(const std::string& line) {
  size_t first = line.find_first_not_of(" \t");
  return first != std::string::npos && line[first] == '*';
}

// Cut the line before the first PICTURE, then before the first VALID (both
// found in capitals, outside screen texts), then drop trailing blanks.
std::string withoutClauses(std::string line) {
  for (const char* word : {"PICTURE", "VALID"}) {
    size_t at = upper(outsideQuotes(line)).find(word);
    if (at != std::string::npos) line.resize(at);
  }
  size_t end = line.find_last_not_of(' ');
  line.resize(end == std::string::npos ? 0 : end + 1);
  return line;
}

// Resolve a field name to its number text (" 3"), or "!" for no field.
std::string resolveName(const TableState& table, const std::string& name) {
  std::string padded = name;
  std::string number = FIELDNUMBER(table, padded);
  return number == "0" ? "!" : number;
}

bool readImage(platform::File& file, std::string& image) {
  int64_t size = std::min(file.size(), kMaxImage);
  image.assign(static_cast<size_t>(size), '\0');
  int64_t got = size > 0 ? file.readAt(0, image.data(), size) : 0;
  if (got < 0) return false;
  image.resize(static_cast<size_t>(got));
  return true;
}

}  // namespace

bool isPageBreak(const FormatItem& item) { return item[1].size() == 1 && item[1][0] == PageBreak; }

std::vector<std::string> layoutLines(const std::vector<std::string>& lines) {
  std::vector<std::string> stored;
  bool started = false;
  for (const std::string& line : lines) {
    if (upper(line).find("EOP:") != std::string::npos) break;
    if (!started && !startsLayout(line)) continue;
    started = true;
    stored.push_back(line);
    if (stored.size() == kMaxStoredLines) break;
  }
  return stored;
}

bool analyseLayout(const TableState& table, const std::vector<std::string>& lines,
                   std::vector<FormatItem>& items) {
  items.clear();
  for (const std::string& raw : lines) {
    if (isComment(raw)) continue;  // a comment is no part of the layout
    std::string line = withoutClauses(raw);
    if (startsRead(line)) {
      FormatItem pageBreak;
      pageBreak[1] = std::string(1, PageBreak);
      items.push_back(pageBreak);
    } else {
      std::vector<std::string> words(kMaxWords + 1);
      int count = kMaxWords;
      PARSELIN(words, count, line);
      if (count >= 1) items.push_back({"", words[2], words[3], words[4], words[5]});
      if (count > 5) items.push_back({"", words[6], words[7], "", ""});
    }
    if (items.size() > kMaxFormatItems) return false;
  }
  // Positions: the topmost row of the form becomes row 3, columns move two on.
  int smallest = 25;
  for (const FormatItem& item : items) {
    if (isPageBreak(item)) continue;
    int row = valueOf(item[1]);
    if (row >= 1 && row <= 24 && row < smallest) smallest = row;
  }
  int shift = 3 - smallest;
  for (FormatItem& item : items) {
    if (isPageBreak(item)) continue;
    int row = valueOf(item[1]);
    if (row <= 0) continue;
    item[1] = std::to_string(row + shift);
    item[2] = std::to_string(valueOf(item[2]) + 2);
  }
  // Names become field numbers.
  for (FormatItem& item : items) {
    if (isPageBreak(item)) continue;
    if (valueOf(item[1]) > 0) {
      if (!isQuotedText(item[4])) item[4] = resolveName(table, item[4]);
    } else {
      item[2] = resolveName(table, item[2]);
    }
  }
  return true;
}

bool isQuotedText(const std::string& word) { return !word.empty() && closerOf(word[0]) != 0; }

std::string quotedText(const std::string& word) {
  if (!isQuotedText(word)) return word;
  const bool closed = word.size() >= 2 && word.back() == closerOf(word[0]);
  return word.substr(1, word.size() - (closed ? 2 : 1));
}

int valueOf(const std::string& text) { return static_cast<int>(basicInteger(text, -1000000, 1000000)); }

int readFormatLayout(const std::string& fileName, std::vector<std::string>& lines) {
  lines.clear();
  platform::File file;
  if (platform::CANOPEN(fileName) || !file.open(fileName, platform::File::Mode::Read)) return FormatCannotOpen;
  std::string image;
  if (!readImage(file, image)) return FormatNoLayout;
  lines = layoutLines(textLines(beforeEofMark(image)));
  return lines.empty() ? FormatNoLayout : FormatAnalysed;
}

void keepFormat(SearchState& search, int status, std::vector<FormatItem> items, std::string& fileName) {
  search.FormatStatus = status;
  if (status != FormatAnalysed) {
    items.clear();
    fileName.clear();
  }
  search.Items = std::move(items);
  search.ItemCount = static_cast<int>(search.Items.size());
}

}  // namespace twinx
