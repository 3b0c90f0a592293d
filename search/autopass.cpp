#include "search/autopass.hpp"
#include "search/pass.hpp"

#include <algorithm>
#include <chrono>
#include <atomic>
#include <bitset>
#include <cstring>
#include <exception>
#include <mutex>
#include <numeric>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "index/cursor.hpp"
#include "search/search.hpp"
#include "table/dbf.hpp"
#include "table/view.hpp"

namespace twinx {
namespace {

constexpr size_t kNone = static_cast<size_t>(-1);
// Deletions offered between two looks at the keyboard inside one top's
// group; a look at every top as well.
constexpr int kOffersBetweenPolls = 256;
// Tops of a run walked between two looks at the keyboard (and moves of
// the record counter).
constexpr size_t kTopsBetweenPolls = 64;
// Records of a long run read between two looks at the keyboard.
constexpr size_t kRecordsBetweenPolls = 8192;

// The bytes of a record that the automatic test compares: all of them, or
// those in front of and behind the exclude field.
class Compared {
 public:
  Compared(size_t length, const ExcludeRange* exclude) : length_(length) {
    if (exclude) {
      before_ = std::min(static_cast<size_t>(std::max(exclude->before, 0)), length);
      after_ = std::min(static_cast<size_t>(std::max(exclude->after, 0)), length);
    } else {
      before_ = length;
    }
  }
  uint64_t hash(const char* record) const {
    uint64_t h = hashBytes(record, before_, 0x243F6A8885A308D3ull);
    return after_ ? hashBytes(record + length_ - after_, after_, h) : h;
  }
  bool equal(const char* a, const char* b) const {
    return std::memcmp(a, b, before_) == 0 &&
           std::memcmp(a + length_ - after_, b + length_ - after_, after_) == 0;
  }

 private:
  static uint64_t mix(uint64_t h, uint64_t v) {
    h = (h ^ v) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
  }
  static uint64_t hashBytes(const char* p, size_t n, uint64_t h) {
    for (; n >= 8; p += 8, n -= 8) {
      uint64_t v;
      std::memcpy(&v, p, 8);
      h = mix(h, v);
    }
    uint64_t v = 0;
    std::memcpy(&v, p, n);
    return mix(h, v ^ (static_cast<uint64_t>(n) << 56));
  }
  size_t length_;
  size_t before_ = 0;
  size_t after_ = 0;
};

bool inTable(const TableState& tb, int64_t n) { return n >= 1 && n <= tb.RecCount; }

// Records read between two measures of the file's length while no lock is
// taken.
constexpr size_t kRecordsBetweenRefreshes = 4096;

// When the view takes the length of the file again. That length matters
// only once another program has cut the table short. The pass meets other
// programs at its deletions: a deletion through the view measures the file
// once it holds its locks; after a lock refused, or a pair tested as the
// pairwise walk tests it, the view measures again at the next run; and
// otherwise after every few thousand records, so that a cut made at any
// moment is seen within milliseconds. Meanwhile a record past the cut
// reads as zero bytes (no delete mark: it is never offered) or as a short
// read, and every deletion is decided on what the file holds under its
// locks.
class Freshness {
 public:
  explicit Freshness(RecordView& view) : view_(view) {}
  // A run is about to be read.
  void atRun() {
    if (locked_ || read_ >= kRecordsBetweenRefreshes) {
      view_.refresh();
      locked_ = false;
      read_ = 0;
    }
  }
  // `records` records were read.
  void read(size_t records) { read_ += records; }
  // A deletion was tried: its locks were taken.
  void locked() { locked_ = true; }

 private:
  RecordView& view_;
  bool locked_ = false;
  size_t read_ = 0;
};

// How long a gathered deletion waits at most, its records locked, before
// it is written: other programs may be waiting for them.
constexpr int64_t kGatheredNanos = 20'000'000;

// The deletions of an automatic pass, gathered while it runs
// (gatherDeletions) where nothing but a journal entry and a mark is written
// per deletion: the pass writes no report lines, and its view no line per
// deletion. The pass looks at them whenever it looks at the keyboard.
class Gathered {
 public:
  Gathered(const SearchContext& c, PassView& pass)
      : c_(c),
        pass_(pass),
        on_(c.params.Params[ReportParam] == "None" && !c.table.ReadOnly && !pass.showsEachDeletion()) {
    if (on_) gatherDeletions(c.table, true);
  }
  // Nothing gathered is written after the pass: an exception that ends it
  // lets the rest go.
  ~Gathered() {
    if (on_) gatherDeletions(c_.table, false);
  }
  Gathered(const Gathered&) = delete;
  Gathered& operator=(const Gathered&) = delete;
  // Deletions that have waited long enough are written. False when the
  // pass is to stop: the journal gave some of them up.
  bool poll() {
    if (!on_ || !deletionsWaiting(c_.table, kGatheredNanos)) return true;
    flushDeletions(c_.table);
    return settleGathered(c_, pass_);
  }
  // The pass ends: every deletion is written, once the table's name is
  // looked up again.
  void finish() {
    if (!on_) return;
    c_.table.NameCheckDue = true;
    flushDeletions(c_.table);
    settleGathered(c_, pass_);
  }

 private:
  const SearchContext& c_;
  PassView& pass_;
  const bool on_;
};

// Every kTopsBetweenPolls-th call is true: the pass then looks at the
// keyboard and moves the record counter. The first call is true.
class PollEvery {
 public:
  bool now() {
    if (++calls_ < kTopsBetweenPolls) return false;
    calls_ = 0;
    return true;
  }

 private:
  size_t calls_ = kTopsBetweenPolls - 1;
};

// Records of a run each reading thread is given at least: a shorter run is
// read on the calling thread alone.
constexpr size_t kRecordsPerReader = 4096;
constexpr unsigned kMostReaders = 16;

unsigned readerThreads(size_t records) {
  static const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::min<size_t>({cores, kMostReaders, records / kRecordsPerReader}));
}

// work(t) for t = 0 .. threads - 1, work(0) on the calling thread and the
// others each on a thread of its own; returns when all are done. A thread
// that cannot be started (a limit on processes) leaves its share to the
// calling thread. An exception of any share is thrown here once all are
// done.
template <class Work>
void runOnThreads(unsigned threads, Work&& work) {
  std::vector<std::thread> workers;
  std::mutex m;
  std::exception_ptr failure;
  auto body = [&](unsigned t) {
    try {
      work(t);
    } catch (...) {
      std::lock_guard<std::mutex> lock(m);
      if (!failure) failure = std::current_exception();
    }
  };
  workers.reserve(threads);
  unsigned started = 1;
  try {
    for (; started < threads; ++started) workers.emplace_back(body, started);
  } catch (const std::system_error&) {
  }
  body(0);
  for (unsigned t = started; t < threads; ++t) body(t);
  for (auto& w : workers) w.join();
  if (failure) std::rethrow_exception(failure);
}

// The records the pass has deleted since a moment: a set, with a filter of
// bits in front that answers most questions about records not in it
// without a look at the set.
class DeletedSince {
 public:
  void insert(int64_t record) {
    bits_[slot(record)] = true;
    records_.insert(record);
  }
  bool contains(int64_t record) const { return bits_[slot(record)] && records_.count(record) != 0; }
  void clear() {
    if (records_.empty()) return;
    bits_.reset();
    records_.clear();
  }

 private:
  static constexpr size_t kBits = size_t{1} << 16;
  static size_t slot(int64_t record) {
    return static_cast<size_t>((static_cast<uint64_t>(record) * 0x9E3779B97F4A7C15ull) >> 48);
  }
  std::bitset<kBits> bits_;
  std::unordered_set<int64_t> records_;
};

// The delete mark and hash of each record of a run, read before the run
// was reached (ReadAhead), and the records the pass has deleted since.
struct HeldRun {
  static constexpr char kUnreadable = 3;  // a state: the record could not be read whole
  const char* state;
  const uint64_t* hash;
  const DeletedSince* deletedSince;
  // The (hash, position) of each record live when read, in order.
  const std::pair<uint64_t, size_t>* byHash;
  size_t live;
  bool repeats;  // some record has two entries in the run
};

// The groups of equal records among the records of a run, found from the
// bytes the view reads now. Each position is live (a blank delete mark),
// deleted ("*") or inert (any other mark: it can never be deleted, so it
// never deletes either).
class Groups {
 public:
  enum State : char { Live, Deleted, Inert };

  // False when a record cannot be read whole, or when `keys` asked for a
  // stop while the records were read and `mayStop` (`escaped` then says
  // so; without `mayStop` the stop is kept in `escaped` and the groups are
  // built all the same).
  // With `held`, the states and hashes come from it instead of the view.
  bool build(Progress& keys, bool mayStop, RecordView& view, const std::vector<int64_t>& records,
             const Compared& compared, int length, const std::vector<size_t>* readOrder = nullptr,
             const HeldRun* held = nullptr) {
    escaped = false;
    const size_t k = records.size();
    state_.assign(k, Inert);
    hash_.assign(k, 0);
    group_.assign(k, kNone);
    slot_.assign(k, kNone);
    bytes_.assign(static_cast<size_t>(length), ' ');
    std::vector<size_t>& live = live_;
    live.clear();
    byHash_.clear();
    const unsigned threads = readerThreads(k);
    if (held) {
      if (!takeHeld(keys, mayStop, records, *held)) return false;
    } else if (threads >= 2) {
      if (!readOnThreads(threads, keys, mayStop, view, records, compared, length, readOrder)) return false;
    } else {
      if (!readHere(keys, mayStop, view, records, compared, readOrder)) return false;
      // By hash, then position; sorted as pairs side by side, which is
      // much quicker over a long run than a sort of positions that looks
      // up their hashes.
      std::sort(byHash_.begin(), byHash_.end());
    }
    for (const auto& [hash, q] : byHash_) live.push_back(q);
    // Members of one group stand together in position order; equal hashes
    // are split by the bytes themselves.
    members_.clear();
    begin_.clear();
    std::string& other = bytes_;
    for (size_t at = 0; at < live.size();) {
      size_t to = at + 1;
      while (to < live.size() && hash_[live[to]] == hash_[live[at]]) ++to;
      if (to - at > 1) {
        // The groups of this hash, their room kept from one hash to the next.
        size_t groups = 0;
        for (size_t m = at; m < to; ++m) {
          const size_t q = live[m];
          if (!view.read(records[q], other.data())) return false;
          size_t g = 0;
          while (g < groups && !compared.equal(representatives_[g].data(), other.data())) ++g;
          if (g == groups) {
            if (groups == representatives_.size()) {
              representatives_.emplace_back();
              split_.emplace_back();
            }
            representatives_[g] = other;
            split_[g].clear();
            ++groups;
          }
          split_[g].push_back(q);
        }
        for (size_t g = 0; g < groups; ++g)
          if (split_[g].size() > 1) addGroup(split_[g].data(), split_[g].size());
      }
      at = to;
    }
    begin_.push_back(members_.size());
    next_.resize(members_.size() + 1);
    std::iota(next_.begin(), next_.end(), size_t{0});
    return true;
  }

  bool escaped = false;
  // Room for the index-order pass's positions in record order and its
  // cuts at entries of one record (sameRecordCuts), kept with the groups.
  std::vector<size_t> byRecord, cut, firstOfRecord;
  std::vector<uint64_t> packed;

  State state(size_t q) const { return static_cast<State>(state_[q]); }

  // The first live member of q's group standing at `from` or later and
  // before `end`; kNone when there is none. The members must have been
  // found live (a group of q exists).
  size_t nextMember(size_t q, size_t from, size_t end) {
    const size_t g = group_[q];
    const size_t last = begin_[g + 1];
    auto first = std::lower_bound(members_.begin() + static_cast<ptrdiff_t>(begin_[g]),
                                  members_.begin() + static_cast<ptrdiff_t>(last), from);
    size_t s = find(static_cast<size_t>(first - members_.begin()));
    return s < last && members_[s] < end ? members_[s] : kNone;
  }
  // The live member of q's group after member m, before `end`.
  size_t memberAfter(size_t m, size_t end) {
    const size_t last = begin_[group_[m] + 1];
    size_t s = find(slot_[m] + 1);
    return s < last && members_[s] < end ? members_[s] : kNone;
  }
  void markDeleted(size_t q) {
    if (state_[q] == Live && slot_[q] != kNone) next_[slot_[q]] = slot_[q] + 1;
    state_[q] = Deleted;
  }
  // Whether q has equal records in the run (a group of two or more).
  bool hasGroup(size_t q) const { return group_[q] != kNone; }

 private:
  // The state and hash of each record, read on this thread in `readOrder`
  // (or position order), with the live ones in byHash_.
  bool readHere(Progress& keys, bool mayStop, RecordView& view, const std::vector<int64_t>& records,
                const Compared& compared, const std::vector<size_t>* readOrder) {
    std::string& bytes = bytes_;
    const size_t k = records.size();
    for (size_t n = 0; n < k; ++n) {
      const size_t q = readOrder ? (*readOrder)[n] : n;
      if (n % kRecordsBetweenPolls == kRecordsBetweenPolls - 1 && !escaped && keys.stopRequested()) {
        escaped = true;
        if (mayStop) return false;
      }
      if (!view.read(records[q], bytes.data())) return false;
      note(q, bytes.data(), compared);
      if (state_[q] == Live) byHash_.emplace_back(hash_[q], q);
    }
    return true;
  }

  // The same from what was read ahead, byHash_ sorted already: a record
  // the pass has deleted since is deleted now.
  bool takeHeld(Progress& keys, bool mayStop, const std::vector<int64_t>& records, const HeldRun& held) {
    for (size_t q = 0; q < records.size(); ++q) {
      if (q % kRecordsBetweenPolls == kRecordsBetweenPolls - 1 && !escaped && keys.stopRequested()) {
        escaped = true;
        if (mayStop) return false;
      }
      char state = held.state[q];
      if (state == HeldRun::kUnreadable) return false;
      if (state == Live && held.deletedSince->contains(records[q])) state = Deleted;
      state_[q] = state;
      if (state == Live) hash_[q] = held.hash[q];
    }
    for (size_t i = 0; i < held.live; ++i)
      if (state_[held.byHash[i].second] == Live) byHash_.push_back(held.byHash[i]);
    return true;
  }

  void note(size_t q, const char* record, const Compared& compared) {
    if (record[0] == '*') {
      state_[q] = Deleted;
    } else if (record[0] == ' ') {
      state_[q] = Live;
      hash_[q] = compared.hash(record);
    }
  }

  // The same over a long run, on `threads` threads: each reads and hashes
  // a share of the records through the view (which only reads the
  // mapping), then the live ones are put in hash order, split by the
  // hash's top bits into buckets that are sorted side by side. Only the
  // calling thread looks at the keyboard, as readHere does over its share.
  // The result is readHere's, byHash_ sorted.
  bool readOnThreads(unsigned threads, Progress& keys, bool mayStop, RecordView& view,
                     const std::vector<int64_t>& records, const Compared& compared, int length,
                     const std::vector<size_t>* readOrder) {
    const size_t k = records.size();
    const unsigned bucketBits = 8;
    const size_t buckets = size_t{1} << bucketBits;
    auto bucketOf = [&](uint64_t hash) { return static_cast<size_t>(hash >> (64 - bucketBits)); };
    std::vector<size_t> counts(static_cast<size_t>(threads) * buckets, 0);
    std::atomic<bool> stop{false}, failed{false};
    auto share = [&](unsigned t) { return k * t / threads; };
    // As many looks at the keyboard for the records of the run as readHere
    // takes.
    const size_t pollEvery = std::max<size_t>(1, kRecordsBetweenPolls / threads);
    runOnThreads(threads, [&](unsigned t) {
      std::string bytes(static_cast<size_t>(length), ' ');
      size_t* count = counts.data() + static_cast<size_t>(t) * buckets;
      for (size_t n = share(t), end = share(t + 1), done = 0; n < end; ++n, ++done) {
        if (done % 1024 == 1023 && stop.load(std::memory_order_relaxed)) return;
        if (t == 0 && done % pollEvery == pollEvery - 1 && !escaped && keys.stopRequested()) {
          escaped = true;
          if (mayStop) {
            stop = true;
            return;
          }
        }
        const size_t q = readOrder ? (*readOrder)[n] : n;
        if (!view.readConcurrently(records[q], bytes.data())) {
          failed = true;
          stop = true;
          return;
        }
        note(q, bytes.data(), compared);
        if (state_[q] == Live) ++count[bucketOf(hash_[q])];
      }
    });
    if (stop) return false;
    // The pages of the span read, counted as readHere counts them (the
    // records come in record order).
    view.countRead(records[readOrder ? readOrder->front() : 0], records[readOrder ? readOrder->back() : k - 1]);
    // Where each thread's share of each bucket goes.
    std::vector<size_t> bucketStart(buckets + 1, 0);
    size_t at = 0;
    for (size_t b = 0; b < buckets; ++b) {
      bucketStart[b] = at;
      for (unsigned t = 0; t < threads; ++t) {
        size_t& c = counts[static_cast<size_t>(t) * buckets + b];
        const size_t n = c;
        c = at;
        at += n;
      }
    }
    bucketStart[buckets] = at;
    byHash_.resize(at);
    runOnThreads(threads, [&](unsigned t) {
      size_t* next = counts.data() + static_cast<size_t>(t) * buckets;
      for (size_t n = share(t), end = share(t + 1); n < end; ++n) {
        const size_t q = readOrder ? (*readOrder)[n] : n;
        if (state_[q] == Live) byHash_[next[bucketOf(hash_[q])]++] = {hash_[q], q};
      }
    });
    std::atomic<size_t> nextBucket{0};
    runOnThreads(threads, [&](unsigned) {
      for (size_t b; (b = nextBucket.fetch_add(1)) < buckets;)
        std::sort(byHash_.begin() + static_cast<ptrdiff_t>(bucketStart[b]),
                  byHash_.begin() + static_cast<ptrdiff_t>(bucketStart[b + 1]));
    });
    return true;
  }

  void addGroup(const size_t* members, size_t count) {
    const size_t g = begin_.size();
    begin_.push_back(members_.size());
    for (const size_t q : std::span(members, count)) {
      group_[q] = g;
      slot_[q] = members_.size();
      members_.push_back(q);
    }
  }
  // The first slot at or after s whose member is still live.
  size_t find(size_t s) {
    size_t root = s;
    while (next_[root] != root) root = next_[root];
    while (next_[s] != root) {
      size_t up = next_[s];
      next_[s] = root;
      s = up;
    }
    return root;
  }

  std::string bytes_;          // a record read
  // While the records of one hash are split: the bytes of each group's
  // first member and the members of each group.
  std::vector<std::string> representatives_;
  std::vector<std::vector<size_t>> split_;
  std::vector<size_t> live_;   // the live positions, in hash order
  std::vector<std::pair<uint64_t, size_t>> byHash_;  // (hash, position) of each live one
  std::vector<char> state_;
  std::vector<uint64_t> hash_;
  std::vector<size_t> group_;    // per position: its group, kNone when not live
  std::vector<size_t> slot_;     // per position: its place in members_
  std::vector<size_t> members_;  // the groups one after the other
  std::vector<size_t> begin_;    // per group: its first slot; one more at the end
  std::vector<size_t> next_;     // per slot: the next slot that may be live
};

// The positions of a run in record order (`order`), and for each position
// the next one holding the same record (the pairwise walk's top stops
// there; the run's length when none) and the first one.
void sameRecordCuts(const std::vector<int64_t>& records, std::vector<size_t>& order, std::vector<size_t>& cut,
                    std::vector<size_t>& first, std::vector<uint64_t>& packed) {
  const size_t k = records.size();
  order.resize(k);
  constexpr uint64_t kLow = 0xFFFFFFFFull;
  const bool packs = k <= kLow && std::all_of(records.begin(), records.end(), [](int64_t r) {
                       return r >= 0 && static_cast<uint64_t>(r) <= kLow;
                     });
  if (std::is_sorted(records.begin(), records.end())) {
    // Entries of equal keys stand in record order already.
    std::iota(order.begin(), order.end(), size_t{0});
  } else if (packs) {
    // Record number and position in one word each: the same order, sorted
    // without looking anything up.
    packed.resize(k);
    for (size_t q = 0; q < k; ++q) packed[q] = static_cast<uint64_t>(records[q]) << 32 | q;
    std::sort(packed.begin(), packed.end());
    for (size_t n = 0; n < k; ++n) order[n] = static_cast<size_t>(packed[n] & kLow);
  } else {
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(),
              [&records](size_t a, size_t b) { return records[a] != records[b] ? records[a] < records[b] : a < b; });
  }
  cut.assign(k, k);
  first.resize(k);
  for (size_t n = 0; n < k; ++n) {
    const size_t q = order[n];
    first[q] = n > 0 && records[order[n - 1]] == records[q] ? first[order[n - 1]] : q;
    if (n + 1 < k && records[order[n + 1]] == records[q]) cut[q] = order[n + 1];
  }
}

// ---- index order ----

// The short runs of a TWI index read ahead of the pass, a few thousand
// records at a time: the records of runs lying scattered over the table
// are each a wait for memory, which several threads then wait out side by
// side. What a run's records held when read ahead stands for what they
// hold when the run is reached, but for the records the pass deleted
// meanwhile, which are noted; anything else the pass meets out of the
// ordinary (a pair changed under its locks, a pair walk) drops what was
// read ahead. Each deletion is still decided on the pair read under its
// locks.
class ReadAhead {
 public:
  // Records read ahead at a time, at most.
  static constexpr size_t kRecords = 65536;
  // Entries looked at ahead at a time, at most.
  static constexpr int64_t kEntries = int64_t{1} << 20;
  // Records each reading thread is given at least.
  static constexpr size_t kRecordsPerThread = 1024;

  // The run of `records` whose first entry is `entry`, as read ahead;
  // null when it was not.
  const HeldRun* find(int64_t entry, const std::vector<int64_t>& records) {
    while (next_ < runs_.entry.size() && runs_.entry[next_] < entry) ++next_;
    if (next_ >= runs_.entry.size() || runs_.entry[next_] != entry) return nullptr;
    const size_t from = runs_.start[next_], to = runs_.start[next_ + 1];
    if (to - from != records.size() ||
        !std::equal(records.begin(), records.end(), runs_.records.begin() + static_cast<ptrdiff_t>(from)))
      return nullptr;
    held_ = {state_.data() + from, hash_.data() + from, &deletedSince_, byHash_.data() + from, live_[next_],
             repeats_[next_] != 0};
    return &held_;
  }

  // Reads ahead the runs from entry `entry` on (runs shorter than
  // `longestRun`), when there are enough records for several threads.
  void fill(IndexState& ix, int64_t entry, size_t longestRun, const RecordView& view, const Compared& compared,
            int length) {
    drop();
    TWIRUNSAHEAD(ix, entry, kRecords, kEntries, longestRun, runs_);
    const size_t n = runs_.records.size();
    static const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned threads =
        static_cast<unsigned>(std::min<size_t>({cores, kMostReaders, n / kRecordsPerThread}));
    if (threads < 2) {
      drop();
      return;
    }
    const size_t runs = runs_.entry.size();
    state_.assign(n, Groups::Inert);
    hash_.assign(n, 0);
    byHash_.resize(n);
    live_.assign(runs, 0);
    repeats_.assign(runs, 0);
    // Each thread takes the runs that start in its share of the records:
    // it reads and hashes them, puts each run's live records in hash order
    // and sees whether a record stands in it twice, as the pass would.
    runOnThreads(threads, [&](unsigned t) {
      std::string bytes(static_cast<size_t>(length), ' ');
      std::vector<int64_t> sorted;
      const auto startOf = [&](size_t share) {
        return static_cast<size_t>(std::lower_bound(runs_.start.begin(), runs_.start.end() - 1, share) -
                                   runs_.start.begin());
      };
      for (size_t r = startOf(n * t / threads), last = startOf(n * (t + 1) / threads); r < last; ++r) {
        const size_t from = runs_.start[r], to = runs_.start[r + 1];
        size_t live = 0;
        for (size_t p = from; p < to; ++p) {
          if (!view.readConcurrently(runs_.records[p], bytes.data())) {
            state_[p] = HeldRun::kUnreadable;
          } else if (bytes[0] == '*') {
            state_[p] = Groups::Deleted;
          } else if (bytes[0] == ' ') {
            state_[p] = Groups::Live;
            hash_[p] = compared.hash(bytes.data());
            byHash_[from + live++] = {hash_[p], p - from};
          }
        }
        std::sort(byHash_.begin() + static_cast<ptrdiff_t>(from),
                  byHash_.begin() + static_cast<ptrdiff_t>(from + live));
        live_[r] = live;
        sorted.assign(runs_.records.begin() + static_cast<ptrdiff_t>(from),
                      runs_.records.begin() + static_cast<ptrdiff_t>(to));
        std::sort(sorted.begin(), sorted.end());
        repeats_[r] = std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
      }
    });
  }

  // The pass deleted `record`.
  void deleted(int64_t record) {
    if (!runs_.entry.empty()) deletedSince_.insert(record);
  }
  void drop() {
    runs_.entry.clear();
    runs_.records.clear();
    runs_.start.assign(1, 0);
    deletedSince_.clear();
    next_ = 0;
  }

 private:
  RunsAhead runs_;
  std::vector<char> state_;
  std::vector<uint64_t> hash_;
  std::vector<std::pair<uint64_t, size_t>> byHash_;  // per run: its live records in hash order
  std::vector<size_t> live_;                         // per run: how many
  std::vector<char> repeats_;                        // per run: a record stands in it twice
  DeletedSince deletedSince_;
  size_t next_ = 0;
  HeldRun held_{};
};

// Index entries the cursor steps over between two draws of the record
// counter and two looks at the keyboard.
constexpr unsigned kEntriesBetweenLooks = 256;

// The record counter as the index cursor reaches it during an automatic
// pass. The cursor reports every top it takes up and asks for a stop at
// every step; the counter is drawn and the keyboard read at one step in
// kEntriesBetweenLooks, a few microseconds apart. `show` draws the last top
// reported: the pass calls it whenever the cursor hands it something, so
// that the counter stands where a draw per entry leaves it whenever the
// pass works on a pair or ends.
class EveryFewEntries final : public Progress {
 public:
  EveryFewEntries(Progress& counter, Gathered& gathered) : counter_(counter), gathered_(gathered) {}
  void advance(int64_t record, int64_t total) override {
    record_ = record;
    shown_ = ++advances_ % kEntriesBetweenLooks == 1;
    if (shown_) counter_.advance(record, total);
  }
  bool stopRequested() override {
    return ++looks_ % kEntriesBetweenLooks == 0 && (!gathered_.poll() || counter_.stopRequested());
  }
  void show() {
    if (!shown_) counter_.advance(record_, 0);
    shown_ = true;
  }

 private:
  Progress& counter_;
  Gathered& gathered_;
  int64_t record_ = 0;
  bool shown_ = true;
  unsigned advances_ = 0;
  unsigned looks_ = 0;
};

enum class RunEnd { Done, Escaped, EscapedAfterPair, Aborted };

class IndexRun {
 public:
  IndexRun(const SearchContext& c, PassView& pass, RecordView& view, const CursorRun& run,
           const ExcludeRange* exclude, int64_t& second, Groups& groups, Freshness& fresh, ReadAhead* ahead,
           Gathered& gathered)
      : c_(c),
        pass_(pass),
        gathered_(gathered),
        tb_(c.table),
        view_(view),
        fresh_(fresh),
        r_(run.records),
        partner_(run.partner),
        k_(run.records.size()),
        exclude_(exclude),
        compared_(static_cast<size_t>(c.table.RecordLength()), exclude),
        second_(second),
        groups_(groups),
        ahead_(ahead) {}

  RunEnd walk(int64_t& first) {
    fresh_.atRun();
    fresh_.read(k_);
    for (int64_t rec : r_)
      if (!inTable(tb_, rec)) return literal(0, partner_, k_, first);
    // A FoxBase cursor cannot be taken back to the top's first pair: Esc
    // pressed while a long run is read ends the pass after its first top.
    const bool fox = c_.index.foxBase();
    const HeldRun* held = nullptr;
    if (ahead_ && !fox && readerThreads(k_) < 2) {
      // The cursor's top entry is the run's first.
      const int64_t entry = c_.index.twi.current;
      held = ahead_->find(entry, r_);
      if (!held) {
        ahead_->fill(c_.index, entry, kRecordsPerReader * 2, view_, compared_, tb_.RecordLength());
        held = ahead_->find(entry, r_);
      }
    }
    if (held && !held->repeats) {
      // Every record stands in the run once: no top stops at its own record.
      cut_.assign(k_, k_);
      firstOfRecord_.resize(k_);
      std::iota(firstOfRecord_.begin(), firstOfRecord_.end(), size_t{0});
    } else {
      sameRecordCuts(r_, byRecord_, cut_, firstOfRecord_, groups_.packed);
    }
    if (!groups_.build(pass_.counter(), !fox, view_, r_, compared_, tb_.RecordLength(), &byRecord_, held)) {
      if (!groups_.escaped) return literal(0, partner_, k_, first);
      // Back to the top's first pair, where the pairwise walk stands when
      // it has just come to this top.
      // (A FoxBase cursor, which has no way back, is reset instead.)
      if (fox) {
        IDXCURSOR(c_.index).reset();
      } else {
        INDEXCURSOR(c_.index).skip(0);
      }
      first = r_[0];
      return RunEnd::Escaped;
    }
    for (size_t i = 0; i + 1 < k_; ++i) {
      const size_t from = i == 0 ? partner_ : i + 1;
      if (i % kTopsBetweenPolls == 0 && i > 0) {
        pass_.counter().advance(r_[i], 0);
        if (std::exchange(groups_.escaped, false) || !gathered_.poll() || pass_.stopRequested()) {
          place(i, kNone);
          first = r_[i];
          return RunEnd::Escaped;
        }
      }
      const size_t end = cut_[i];
      if (end <= from) {  // the next entry is the top's own record: no pair
        second_ = r_[from];
        continue;
      }
      if (groups_.state(i) == Groups::Deleted) {  // skipped at its first pair
        second_ = r_[from];
        continue;
      }
      tb_.FieldListShown = 0;
      if (groups_.hasGroup(i)) {
        int offers = 0;
        for (size_t q = groups_.nextMember(i, from, end); q != kNone;) {
          tb_.CurRec = r_[i];
          tb_.BottomRec = r_[q];
          // Read again through the view, which measures the file under the
          // locks; a record that was locked was not read.
          const int status = deleteBottomDuplicate(c_, exclude_, pass_, &view_);
          if (status == RecordLocked) fresh_.locked();
          if (status == ReportFailed || status == NotJournaled) {  // the pass stops after this pair
            second_ = r_[q];
            return stopAfter(i, q);
          }
          if (status != Written && status != RecordLocked) {  // changed since it was read
            second_ = r_[q];
            return literal(i, q + 1, i + 1, first);
          }
          if (status == Written) {
            markRecordDeleted(q);
            if (ahead_) ahead_->deleted(r_[q]);
          }
          if (++offers % kOffersBetweenPolls == 0 && pass_.stopRequested()) {
            second_ = r_[q];
            return stopAfter(i, q);
          }
          q = groups_.memberAfter(q, end);
        }
      }
      // Every pair of this top was tested; the last one stays in hand.
      tb_.CurRec = r_[i];
      tb_.BottomRec = r_[end - 1];
      second_ = r_[end < k_ ? end : k_ - 1];
    }
    place(k_ - 1, kNone);
    return RunEnd::Done;
  }

 private:
  // The pass ends right after the pair (i, q), with its top in hand as the
  // pairwise walk read it.
  RunEnd stopAfter(size_t i, size_t q) {
    view_.read(r_[i], tb_.RecordBuffer);
    place(i, q);
    return RunEnd::EscapedAfterPair;
  }

  void markRecordDeleted(size_t q) {
    for (size_t p = firstOfRecord_[q]; p < k_; p = cut_[p]) groups_.markDeleted(p);
  }

  // Moves the cursor, which stands on the run's first entry with the
  // partner `partner_` just returned, to where the pairwise walk would
  // stand: on top entry i with the partner restarted behind it (q kNone),
  // or right after it returned the pair (i, q).
  void place(size_t i, size_t q) {
    if (i > 0) {
      if (c_.index.foxBase()) {
        IDXCURSOR cursor(c_.index);
        for (size_t n = 0; n < i; ++n) cursor.nextEntry();
      } else {
        INDEXCURSOR(c_.index).skip(static_cast<int64_t>(i));
      }
    }
    if (q == kNone) return;
    Cursor cursor(c_.index, pass_.counter());
    for (size_t n = i == 0 ? partner_ : i; n < q; ++n) {
      if (!cursor.nextPair().ok()) return;
    }
  }

  // The pairwise walk over the run's entries: tops i0..topEnd-1, the first
  // of them from its pair with entry `from0` on. When it stops short of
  // the run's end, the cursor is left on the next top.
  RunEnd literal(size_t i0, size_t from0, size_t topEnd, int64_t& first) {
    if (ahead_) ahead_->drop();
    view_.refresh();
    fresh_.locked();  // it may delete: the view measures again at the next run
    int pairs = 0;
    for (size_t i = i0; i < topEnd && i + 1 < k_; ++i) {
      const size_t from = i == i0 ? from0 : i + 1;
      if (i > i0) {
        pass_.counter().advance(r_[i], 0);
        if (pass_.stopRequested()) {
          place(i, kNone);
          first = r_[i];
          return RunEnd::Escaped;
        }
      }
      for (size_t j = from; j < k_; ++j) {
        second_ = r_[j];
        if (r_[j] == r_[i]) break;
        if (++pairs % kOffersBetweenPolls == 0 && j > from && pass_.stopRequested()) {
          second_ = r_[j - 1];
          place(i, j - 1);
          return RunEnd::EscapedAfterPair;
        }
        if (!inTable(tb_, r_[i]) || !inTable(tb_, r_[j])) {
          place(i, j);
          pass_.beyondTable();
          return RunEnd::Aborted;
        }
        if (!view_.read(r_[j], tb_.BottomBuffer)) continue;  // this pair cannot be tested
        if (!view_.read(r_[i], tb_.RecordBuffer) || tb_.RecordBuffer[0] == '*') break;
        tb_.CurRec = r_[i];
        tb_.BottomRec = r_[j];
        TESTPAIR(c_, pass_);
        if (c_.search.ReportFailed || c_.search.PairAction == pair_action::Stop) {  // the pass stops after this pair
          place(i, j);
          return RunEnd::EscapedAfterPair;
        }
      }
    }
    if (topEnd >= k_) {
      place(k_ - 1, kNone);
    } else {
      place(topEnd, kNone);
    }
    return RunEnd::Done;
  }

  const SearchContext& c_;
  PassView& pass_;
  Gathered& gathered_;
  TableState& tb_;
  RecordView& view_;
  Freshness& fresh_;
  const std::vector<int64_t>& r_;
  const size_t partner_;
  const size_t k_;
  const ExcludeRange* exclude_;
  Compared compared_;
  int64_t& second_;
  Groups& groups_;  // kept from run to run, so that its room is reused
  ReadAhead* ahead_;
  // Of sameRecordCuts; the groups' room.
  std::vector<size_t>& byRecord_ = groups_.byRecord;
  std::vector<size_t>& cut_ = groups_.cut;
  std::vector<size_t>& firstOfRecord_ = groups_.firstOfRecord;
};

void readSplitTop(TableState& tb) {
  readRecord(tb, tb.CurRec, tb.RecordBuffer);
  SPLITRECORD(tb, tb.RecordBuffer, tb.TopFields);
}

// ---- record order ----

class PlainRun {
 public:
  PlainRun(const SearchContext& c, PassView& pass, RecordView& view, const ExcludeRange* exclude, Gathered& gathered)
      : c_(c),
        pass_(pass),
        gathered_(gathered),
        tb_(c.table),
        view_(view),
        fresh_(view),
        exclude_(exclude),
        compared_(static_cast<size_t>(c.table.RecordLength()), exclude) {
    const int f = c.params.SortFieldNo;
    sortAt_ = fieldPosition(tb_, f) - 1;
    sortLength_ = tb_.FieldTable[f].length();
  }

  // The tops from CurRec to the end of the table, or to Esc.
  void loop() {
    SearchState& s = c_.search;
    const int64_t last = tb_.RecCount;
    int64_t held = 0;  // the record BottomBuffer holds as the table holds it now; 0 none
    bool walked = false;
    while (tb_.CurRec < last) {
      if (s.SearchRunning == 0) break;
      walked = true;
      if (poll_.now()) {
        if (!gathered_.poll() || pass_.stopRequested()) break;
        showPlainCounter();
      }
      tb_.BottomRec = tb_.CurRec + 1;
      // The last bottom read is this top: the buffers trade places.
      bool read = true;
      if (held == tb_.CurRec)
        tb_.RecordBuffer.swap(tb_.BottomBuffer);
      else
        read = view_.read(tb_.CurRec, tb_.RecordBuffer);
      read = read && view_.read(tb_.BottomRec, tb_.BottomBuffer);
      held = read ? tb_.BottomRec : 0;
      fresh_.read(1);
      if (!read || tb_.RecordBuffer[0] == '*') {
        ++tb_.CurRec;
        continue;
      }
      if (!walk(held)) break;
    }
    // The counter is drawn at a look at the keyboard only: it ends on the
    // last top the pass came to, as one drawn at every top would.
    if (walked) showPlainCounter(std::min(tb_.CurRec, last - 1));
  }

 private:
  // The tops from CurRec (live, with its successor read) to the end of its
  // run of equal sort values. Leaves CurRec on the next top to come, and
  // `held` on the record BottomBuffer holds as the table holds it (0 when
  // it may not); false when the pass is to stop there (Esc).
  bool walk(int64_t& held) {
    const int64_t s = tb_.CurRec;
    if (!sortFieldEqual()) {
      // The next record has another sort value: the top's only pair,
      // tested as TESTPAIR tests it.
      tb_.FieldListShown = 0;
      pass_.tested();
      const int status = AUTODELETE(c_, pass_, exclude_);
      if (status != NotOffered) fresh_.locked();
      if (c_.search.SearchRunning == 0) return false;
      // Deleted or judged under the locks: the bottom is what the table holds.
      if (status != NotOffered && status != Written && status != NoLongerDuplicate) held = 0;
      tb_.CurRec = s + 1;
      return true;
    }
    held = 0;
    fresh_.atRun();
    int64_t e = s + 1;  // the last record with the top's sort value
    sortValue_.resize(static_cast<size_t>(sortLength_));
    other_.resize(static_cast<size_t>(sortLength_));
    view_.readPart(s, sortAt_, sortValue_.data(), sortLength_);
    while (e < tb_.RecCount) {
      if (!view_.readPart(e + 1, sortAt_, other_.data(), sortLength_)) return literalTop(s, s + 1, true);
      if (other_ != sortValue_) break;
      ++e;
    }
    const int64_t last = std::min(e + 1, tb_.RecCount);  // the last bottom of every top
    fresh_.read(static_cast<size_t>(last - s + 1));
    records_.resize(static_cast<size_t>(last - s + 1));
    std::iota(records_.begin(), records_.end(), s);
    if (!groups_.build(pass_.counter(), true, view_, records_, compared_, tb_.RecordLength())) {
      if (!groups_.escaped) return literalTop(s, s + 1, true);
      c_.search.SearchRunning = 0;
      return false;
    }
    const size_t k = records_.size();
    for (size_t i = 0; s + static_cast<int64_t>(i) <= e && s + static_cast<int64_t>(i) < tb_.RecCount; ++i) {
      const int64_t top = s + static_cast<int64_t>(i);
      if (i > 0) {
        tb_.CurRec = top;
        if (poll_.now()) {
          if (!gathered_.poll() || pass_.stopRequested()) return leave(false, held);
          showPlainCounter();
        }
      }
      tb_.BottomRec = top + 1;
      if (groups_.state(i) == Groups::Deleted) continue;
      tb_.FieldListShown = 0;
      if (groups_.hasGroup(i)) {
        int offers = 0;
        for (size_t q = groups_.nextMember(i, i + 1, k); q != kNone;) {
          tb_.CurRec = top;
          tb_.BottomRec = records_[q];
          // Read again through the view, which measures the file under the
          // locks; a record that was locked was not read.
          const int status = deleteBottomDuplicate(c_, exclude_, pass_, &view_);
          if (status == RecordLocked) fresh_.locked();
          if (status == ReportFailed || status == NotJournaled) return false;  // the pass stops at this top
          if (status != Written && status != RecordLocked) {  // changed since it was read
            if (!literalTop(top, records_[q], false)) return false;
            tb_.CurRec = top + 1;
            return true;
          }
          if (status == Written) groups_.markDeleted(q);
          if (++offers % kOffersBetweenPolls == 0 && pass_.stopRequested()) {
            c_.search.SearchRunning = 0;
            return leave(false, held);
          }
          q = groups_.memberAfter(q, k);
        }
      }
      tb_.CurRec = top;
      tb_.BottomRec = last;
    }
    tb_.CurRec = std::min(e + 1, tb_.RecCount);
    return leave(true, held);
  }

  // The bottom buffer as the pairwise walk leaves it: the last bottom it
  // read, as the table holds it now.
  bool leave(bool goOn, int64_t& held) {
    held = view_.read(tb_.BottomRec, tb_.BottomBuffer) ? tb_.BottomRec : 0;
    return goOn;
  }

  void showPlainCounter() { showPlainCounter(tb_.CurRec); }
  void showPlainCounter(int64_t top) { pass_.progress(top, tb_.RecCount); }

  // The pairwise walk of top `top` from its pair with `bottom` (tested
  // when `withFirst`, else already tested) on, as the record-order pass
  // makes it; CurRec is left on the next top, or on this one when the pass
  // is to stop.
  bool literalTop(int64_t top, int64_t bottom, bool withFirst) {
    view_.refresh();
    fresh_.locked();  // it may delete: the view measures again at the next run
    TableState& tb = tb_;
    SearchState& s = c_.search;
    tb.CurRec = top;
    tb.BottomRec = bottom;
    if (!view_.read(top, tb.RecordBuffer) || !view_.read(bottom, tb.BottomBuffer)) {
      tb.CurRec = top + 1;
      return true;
    }
    if (withFirst) {
      if (tb.RecordBuffer[0] == '*') {
        tb.CurRec = top + 1;
        return true;
      }
      TESTPAIR(c_, pass_);
    }
    while (sortFieldEqual()) {
      if (s.SearchRunning == 0 || tb.BottomRec == tb.RecCount) break;
      if (pass_.stopRequested()) {
        s.SearchRunning = 0;
        return false;
      }
      ++tb.BottomRec;
      if (!view_.read(tb.BottomRec, tb.BottomBuffer)) break;
      TESTPAIR(c_, pass_);
    }
    if (s.SearchRunning == 0) return false;  // a report line could not be written
    tb.CurRec = top + 1;
    return true;
  }

  bool sortFieldEqual() const {
    return tb_.RecordBuffer.compare(static_cast<size_t>(sortAt_), static_cast<size_t>(sortLength_),
                                    tb_.BottomBuffer, static_cast<size_t>(sortAt_),
                                    static_cast<size_t>(sortLength_)) == 0;
  }

  const SearchContext& c_;
  PassView& pass_;
  Gathered& gathered_;
  TableState& tb_;
  RecordView& view_;
  Freshness fresh_;
  PollEvery poll_;
  const ExcludeRange* exclude_;
  Compared compared_;
  int sortAt_ = 0;
  int sortLength_ = 0;
  std::string sortValue_, other_;
  std::vector<int64_t> records_;
  Groups groups_;
};

// The index-order pass of automaticIndexLoop.
bool indexLoop(const SearchContext& c, int64_t& first, int64_t& second, bool& damaged, PassView& pass,
               RecordView& view, Gathered& gathered) {
  TableState& tb = c.table;
  SearchState& s = c.search;
  IndexState& ix = c.index;
  const ExcludeRange* exclude = passExclude(s, tb, c.params);
  CursorRun run;
  Groups groups;
  ReadAhead ahead;
  Freshness fresh(view);
  EveryFewEntries entries(pass.counter(), gathered);
  PollEvery poll;
  for (;;) {
    if (s.ReportFailed || pass.stopRequested() || s.PairAction == pair_action::Stop) break;
    if (poll.now() && !gathered.poll()) break;
    const CursorStep step = Cursor(ix, entries).nextPair();
    entries.show();
    first = step.top.value_or(first);
    second = step.bottom.value_or(second);
    pass.progress(ix.foxBase() ? ix.idx.a.page : ix.twi.current,
                  ix.foxBase() ? ix.idx.pages : ix.EntryCount);
    if (!step.ok()) {
      damaged = indexDamaged(ix);
      if (inTable(tb, first)) {
        tb.CurRec = first;
        readSplitTop(tb);
      }
      break;
    }
    if (CURSORRUN(ix, run) && run.records.front() == first && run.records[run.partner] == second) {
      ReadAhead* readAhead = ix.foxBase() ? nullptr : &ahead;
      RunEnd end = IndexRun(c, pass, view, run, exclude, second, groups, fresh, readAhead, gathered).walk(first);
      if (end == RunEnd::Aborted) return false;
      if (end == RunEnd::Escaped) {
        if (inTable(tb, first)) {
          tb.CurRec = first;
          readSplitTop(tb);
        }
        break;
      }
      if (end == RunEnd::EscapedAfterPair) break;
      continue;
    }
    // A run that cannot be read ahead: this pair as the pairwise walk takes it.
    if (!inTable(tb, first) || !inTable(tb, second)) {
      pass.beyondTable();
      return false;
    }
    if (!view.read(second, tb.BottomBuffer)) continue;
    if (!view.read(first, tb.RecordBuffer) || tb.RecordBuffer[0] == '*') {
      cursorPastTop(ix, false);
      continue;
    }
    tb.CurRec = first;
    tb.BottomRec = second;
    ahead.drop();
    TESTPAIR(c, pass);
    fresh.locked();
  }
  return true;
}

// The view of an automatic pass, through which its looks at the keyboard
// (the view's own and its counter's) have the table's name looked up again
// before the next write, at most once every kNameLookInterval: another
// program that replaces the table during the pass gets no deletion into
// the old file after the next look, and the pass costs no look-up per
// deletion (its cursor asks about the keyboard once per run of keys).
constexpr auto kNameLookInterval = std::chrono::milliseconds(50);

class LooksAtTable final : public PassView {
 public:
  LooksAtTable(TableState& table, PassView& pass) : table_(table), pass_(pass), counter_(*this, pass.counter()) {}
  void begin(bool automatic) override { pass_.begin(automatic); }
  void progress(int64_t done, int64_t total) override { pass_.progress(done, total); }
  bool stopRequested() override {
    lookDue();
    return pass_.stopRequested();
  }
  Progress& counter() override { return counter_; }
  void tested() override { pass_.tested(); }
  PairAnswer review() override { return pass_.review(); }
  void deleted(int count) override { pass_.deleted(count); }
  bool showsEachDeletion() const override { return pass_.showsEachDeletion(); }
  void journalRefused(const std::string& failure, int64_t notDeleted) override {
    pass_.journalRefused(failure, notDeleted);
  }
  void reportFailed(int deleted) override { pass_.reportFailed(deleted); }
  void plainEnd(bool automatic, bool stopped, int failedAfter) override {
    pass_.plainEnd(automatic, stopped, failedAfter);
  }
  void indexStopped(bool atEnd) override { pass_.indexStopped(atEnd); }
  void automaticEnd() override { pass_.automaticEnd(); }
  void indexEnd() override { pass_.indexEnd(); }
  void beyondTable() override { pass_.beyondTable(); }

 private:
  void lookDue() {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastLook_ < kNameLookInterval) return;
    lastLook_ = now;
    table_.NameCheckDue = true;
  }
  class Counter final : public Progress {
   public:
    Counter(LooksAtTable& view, Progress& counter) : view_(view), counter_(counter) {}
    void advance(int64_t done, int64_t total) override { counter_.advance(done, total); }
    bool stopRequested() override {
      view_.lookDue();
      return counter_.stopRequested();
    }

   private:
    LooksAtTable& view_;
    Progress& counter_;
  };
  TableState& table_;
  PassView& pass_;
  Counter counter_;
  std::chrono::steady_clock::time_point lastLook_ = std::chrono::steady_clock::now();
};

}  // namespace

bool automaticIndexLoop(const SearchContext& c, int64_t& first, int64_t& second, bool& damaged, PassView& view) {
  LooksAtTable pass(c.table, view);
  RecordView records(c.table);
  Gathered gathered(c, pass);
  const bool done = indexLoop(c, first, second, damaged, pass, records, gathered);
  gathered.finish();
  return done;
}

void automaticPlainLoop(const SearchContext& c, PassView& view) {
  LooksAtTable pass(c.table, view);
  RecordView records(c.table, ViewPages::GivenBack);
  Gathered gathered(c, pass);
  PlainRun(c, pass, records, passExclude(c.search, c.table, c.params), gathered).loop();
  gathered.finish();
}

}  // namespace twinx
