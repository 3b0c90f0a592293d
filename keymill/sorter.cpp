#include "keymill/sorter.hpp"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "index/twi.hpp"
#include "platform/mapping.hpp"
#include "platform/replacement.hpp"
#include "tui/screen.hpp"

namespace keymill {

namespace tw = twinx::twi;
using twinx::Key;
using twinx::Ui;

namespace {

constexpr int64_t kAbandoned = -99;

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

// One run over one file.
struct Run {
  Ui& ui;
  const Options& options;
  uint8_t* first;  // entry 1
  int entrySize;
  int64_t done = 0;  // entries in final place; kAbandoned after "Yes"
  bool changed = false;
  uint8_t* at(int64_t k) const { return first + (k - 1) * entrySize; }
};

// A waiting key is taken; Esc asks the question. True when the user
// abandoned the sort now or before.
bool abandonedOnEsc(Run& r) {
  if (r.done == kAbandoned) return true;
  auto key = r.ui.console.poll();
  if (key && platform::isEsc(*key) && askCancel(r.ui, r.options)) r.done = kAbandoned;
  return r.done == kAbandoned;
}

void showProgress(Run& r) {
  if (!r.changed) return;
  std::string count(1, ' ');
  count += std::to_string(r.done);
  count += ' ';
  twinx::PRINTAT(r.ui, count, 0, r.options.progressRow, 38,
                 twinx::makeAttr(r.options.fore, r.options.back));
  r.changed = false;
}

// Reads lo..hi into one list (two when their entries exceed kListBytes),
// sorts the lists and merges them back into the file.
void sortInMemory(Run& r, int64_t lo, int64_t hi) {
  const int64_t n = hi - lo + 1;
  if (n < 1) return;
  const size_t e = static_cast<size_t>(r.entrySize);
  const int64_t firstCount = n * (r.entrySize + kPerEntry) > kListBytes ? (n + 1) / 2 : n;
  std::vector<uint8_t> lists[2] = {std::vector<uint8_t>(static_cast<size_t>(firstCount) * e),
                                   std::vector<uint8_t>(static_cast<size_t>(n - firstCount) * e)};
  for (int64_t k = 0; k < n; ++k) {
    if (abandonedOnEsc(r)) return;  // the file is unchanged
    uint8_t* to = k < firstCount ? lists[0].data() + k * e : lists[1].data() + (k - firstCount) * e;
    std::memcpy(to, r.at(lo + k), e);
  }
  tw::sortEntries(lists[0].data(), firstCount, r.entrySize);
  tw::sortEntries(lists[1].data(), n - firstCount, r.entrySize);

  size_t next[2] = {0, 0};
  const size_t count[2] = {static_cast<size_t>(firstCount), static_cast<size_t>(n - firstCount)};
  auto take = [&]() -> const uint8_t* {
    int from;
    if (next[1] >= count[1]) {
      from = 0;
    } else if (next[0] >= count[0]) {
      from = 1;
    } else {
      from = tw::entryLess(lists[0].data() + next[0] * e, lists[1].data() + next[1] * e, e) ? 0 : 1;
    }
    return lists[from].data() + next[from]++ * e;
  };
  std::memcpy(r.at(lo), take(), e);
  int64_t writeAt = lo + 1;
  std::vector<uint8_t> out;
  out.reserve(kOutputBytes + e);
  auto flush = [&] {
    std::memcpy(r.at(writeAt), out.data(), out.size());
    writeAt += static_cast<int64_t>(out.size() / e);
    out.clear();
  };
  bool abandoned = false;
  for (int64_t k = 1; k < n; ++k) {
    // After "Yes" the merge still puts the whole range back, so that the
    // abandoned file keeps every entry exactly once.
    if (!abandoned) abandoned = abandonedOnEsc(r);
    const uint8_t* entry = take();
    out.insert(out.end(), entry, entry + e);
    if (out.size() > kOutputBytes) flush();
  }
  flush();
  if (abandoned) return;
  r.done += n;
  r.changed = true;
}

void sortRange(Run& r, int64_t lo, int64_t hi) {
  if (r.done == kAbandoned) return;
  showProgress(r);
  const int64_t fit = (kBudget - kReserve) / (r.entrySize + kPerEntry);
  if (hi - lo + 1 < fit) {
    sortInMemory(r, lo, hi);
    return;
  }
  int64_t i = 0, j = 0;
  if (!tw::partitionEntries(r.first, r.entrySize, lo, hi, i, j, [&] { return abandonedOnEsc(r); }))
    return;
  if (r.done != kAbandoned && lo < j) sortRange(r, lo, j);
  if (r.done != kAbandoned && i < hi) sortRange(r, i, hi);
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
  uint8_t* bytes = file.data();
  tw::Header header = tw::readHeader(bytes, static_cast<size_t>(file.size()));
  Run run{ui, options, bytes + tw::kHeaderSize, header.entrySize()};
  sortRange(run, 1, tw::entryCount(file.size(), header.entrySize()));
  const int status = run.done == kAbandoned ? tw::kAbandoned : tw::kSorted;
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
  platform::ReplacementFile copy;
  if (!copy.create(options.file, file.data(), file.size())) return sortTwiFile(ui, options, file);
  file.dropResident();
  const int status = sortTwiFile(ui, options, copy.mapping());
  if (status == tw::kSorted && copy.publish()) return status;
  if (status == tw::kSorted) {
    // The copy could not take the file's place: its bytes go into the file.
    std::memcpy(file.data(), copy.mapping().data(), static_cast<size_t>(file.size()));
    return status;
  }
  // Abandoned: the file keeps its entries as they were.
  writeOutcome(file, status);
  return status;
}

}  // namespace keymill
