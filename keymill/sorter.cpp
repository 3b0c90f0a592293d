#include "keymill/sorter.hpp"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "index/entrysort.hpp"
#include "index/twi.hpp"
#include "platform/mapping.hpp"
#include "platform/replacement.hpp"
#include "tui/screen.hpp"

namespace keymill {

namespace tw = twinx::twi;
using twinx::Key;
using twinx::Ui;

namespace {

// The numeric value of a word: an optional sign and the digits that follow.
int wholeNumber(const std::string& word) {
  size_t k = 0;
  bool negative = false;
  if (k < word.size() && (word[k] == '-' || word[k] == '+')) negative = word[k++] == '-';
  long v = 0;
  for (; k < word.size() && word[k] >= '0' && word[k] <= '9' && v < 100000; ++k)
    v = v * 10 + (word[k] - '0');
  return static_cast<int>(negative ? -v : v);
}

// One run over one file: the count of entries in their final place shown
// at the progress row, and the keys typed meanwhile taken, Esc asking.
class Watch : public tw::SortWatch {
 public:
  Watch(Ui& ui, const Options& options) : ui_(ui), options_(options) {}

  void placed(int64_t placed, int64_t /*total*/) override {
    std::string count(1, ' ');
    count += std::to_string(placed);
    count += ' ';
    twinx::PRINTAT(ui_, count, 0, options_.progressRow, 38,
                   twinx::makeAttr(options_.fore, options_.back));
  }

  bool stop() override {
    while (auto key = ui_.console.poll()) {
      if (platform::isEsc(*key) && askCancel(ui_, options_)) return true;
    }
    return false;
  }

 private:
  Ui& ui_;
  const Options& options_;
};

// Sorts the entries of the TWI file at `from` into `to` (the same file, or
// a copy of it); `original` is given back page by page as it is read.
bool sortFileEntries(Ui& ui, const Options& options, const uint8_t* from, uint8_t* to, int64_t n,
                     int entrySize, platform::Mapping* original) {
  Watch watch(ui, options);
  tw::SortOptions sort;
  if (original) {
    sort.sourceDone = [original](const uint8_t* bytes, size_t length) {
      original->dropResident(bytes - original->data(), static_cast<int64_t>(length));
    };
  }
  return tw::sortEntriesOnCores(from + tw::kHeaderSize, to + tw::kHeaderSize, n, entrySize, watch,
                                sort);
}

// Draws a button: a frame of eight columns and three rows, the caption
// inside from position (6 - length) / 2 + 2.
void drawButton(Ui& ui, int row, int col, const std::string& caption, uint8_t attr) {
  twinx::PRINTAT(ui, "\xda\xc4\xc4\xc4\xc4\xc4\xc4\xbf", 0, row, col, attr);
  std::string middle = "\xb3      \xb3";
  middle.replace(static_cast<size_t>((6 - static_cast<int>(caption.size())) / 2 + 1),
                 caption.size(), caption);
  twinx::PRINTAT(ui, middle, 0, row + 1, col, attr);
  twinx::PRINTAT(ui, "\xc0\xc4\xc4\xc4\xc4\xc4\xc4\xd9", 0, row + 2, col, attr);
}

}  // namespace

Options parseArguments(const std::vector<std::string>& words) {
  Options o;
  auto number = [&](size_t k) { return k < words.size() ? wholeNumber(words[k]) : 0; };
  if (!words.empty()) o.file = words[0];
  o.lines = number(1);
  o.progressRow = number(2);
  o.fore = number(3);
  o.back = number(4);
  o.highFore = number(5);
  o.highBack = number(6);
  return o;
}

bool askCancel(Ui& ui, const Options& o) {
  const int lines = ui.screen.lines();
  const platform::Cell* cells = ui.screen.cells();
  std::vector<platform::Cell> saved(cells, cells + lines * platform::kColumns);

  const uint8_t normal = twinx::makeAttr(o.fore, o.back);
  const uint8_t high = twinx::makeAttr(o.highFore, o.highBack);
  const int r = o.progressRow - 4;
  const std::string rule(39, '\xc4');
  twinx::PRINTAT(ui, "\xda" + rule + "\xbf", 0, r, 20, normal);
  for (int row = r + 1; row <= r + 9; ++row)
    twinx::PRINTAT(ui, "\xb3" + std::string(39, ' ') + "\xb3", 0, row, 20, normal);
  twinx::PRINTAT(ui, "\xc0" + rule + "\xd9", 0, r + 10, 20, normal);
  twinx::SHADOW(ui, r + 1, r + 11, 22, 61);
  twinx::PRINTAT(ui, "Cancel index generation?", 0, r + 2, 24, normal);

  const std::string captions[2] = {"Yes", "No"};
  const int columns[2] = {31, 41};
  int current = 1;  // "No"
  int chosen = -1;  // -1 none yet, 2 ended without a choice
  while (chosen < 0) {
    for (int b = 0; b < 2; ++b)
      drawButton(ui, r + 6, columns[b], captions[b], b == current ? high : normal);
    Key k = ui.console.wait();
    const int scan = platform::scanOf(k);
    if (k == "\t" || scan == platform::keys::Right || scan == platform::keys::Down) {
      current = (current + 1) % 2;
    } else if (scan == platform::keys::ShiftTab || scan == platform::keys::Left ||
               scan == platform::keys::Up) {
      current = (current + 2 - 1) % 2;
    } else if (k == "y" || k == "Y") {
      chosen = 0;
    } else if (k == "n" || k == "N") {
      chosen = 1;
    } else if (k == "\r" || k == " ") {
      chosen = current;
    } else if (platform::isEsc(k)) {
      chosen = 2;
    }
  }
  std::copy(saved.begin(), saved.end(), ui.screen.cells());
  return chosen == 0;
}

namespace {

// Puts the sorted copy's bytes into the file through its mapping, for a
// file that other names share and that must therefore stay the same file.
// The file is marked as being rewritten first and gets its header last, so
// that one killed meanwhile is known not to be sorted. Both mappings give
// their pages back as the copy goes on.
void copyBack(platform::Mapping& sorted, platform::Mapping& file) {
  constexpr int64_t kChunk = int64_t{64} << 20;
  tw::putInt16(file.data() + tw::kStatusOffset, tw::kUnderWay);
  for (int64_t at = tw::kHeaderSize; at < file.size(); at += kChunk) {
    const int64_t length = std::min(kChunk, file.size() - at);
    std::memcpy(file.data() + at, sorted.data() + at, static_cast<size_t>(length));
    sorted.dropResident(at, length);
    file.dropResident(at, length);
  }
  std::memcpy(file.data(), sorted.data(), tw::kHeaderSize);
}

bool isUsableTwi(platform::Mapping& file) {
  return file.size() >= tw::kHeaderSize &&
         tw::readHeader(file.data(), static_cast<size_t>(file.size())).valid;
}

// The outcome in the header: the file length, then the status word.
void writeOutcome(platform::Mapping& file, int status) {
  tw::putInt32(file.data() + tw::kFileLengthOffset, file.size());
  tw::putInt16(file.data() + tw::kStatusOffset, status);
}

}  // namespace

int sortTwiFile(Ui& ui, const Options& options, platform::Mapping& file) {
  if (!isUsableTwi(file)) return kUntouched;
  const int e = tw::readHeader(file.data(), static_cast<size_t>(file.size())).entrySize();
  const bool sorted = sortFileEntries(ui, options, file.data(), file.data(),
                                      tw::entryCount(file.size(), e), e, nullptr);
  const int status = sorted ? tw::kSorted : tw::kAbandoned;
  writeOutcome(file, status);
  return status;
}

int runSorter(Ui& ui, const Options& options) {
  platform::Mapping file;
  if (!file.open(options.file)) {
    std::error_code error;
    const bool regular = std::filesystem::is_regular_file(options.file, error);
    return regular && std::ifstream(options.file, std::ios::binary).is_open() ? kNotWritable : kUntouched;
  }
  if (!isUsableTwi(file)) return kUntouched;
  // The sort works on a copy that replaces the file only once it is
  // sorted: killed at any moment, keymill leaves every entry in the file.
  // The entries go from the file into the copy in their buckets, and the
  // file's pages are given back as they are read, so that no more than
  // about one file's worth is resident at a time. A file with other names
  // (hard links) is not replaced, which would part it from them: the
  // sorted copy's bytes are put into it instead.
  std::error_code error;
  const bool linked = std::filesystem::hard_link_count(options.file, error) > 1 && !error;
  platform::ReplacementFile copy;
  if (!copy.create(options.file, file.size())) return sortTwiFile(ui, options, file);
  platform::Mapping& sorted = copy.mapping();
  const int e = tw::readHeader(file.data(), static_cast<size_t>(file.size())).entrySize();
  const int64_t n = tw::entryCount(file.size(), e);
  const int64_t end = tw::entryOffset(n + 1, e);
  std::memcpy(sorted.data(), file.data(), tw::kHeaderSize);
  std::memcpy(sorted.data() + end, file.data() + end, static_cast<size_t>(file.size() - end));
  const bool done = sortFileEntries(ui, options, file.data(), sorted.data(), n, e, &file);
  const int status = done ? tw::kSorted : tw::kAbandoned;
  if (status == tw::kSorted) {
    writeOutcome(sorted, status);
    if (!linked && copy.publish()) return status;
    // The copy could not take the file's place, or must not: its bytes go
    // into the file.
    copyBack(sorted, file);
    return status;
  }
  // Abandoned: the file keeps its entries as they were.
  writeOutcome(file, status);
  return status;
}

}  // namespace keymill
