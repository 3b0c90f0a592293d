#pragma once
// The sort of TWI entries within a fixed memory budget, kept literally as
// the reference the sort on every core is compared with: exchange
// partitions over the file until a range fits the budget, then the range
// sorted in memory. keymill's form reads a range into one list (two when
// its entries exceed a list's bytes), sorts them and merges them back in
// pieces; twinx's own form sorts a range that fits in one step.
#include <cstdint>
#include <cstring>
#include <vector>

#include "index/twi.hpp"

namespace twinx::test::budget {

// a < b in the entries' order (unsigned bytes); the first eight bytes,
// which nearly always decide, are compared as one number.
inline bool entryLess(const uint8_t* a, const uint8_t* b, size_t e) {
  if (e < 8) return std::memcmp(a, b, e) < 0;
  uint64_t pa = twi::entryPrefix(a, e), pb = twi::entryPrefix(b, e);
  if (pa != pb) return pa < pb;
  return std::memcmp(a + 8, b + 8, e - 8) < 0;
}

// One exchange partition of entries lo..hi (1-based; `first` is entry 1)
// around a copy of entry (lo + hi) / 2. `interrupted()` is asked before each
// exchange step; when it answers true the partition stops and false is
// returned. On completion i and j tell the two ranges left to sort: lo..j
// and i..hi.
template <class Interrupted>
bool partitionEntries(uint8_t* first, int entrySize, int64_t lo, int64_t hi, int64_t& i,
                      int64_t& j, Interrupted&& interrupted) {
  const size_t e = static_cast<size_t>(entrySize);
  auto at = [&](int64_t k) { return first + (k - 1) * static_cast<int64_t>(e); };
  std::vector<uint8_t> pivot(at((lo + hi) / 2), at((lo + hi) / 2) + e);
  std::vector<uint8_t> spare(e);
  i = lo;
  j = hi;
  do {
    if (interrupted()) return false;
    while (entryLess(at(i), pivot.data(), e)) ++i;
    while (entryLess(pivot.data(), at(j), e)) --j;
    if (i <= j) {
      std::memcpy(spare.data(), at(i), e);
      std::memcpy(at(i), at(j), e);
      std::memcpy(at(j), spare.data(), e);
      ++i;
      --j;
    }
  } while (i <= j);
  return true;
}

// keymill's budget: at most this many bytes, a reserve kept free, and the
// bookkeeping counted per entry; no in-memory list holds more than
// kListBytes of entries; merged output goes back in pieces over kOutputBytes.
constexpr int64_t kBudget = 128000;
constexpr int64_t kReserve = 8000;
constexpr int64_t kPerEntry = 12;
constexpr int64_t kListBytes = 60000;
constexpr size_t kOutputBytes = 1024;

struct KeymillRun {
  uint8_t* first;  // entry 1
  int entrySize;
  uint8_t* at(int64_t k) const { return first + (k - 1) * entrySize; }
};

inline void sortInMemory(KeymillRun& r, int64_t lo, int64_t hi) {
  const int64_t n = hi - lo + 1;
  if (n < 1) return;
  const size_t e = static_cast<size_t>(r.entrySize);
  const int64_t firstCount = n * (r.entrySize + kPerEntry) > kListBytes ? (n + 1) / 2 : n;
  std::vector<uint8_t> lists[2] = {std::vector<uint8_t>(static_cast<size_t>(firstCount) * e),
                                   std::vector<uint8_t>(static_cast<size_t>(n - firstCount) * e)};
  for (int64_t k = 0; k < n; ++k) {
    uint8_t* to = k < firstCount ? lists[0].data() + k * e : lists[1].data() + (k - firstCount) * e;
    std::memcpy(to, r.at(lo + k), e);
  }
  twi::sortEntries(lists[0].data(), firstCount, r.entrySize);
  twi::sortEntries(lists[1].data(), n - firstCount, r.entrySize);

  size_t next[2] = {0, 0};
  const size_t count[2] = {static_cast<size_t>(firstCount), static_cast<size_t>(n - firstCount)};
  auto take = [&]() -> const uint8_t* {
    int from;
    if (next[1] >= count[1]) {
      from = 0;
    } else if (next[0] >= count[0]) {
      from = 1;
    } else {
      from = entryLess(lists[0].data() + next[0] * e, lists[1].data() + next[1] * e, e) ? 0 : 1;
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
  for (int64_t k = 1; k < n; ++k) {
    const uint8_t* entry = take();
    out.insert(out.end(), entry, entry + e);
    if (out.size() > kOutputBytes) flush();
  }
  flush();
}

inline void sortRange(KeymillRun& r, int64_t lo, int64_t hi) {
  const int64_t fit = (kBudget - kReserve) / (r.entrySize + kPerEntry);
  if (hi - lo + 1 < fit) {
    sortInMemory(r, lo, hi);
    return;
  }
  int64_t i = 0, j = 0;
  partitionEntries(r.first, r.entrySize, lo, hi, i, j, [] { return false; });
  if (lo < j) sortRange(r, lo, j);
  if (i < hi) sortRange(r, i, hi);
}

// keymill's sort of the `n` entries at `first`.
inline void keymillSort(uint8_t* first, int64_t n, int entrySize) {
  KeymillRun r{first, entrySize};
  sortRange(r, 1, n);
}

// twinx's own budget: of the sort memory this many bytes are kept back;
// each entry sorted in memory costs its own bytes and 4 more.
constexpr int64_t kSortMemory = 64 * 1024 * 1024;
constexpr int64_t kSortReserve = 6000;
constexpr int kSortCostPerEntry = 4;

inline void twinxRange(uint8_t* first, int e, int64_t lo, int64_t hi, int64_t memory) {
  const int64_t room = (memory - kSortReserve) / (e + kSortCostPerEntry);
  if (hi - lo + 1 < room) {
    twi::sortEntries(first + (lo - 1) * e, hi - lo + 1, e);
    return;
  }
  int64_t i = 0, j = 0;
  partitionEntries(first, e, lo, hi, i, j, [] { return false; });
  if (lo < j) twinxRange(first, e, lo, j, memory);
  if (i < hi) twinxRange(first, e, i, hi, memory);
}

// twinx's own sort of the `n` entries at `first` within `memory` bytes.
inline void twinxSort(uint8_t* first, int64_t n, int entrySize, int64_t memory = kSortMemory) {
  if (n > 1) twinxRange(first, entrySize, 1, n, memory);
}

}  // namespace twinx::test::budget
