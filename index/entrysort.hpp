#pragma once
// The sort of a TWI file's entries on every core: used by keymill and by
// twinx's own sort alike.
//
// A sample sort. Splitters are whole entries drawn from the entries
// themselves, so that a run of equal keys still splits by record number;
// each splitter has a bucket of its own for the entries byte-identical to
// it (they need no sort), so that no distribution of keys, not even a file
// of identical entries, makes one bucket hold most of the file. A counting
// pass and a scatter put every entry into its bucket, then the buckets are
// sorted in parallel, the largest first. The result is the entries in
// ascending byte order: the order is total, so it is exactly the file any
// other correct sort writes.
//
// The calling thread does no sorting while workers run: it reports the
// entries placed and asks whether to stop, at most every few milliseconds,
// and once more after the last entry is placed. A stop lets each worker
// finish the bucket in hand and take no other.
#include <chrono>
#include <cstdint>
#include <functional>

namespace twinx::twi {

// What the sort tells its caller and asks it. Called on the calling thread
// only, so an implementation need not be thread-safe.
class SortWatch {
 public:
  virtual ~SortWatch() = default;
  // `placed` of `total` entries stand in their final place.
  virtual void placed(int64_t /*placed*/, int64_t /*total*/) {}
  // True to abandon the sort. May wait (a question to the user) while the
  // workers go on.
  virtual bool stop() { return false; }
};

// Fewer entries than this are sorted on the calling thread alone: below
// it starting threads costs more than they save.
constexpr int64_t kParallelFrom = 65536;
// At most this many workers, whatever the machine has.
constexpr int kMaxSortThreads = 32;

struct SortOptions {
  int threads = 0;  // workers; 0: one a core (hardware_concurrency), capped
  int64_t parallelFrom = kParallelFrom;
  std::chrono::milliseconds interval{4};  // between two looks at the watch
  // Told, from the workers, of each range of the source read for the last
  // time (a caller may give its pages back). Must be thread-safe.
  std::function<void(const uint8_t*, size_t)> sourceDone;
};

// Sorts the `n` entries of `entrySize` bytes at `from` into `to` (n *
// entrySize bytes) in ascending byte order; `from` may be `to` (sorted in
// place; otherwise the two must not overlap, and `from` is only read).
// True when sorted; false when the watch asked to stop, and then `to`
// holds, in place, the same entries in some order, and otherwise bytes to
// be thrown away. Workers' failures (no memory) are thrown on the calling
// thread, as is anything the watch throws, once every worker has stopped.
bool sortEntriesOnCores(const uint8_t* from, uint8_t* to, int64_t n, int entrySize,
                        SortWatch& watch, const SortOptions& options = {});

// The number of workers that `options` gives for `n` entries.
int sortThreads(int64_t n, const SortOptions& options);

}  // namespace twinx::twi
