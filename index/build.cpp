#include "index/build.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "index/entrysort.hpp"
#include "index/keys.hpp"
#include "index/twi.hpp"
#include "platform/console.hpp"
#include "platform/mapping.hpp"
#include "platform/replacement.hpp"
#include "table/dbf.hpp"

namespace twinx {

namespace {

// Physical writes of the entries gather this many bytes at most.
constexpr size_t kWriteBytes = 256 * 1024;
// The table is read in batches of about this many bytes (one record when
// a record is longer).
constexpr int kReadBytes = 256 * 1024;
// The records read are reported after about this many bytes of entries
// (counted as field length + 8 a record), in whole tens of records.
constexpr int kCounterBytes = 3000;
constexpr int kBytesPerRecord = 8;
// What the sort tells: the entries placed so far (b.progress, counted from
// where it stood) go to `progress`; its stop is asked for from the calling
// thread.
class BuildWatch : public twi::SortWatch {
 public:
  BuildWatch(IndexBuild& b, Progress& progress, int64_t total)
      : b_(b), progress_(progress), base_(b.progress), total_(total) {}
  void placed(int64_t placed, int64_t /*total*/) override {
    b_.progress = base_ + placed;
    progress_.advance(b_.progress, total_);
  }
  bool stop() override { return progress_.stopRequested(); }

 private:
  IndexBuild& b_;
  Progress& progress_;
  int64_t base_;
  int64_t total_;
};

}  // namespace

// The part of a name before the first "." of its last part.
std::string withoutExtension(const std::string& name) {
  size_t base = name.find_last_of("/\\");
  base = base == std::string::npos ? 0 : base + 1;
  size_t dot = name.find('.', base);
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string twiFileName(const std::string& typed) { return withoutExtension(typed) + ".TWI"; }

void writeTwiStatus(platform::File& file, twi::Status status) {
  uint8_t word[2];
  twi::putInt16(word, status);
  file.writeAt(twi::kStatusOffset, word, 2);
}

void WRITETWIHEADER(const TableState& table, platform::File& file, int field, int keyLenField) {
  std::string image = twi::headerImage(table.FieldTable[field].name(), keyLenField);
  file.writeAt(0, image.data(), static_cast<int64_t>(image.size()));
}

namespace {

bool writeEntriesHere(TableState& table, IndexBuild& b, Progress& progress) {
  const int64_t recCount = table.RecCount;
  const int recLen = table.RecordLength();
  const int e = b.entrySize();
  int64_t outputBatch = std::max<int64_t>(
      1, std::min<int64_t>((kCounterBytes / (b.fieldLen + kBytesPerRecord)) / 10 * 10, recCount));
  int64_t readBatch = std::min<int64_t>(std::max(1, kReadBytes / std::max(1, recLen)), recCount);
  std::vector<char> records(static_cast<size_t>(std::max<int64_t>(readBatch, 1) * recLen));
  std::vector<uint8_t> out;
  out.reserve(kWriteBytes + static_cast<size_t>(e));
  std::vector<uint8_t> previous(static_cast<size_t>(e), 0);
  bool havePrevious = false;
  int64_t writeAt = twi::kHeaderSize;
  auto flush = [&] {
    if (out.empty()) return;
    if (b.file.writeAt(writeAt, out.data(), static_cast<int64_t>(out.size())) !=
        static_cast<int64_t>(out.size()))
      throw platform::IoFailure(b.file.lastError(), b.name);
    writeAt += static_cast<int64_t>(out.size());
    out.clear();
  };

  int64_t r = 1;
  while (r <= recCount) {
    if (progress.stopRequested()) {
      flush();
      writeTwiStatus(b.file, twi::kAbandoned);
      b.file.close();
      return false;
    }
    int64_t batch = std::min(readBatch, recCount - r + 1);
    int64_t want = batch * recLen;
    int64_t got = table.TableFile.readAt(SEEKRECORD(table, r) - 1, records.data(), want);
    // Bytes the file no longer holds read as blanks.
    std::fill(records.begin() + std::max<int64_t>(got, 0), records.begin() + want, ' ');
    for (int64_t k = 0; k < batch; ++k, ++r) {
      size_t at = out.size();
      out.resize(at + static_cast<size_t>(e));
      uint8_t* entry = out.data() + at;
      makeKeyInto(records.data() + k * recLen, recLen, b.fieldPos, b.fieldLen, b.soundex, b.alnum,
                  reinterpret_cast<char*>(entry));
      twi::putInt32(entry + b.fieldLen, r);
      if (havePrevious && std::memcmp(entry, previous.data(), static_cast<size_t>(e)) < 0)
        b.unsorted = true;
      std::memcpy(previous.data(), entry, static_cast<size_t>(e));
      havePrevious = true;
      if (r % outputBatch == 0 || r >= recCount) {
        progress.advance(std::min(r, recCount), recCount);
        if (out.size() >= kWriteBytes || r >= recCount) flush();
      }
    }
  }
  flush();
  writeTwiStatus(b.file, twi::kWritten);
  return true;
}

// Records each writing thread is given at least.
constexpr int64_t kRecordsPerWriter = 16384;
constexpr unsigned kMostWriters = 16;
// How often the calling thread moves the count and looks at the keyboard
// while the writers work.
constexpr auto kWatchInterval = std::chrono::milliseconds(4);

// The same on `threads` threads: each takes the next batch of records,
// reads it, makes its entries and writes them where they belong (an entry
// per record, in record order, so every batch has its place in the file).
// The calling thread reports the records done and looks at the keyboard;
// after a stop the file keeps the entries of the batches done in one
// stretch from the first.
bool writeEntriesOnThreads(TableState& table, IndexBuild& b, Progress& progress, unsigned threads) {
  const int64_t recCount = table.RecCount;
  const int recLen = table.RecordLength();
  const int e = b.entrySize();
  const int64_t outputBatch = std::max<int64_t>(
      1, std::min<int64_t>((kCounterBytes / (b.fieldLen + kBytesPerRecord)) / 10 * 10, recCount));
  const int64_t readBatch = std::min<int64_t>(std::max(1, kReadBytes / std::max(1, recLen)), recCount);
  const int64_t batches = (recCount + readBatch - 1) / readBatch;
  // Per batch: done, its entries out of order, and its first and last entry.
  std::vector<char> done(static_cast<size_t>(batches), 0), unsorted(static_cast<size_t>(batches), 0);
  std::vector<uint8_t> firstAndLast(static_cast<size_t>(batches) * 2 * static_cast<size_t>(e));
  std::atomic<int64_t> next{0}, recordsDone{0};
  std::atomic<bool> stop{false};
  std::atomic<int> failure{0};
  std::mutex m;
  std::condition_variable ended;
  unsigned running = 0;

  // The entries go straight into the file's pages where its space can be
  // taken beforehand: writes from every thread into one file would wait
  // for each other in the kernel, one at a time.
  const int64_t fileSize = twi::kHeaderSize + recCount * e;
  platform::Mapping direct;
  if (!b.file.reserve(fileSize) || !direct.map(b.file.fd()) || direct.size() != fileSize) direct.close();

  auto work = [&] {
    std::vector<char> records(static_cast<size_t>(readBatch * recLen));
    std::vector<uint8_t> buffer(direct.isOpen() ? 0 : static_cast<size_t>(readBatch * e));
    for (int64_t c; !stop.load(std::memory_order_relaxed) && (c = next.fetch_add(1)) < batches;) {
      const int64_t r0 = c * readBatch + 1, batch = std::min(readBatch, recCount - r0 + 1);
      const int64_t want = batch * recLen;
      const int64_t got = table.TableFile.readAt(SEEKRECORD(table, r0) - 1, records.data(), want);
      // Bytes the file no longer holds read as blanks.
      std::fill(records.begin() + std::max<int64_t>(got, 0), records.begin() + want, ' ');
      uint8_t* out = direct.isOpen() ? direct.data() + twi::kHeaderSize + (r0 - 1) * e : buffer.data();
      for (int64_t k = 0; k < batch; ++k) {
        uint8_t* entry = out + k * e;
        makeKeyInto(records.data() + k * recLen, recLen, b.fieldPos, b.fieldLen, b.soundex, b.alnum,
                    reinterpret_cast<char*>(entry));
        twi::putInt32(entry + b.fieldLen, r0 + k);
        if (k > 0 && std::memcmp(entry, entry - e, static_cast<size_t>(e)) < 0) unsorted[c] = 1;
      }
      const int64_t bytes = batch * e;
      if (!direct.isOpen() && b.file.writeAt(twi::kHeaderSize + (r0 - 1) * e, out, bytes) != bytes) {
        // This thread's own errno: the file's last error may be another
        // thread's at the same moment.
        const int error = errno;
        failure = error ? error : EIO;
        stop = true;
        break;
      }
      uint8_t* ends = firstAndLast.data() + static_cast<size_t>(c) * 2 * e;
      std::memcpy(ends, out, static_cast<size_t>(e));
      std::memcpy(ends + e, out + bytes - e, static_cast<size_t>(e));
      done[c] = 1;
      recordsDone += batch;
    }
    std::lock_guard<std::mutex> lock(m);
    if (--running == 0) ended.notify_all();
  };

  std::vector<std::thread> writers;
  writers.reserve(threads);
  try {
    for (unsigned t = 0; t < threads; ++t) {
      {
        std::lock_guard<std::mutex> lock(m);
        ++running;
      }
      try {
        writers.emplace_back(work);
      } catch (...) {
        std::lock_guard<std::mutex> lock(m);
        --running;
        throw;
      }
    }
  } catch (const std::system_error&) {
    // No more threads to be had (a limit on processes): those started do
    // the work; with none, this thread does it alone.
    if (writers.empty()) return writeEntriesHere(table, b, progress);
  }

  int64_t shown = 0;
  bool stopped = false;
  try {
    for (;;) {
      const int64_t now = recordsDone.load() / outputBatch * outputBatch;
      if (now > shown && now < recCount) progress.advance(shown = now, recCount);
      if (!stopped && progress.stopRequested()) {
        stopped = true;
        stop = true;
      }
      std::unique_lock<std::mutex> lock(m);
      if (ended.wait_for(lock, kWatchInterval, [&] { return running == 0; })) break;
    }
  } catch (...) {
    // The watch failed (the console, say): the writers stop first.
    stop = true;
    for (auto& w : writers) w.join();
    throw;
  }
  for (auto& w : writers) w.join();
  direct.close();
  if (failure != 0) throw platform::IoFailure(failure, b.name);
  if (stopped || next.load() < batches) {
    // The entries of the first batches done one after the other stay.
    int64_t whole = 0;
    while (whole < batches && done[static_cast<size_t>(whole)]) ++whole;
    const int64_t kept = std::min(whole * readBatch, recCount);
    if (kept < recCount) b.file.truncate(twi::kHeaderSize + kept * e);
    writeTwiStatus(b.file, twi::kAbandoned);
    b.file.close();
    return false;
  }
  for (int64_t c = 0; c < batches && !b.unsorted; ++c) {
    const uint8_t* ends = firstAndLast.data() + static_cast<size_t>(c) * 2 * e;
    if (unsorted[c] || (c > 0 && std::memcmp(ends, ends - e, static_cast<size_t>(e)) < 0)) b.unsorted = true;
  }
  progress.advance(recCount, recCount);
  writeTwiStatus(b.file, twi::kWritten);
  return true;
}

}  // namespace

bool WRITEENTRIES(TableState& table, IndexBuild& b, Progress& progress, unsigned threads) {
  if (threads == 0) {
    static const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    threads = static_cast<unsigned>(
        std::min<int64_t>({int64_t{cores}, int64_t{kMostWriters}, table.RecCount / kRecordsPerWriter}));
  }
  if (threads < 2) return writeEntriesHere(table, b, progress);
  return writeEntriesOnThreads(table, b, progress, threads);
}

void SORTENTRIES(IndexBuild& b, Progress& progress, int64_t lo, int64_t hi) {
  if (hi <= lo) {
    if (hi == lo) ++b.progress;
    return;
  }
  const int e = b.entrySize();
  platform::Mapping map;
  if (!map.map(b.file.fd()) || map.size() < twi::entryOffset(hi + 1, e))
    throw platform::IoFailure(errno, b.name);
  const int64_t first = twi::entryOffset(lo, e);
  BuildWatch watch(b, progress, hi);
  // The sort works on a copy that takes the file's place once sorted, so a
  // program killed meanwhile leaves every entry in the file; only where no
  // copy can be made is the file sorted in place.
  platform::ReplacementFile copy;
  if (!copy.create(b.osFile(), map.size())) {
    if (!twi::sortEntriesOnCores(map.data() + first, map.data() + first, hi - lo + 1, e, watch))
      b.progress = kBuildAbandoned;
    return;
  }
  // The entries go from the file into the copy, the bytes around them as
  // they are; the file's pages are given back as they are read.
  const int64_t end = twi::entryOffset(hi + 1, e);
  std::memcpy(copy.mapping().data(), map.data(), static_cast<size_t>(first));
  std::memcpy(copy.mapping().data() + end, map.data() + end, static_cast<size_t>(map.size() - end));
  twi::SortOptions options;
  options.sourceDone = [&map](const uint8_t* bytes, size_t length) {
    map.dropResident(bytes - map.data(), static_cast<int64_t>(length));
  };
  if (!twi::sortEntriesOnCores(map.data() + first, copy.mapping().data() + first, hi - lo + 1, e,
                               watch, options)) {
    b.progress = kBuildAbandoned;  // the file keeps its entries as they were
    return;
  }
  if (!copy.publish()) {
    std::memcpy(map.data(), copy.mapping().data(), static_cast<size_t>(copy.mapping().size()));
    return;
  }
  if (!b.file.open(b.osFile(), platform::File::Mode::ReadWrite))
    throw platform::IoFailure(b.file.lastError(), b.name);
}

}  // namespace twinx
