#include "index/entrysort.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "index/twi.hpp"

namespace twinx::twi {

namespace {

// Buckets aimed at: about this many entries each (their work buffers stay
// in a core's cache), at least four a worker, at most kMaxBuckets.
constexpr int64_t kBucketEntries = 16384;
constexpr int64_t kMaxBuckets = 8192;
// Sample entries drawn for each splitter.
constexpr int64_t kOversample = 16;
// With the worker count left to the machine, each has at least this many.
constexpr int64_t kMinPerThread = 16384;
// The source is read in windows of about this many bytes, each reported
// done once read for the last time.
constexpr size_t kWindowBytes = size_t{1} << 20;

// The splitters, distinct and ascending, s_0 < s_1 < ... < s_(m-1). Bucket
// 2i holds the entries between s_(i-1) and s_i, bucket 2i+1 the entries
// equal to s_i; bucket 2m those above the last splitter.
class Splitters {
 public:
  Splitters(const uint8_t* from, int64_t n, size_t entrySize, int64_t buckets) : e_(entrySize) {
    const int64_t drawn = buckets * kOversample;
    std::vector<uint8_t> sample(static_cast<size_t>(drawn) * e_);
    uint64_t state = 0x9E3779B97F4A7C15ull;  // a fixed seed: every run splits alike
    for (int64_t k = 0; k < drawn; ++k) {
      // splitmix64
      uint64_t z = (state += 0x9E3779B97F4A7C15ull);
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      z ^= z >> 31;
      std::memcpy(sample.data() + static_cast<size_t>(k) * e_,
                  from + (z % static_cast<uint64_t>(n)) * e_, e_);
    }
    EntrySorter(static_cast<int>(e_)).sort(sample.data(), sample.data(), drawn);
    for (int64_t i = 1; i < buckets; ++i) {
      const uint8_t* s = sample.data() + static_cast<size_t>(i * drawn / buckets) * e_;
      if (m_ > 0 && std::memcmp(s, bytes_.data() + (m_ - 1) * e_, e_) == 0) continue;
      bytes_.insert(bytes_.end(), s, s + e_);
      prefix_.push_back(entryPrefix(s, e_));
      ++m_;
    }
  }

  size_t buckets() const { return 2 * m_ + 1; }
  static bool holdsEqualEntries(size_t bucket) { return bucket % 2 == 1; }

  size_t bucketOf(const uint8_t* x) const {
    const uint64_t px = entryPrefix(x, e_);
    size_t lo = 0, hi = m_;
    bool equal = false;  // s_hi == x, as last compared
    while (lo < hi) {
      const size_t mid = lo + (hi - lo) / 2;
      const int c = compare(mid, x, px);
      if (c < 0) {
        lo = mid + 1;
      } else {
        hi = mid;
        equal = c == 0;
      }
    }
    return 2 * lo + (equal ? 1 : 0);
  }

 private:
  int compare(size_t i, const uint8_t* x, uint64_t px) const {
    const uint64_t p = prefix_[i];
    if (p != px) return p < px ? -1 : 1;
    return compareAfterPrefix(bytes_.data() + i * e_, x, e_);
  }

  size_t e_;
  size_t m_ = 0;
  std::vector<uint8_t> bytes_;
  std::vector<uint64_t> prefix_;
};

// Runs one phase on the workers while the calling thread watches: it
// reports the entries placed and asks the watch whether to stop, every
// interval and once when the phase has ended.
class Crew {
 public:
  Crew(SortWatch& watch, std::chrono::milliseconds interval, int64_t total)
      : watch_(watch), interval_(interval), total_(total) {}

  std::atomic<int64_t> placed{0};
  bool stopping() const { return stop_.load(std::memory_order_relaxed); }

  // work(t) for t = 0 .. threads - 1, each on a thread of its own. False
  // when the watch asked to stop (the workers are stopped by then).
  template <class Work>
  bool run(int threads, Work&& work) {
    std::vector<std::thread> workers;
    std::mutex m;
    std::condition_variable ended;
    int running = threads;
    std::exception_ptr failure;
    auto body = [&](int t) {
      try {
        work(t);
      } catch (...) {
        std::lock_guard<std::mutex> lock(m);
        if (!failure) failure = std::current_exception();
        stop_ = true;
      }
      std::lock_guard<std::mutex> lock(m);
      if (--running == 0) ended.notify_all();
    };
    auto joinAll = [&] {
      for (auto& w : workers)
        if (w.joinable()) w.join();
    };
    try {
      workers.reserve(static_cast<size_t>(threads));
      int started = 0;
      try {
        for (; started < threads; ++started) workers.emplace_back(body, started);
      } catch (const std::system_error&) {
        // No more threads to be had (a limit on processes): the calling
        // thread does the shares of the workers that did not start.
        for (int t = started; t < threads; ++t) body(t);
      }
      for (;;) {
        bool finished = false, failed = false;
        {
          std::unique_lock<std::mutex> lock(m);
          finished = ended.wait_for(lock, interval_, [&] { return running == 0; });
          failed = failure != nullptr;
        }
        if (failed) break;
        look();
        if (finished || stopping()) break;
      }
    } catch (...) {
      // A watch that throws: the workers stop at their next bucket before
      // the failure goes on.
      stop_ = true;
      joinAll();
      throw;
    }
    joinAll();
    if (failure) std::rethrow_exception(failure);
    return !stopping();
  }

  // One look at the watch from the calling thread.
  void look() {
    const int64_t now = placed.load();
    if (now != reported_) {
      reported_ = now;
      watch_.placed(now, total_);
    }
    if (watch_.stop()) stop_ = true;
  }

 private:
  SortWatch& watch_;
  std::chrono::milliseconds interval_;
  int64_t total_;
  int64_t reported_ = -1;
  std::atomic<bool> stop_{false};
};

void swapEntries(uint8_t* a, uint8_t* b, uint8_t* spare, size_t e) {
  std::memcpy(spare, a, e);
  std::memcpy(a, b, e);
  std::memcpy(b, spare, e);
}

}  // namespace

int sortThreads(int64_t n, const SortOptions& options) {
  int threads = options.threads;
  if (threads <= 0) {
    threads = static_cast<int>(std::thread::hardware_concurrency());
    threads = static_cast<int>(
        std::min<int64_t>(std::max(threads, 1), std::max<int64_t>(1, n / kMinPerThread)));
  }
  return std::clamp(threads, 1, kMaxSortThreads);
}

bool sortEntriesOnCores(const uint8_t* from, uint8_t* to, int64_t n, int entrySize,
                        SortWatch& watch, const SortOptions& options) {
  const size_t e = static_cast<size_t>(entrySize);
  Crew crew(watch, options.interval, n);
  if (n < 2 || n < options.parallelFrom) {
    EntrySorter(entrySize).sort(from, to, n);
    crew.placed = n;
    crew.look();
    return !crew.stopping();
  }

  const bool inPlace = from == to;
  const int threads = sortThreads(n, options);
  const int64_t aimed = std::clamp<int64_t>(n / kBucketEntries, 4 * int64_t{threads}, kMaxBuckets);
  const Splitters split(from, n, e, std::min(aimed, n));
  const size_t buckets = split.buckets();
  auto chunkStart = [&](int t) { return n * t / threads; };
  const int64_t window = std::max<int64_t>(1, static_cast<int64_t>(kWindowBytes / e));
  auto sourceDone = [&](int64_t first, int64_t count) {
    if (!inPlace && options.sourceDone)
      options.sourceDone(from + first * static_cast<int64_t>(e), static_cast<size_t>(count) * e);
  };

  // Counting: how many entries of each worker's chunk go to each bucket.
  std::vector<int64_t> at(static_cast<size_t>(threads) * buckets, 0);
  const bool counted = crew.run(threads, [&](int t) {
    int64_t* count = at.data() + static_cast<size_t>(t) * buckets;
    for (int64_t k = chunkStart(t), end = chunkStart(t + 1); k < end; k += window) {
      const int64_t stop = std::min(end, k + window);
      for (int64_t x = k; x < stop; ++x) ++count[split.bucketOf(from + x * static_cast<int64_t>(e))];
      sourceDone(k, stop - k);
    }
  });
  if (!counted) return false;

  // Where each bucket starts, and where each worker's share of it does.
  std::vector<int64_t> bucketStart(buckets + 1, 0);
  int64_t next = 0;
  for (size_t b = 0; b < buckets; ++b) {
    bucketStart[b] = next;
    for (int t = 0; t < threads; ++t) {
      int64_t& slot = at[static_cast<size_t>(t) * buckets + b];
      const int64_t count = slot;
      slot = next;
      next += count;
    }
  }
  bucketStart[buckets] = next;

  // The scatter: from the source into the buckets, or, in place, by
  // exchanges that put one entry into its bucket each (on one worker).
  auto scatterInPlace = [&](int) {
    std::vector<int64_t> fill(bucketStart.begin(), bucketStart.end() - 1);
    std::vector<uint8_t> spare(e);
    for (size_t b = 0; b < buckets; ++b) {
      while (fill[b] < bucketStart[b + 1]) {
        uint8_t* slot = to + fill[b] * static_cast<int64_t>(e);
        const size_t c = split.bucketOf(slot);
        if (c == b) {
          ++fill[b];
        } else {
          swapEntries(slot, to + fill[c]++ * static_cast<int64_t>(e), spare.data(), e);
        }
      }
    }
  };
  auto scatterFromSource = [&](int t) {
    int64_t* put = at.data() + static_cast<size_t>(t) * buckets;
    for (int64_t k = chunkStart(t), end = chunkStart(t + 1); k < end; k += window) {
      const int64_t stop = std::min(end, k + window);
      for (int64_t x = k; x < stop; ++x) {
        const uint8_t* entry = from + x * static_cast<int64_t>(e);
        std::memcpy(to + put[split.bucketOf(entry)]++ * static_cast<int64_t>(e), entry, e);
      }
      sourceDone(k, stop - k);
    }
  };
  const bool scattered = inPlace ? crew.run(1, scatterInPlace) : crew.run(threads, scatterFromSource);
  if (!scattered) return false;

  // The buckets that need a sort, the largest first; the others are in
  // their final place already.
  struct Bucket {
    int64_t start, size;
  };
  std::vector<Bucket> work;
  int64_t settled = 0;
  for (size_t b = 0; b < buckets; ++b) {
    const int64_t size = bucketStart[b + 1] - bucketStart[b];
    if (size < 2 || Splitters::holdsEqualEntries(b)) {
      settled += size;
    } else {
      work.push_back({bucketStart[b], size});
    }
  }
  std::sort(work.begin(), work.end(),
            [](const Bucket& a, const Bucket& b) { return a.size > b.size; });
  crew.placed = settled;
  std::atomic<size_t> taken{0};
  const int sorters = static_cast<int>(std::clamp<size_t>(work.size(), 1, static_cast<size_t>(threads)));
  return crew.run(sorters, [&](int) {
    EntrySorter sorter(entrySize);
    while (!crew.stopping()) {
      const size_t k = taken++;
      if (k >= work.size()) break;
      uint8_t* first = to + work[k].start * static_cast<int64_t>(e);
      sorter.sort(first, first, work[k].size);
      crew.placed += work[k].size;
    }
  });
}

}  // namespace twinx::twi
