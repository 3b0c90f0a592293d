// The sort on every core against the budget sort it replaces, kept as the
// reference in budget_sort.hpp: the same bytes on every key distribution,
// and a stop at any point leaves the entries whole.
#include "index/entrysort.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "index/build.hpp"
#include "tests/harness/harness.hpp"
#include "tests/index/budget_sort.hpp"
#include "tests/index/index_files.hpp"

namespace twinx::test {
namespace {

enum class Keys { Random, AllEqual, Thirty, Skewed, Identical, IdenticalRuns };

const char* name(Keys k) {
  switch (k) {
    case Keys::Random: return "random";
    case Keys::AllEqual: return "all keys equal";
    case Keys::Thirty: return "30 keys";
    case Keys::Skewed: return "skewed";
    case Keys::Identical: return "identical entries";
    case Keys::IdenticalRuns: return "runs of identical entries";
  }
  return "";
}

// `n` entries of `entrySize` bytes: a key, then a record number (low byte
// first). Record numbers are 1..n in no order, so that equal keys order by
// bytes that are not the numbers' order; distinct keys share all but their
// last two bytes, so that long keys are compared to their ends.
std::string makeEntries(Keys kind, int64_t n, int entrySize, unsigned seed) {
  std::mt19937_64 rng(seed);
  const size_t keyLen = static_cast<size_t>(entrySize - 4);
  std::string common(keyLen, ' ');
  for (auto& c : common) c = static_cast<char>(rng());
  auto keyOf = [&](uint64_t value) {
    std::string key = common;
    for (size_t k = 0; k < std::min<size_t>(2, keyLen); ++k)
      key[keyLen - 1 - k] = static_cast<char>(value >> (8 * k));
    return key;
  };
  std::vector<int64_t> records(static_cast<size_t>(n));
  for (int64_t r = 0; r < n; ++r) records[static_cast<size_t>(r)] = r + 1;
  std::shuffle(records.begin(), records.end(), rng);
  std::string out;
  out.reserve(static_cast<size_t>(n) * static_cast<size_t>(entrySize));
  for (int64_t k = 0; k < n; ++k) {
    std::string key;
    int64_t record = records[static_cast<size_t>(k)];
    switch (kind) {
      case Keys::Random:
        key.resize(keyLen);
        for (auto& c : key) c = static_cast<char>(rng());
        break;
      case Keys::AllEqual: key = common; break;
      case Keys::Thirty: key = keyOf(rng() % 30); break;
      case Keys::Skewed: {
        // Key i with a weight of about 1 / (i + 1) among 1000.
        const double u = std::uniform_real_distribution<double>(0, 1)(rng);
        key = keyOf(static_cast<uint64_t>(std::exp(u * std::log(1001.0))) - 1);
        break;
      }
      case Keys::Identical:
        key = common;
        record = 7;
        break;
      case Keys::IdenticalRuns:
        key = keyOf(rng() % 5);
        if (rng() % 4 != 0) record = static_cast<int64_t>(rng() % 3);
        break;
    }
    out += key + le32(record);
  }
  return out;
}

std::string budgetSorted(std::string entries, int entrySize) {
  budget::keymillSort(reinterpret_cast<uint8_t*>(entries.data()),
                      static_cast<int64_t>(entries.size() / static_cast<size_t>(entrySize)), entrySize);
  return entries;
}

// Counts what the sort reports; stops once `stopAt` entries are placed.
struct Recording : twi::SortWatch {
  int64_t stopAt = -1;
  std::vector<int64_t> reports;
  int looks = 0;
  int looksAtTotal = 0;
  int64_t total = 0;
  void placed(int64_t p, int64_t t) override {
    reports.push_back(p);
    total = t;
  }
  bool stop() override {
    ++looks;
    if (!reports.empty() && reports.back() == total) ++looksAtTotal;
    return stopAt >= 0 && !reports.empty() && reports.back() >= stopAt;
  }
};

struct Way {
  const char* name;
  int threads;
  int64_t parallelFrom;
  bool inPlace;
};
const Way kWays[] = {
    {"one worker", 1, 0, false},
    {"three workers", 3, 0, false},
    {"three workers in place", 3, 0, true},
    {"as the machine gives", 0, twi::kParallelFrom, false},
    {"as the machine gives, in place", 0, twi::kParallelFrom, true},
};

// Sorts `entries` one way into `to`; returns what the sort returned, and
// checks that the source was only read.
bool sortOneWay(const std::string& entries, int entrySize, const Way& way, twi::SortWatch& watch,
                std::string& to) {
  const int64_t n = static_cast<int64_t>(entries.size() / static_cast<size_t>(entrySize));
  twi::SortOptions options;
  options.threads = way.threads;
  options.parallelFrom = way.parallelFrom;
  to = way.inPlace ? entries : std::string(entries.size(), '\x5a');
  const std::string source = entries;
  const uint8_t* from = way.inPlace ? reinterpret_cast<const uint8_t*>(to.data())
                                    : reinterpret_cast<const uint8_t*>(source.data());
  const bool sorted = twi::sortEntriesOnCores(from, reinterpret_cast<uint8_t*>(to.data()), n,
                                              entrySize, watch, options);
  EXPECT_EQ(source, entries);
  return sorted;
}

TEST(SortOnCores, GivesTheBytesOfTheBudgetSort) {
  const struct {
    int entrySize;
    std::vector<int64_t> counts;
  } sizes[] = {
      {5, {0, 1, 2, 3, 1000}},  // one key byte: the eight-byte prefix holds it all
      {9, {0, 1, 2, 3, 17, 5000, 100000}},
      {14, {2, 255, 4000, 70000}},
      {34, {1, 3, 3000, 100000}},
      {263, {2, 700, 20000}},  // keys longer than 255 bytes
  };
  unsigned seed = 1;
  for (const auto& size : sizes) {
    for (int64_t n : size.counts) {
      for (Keys kind : {Keys::Random, Keys::AllEqual, Keys::Thirty, Keys::Skewed, Keys::Identical,
                        Keys::IdenticalRuns}) {
        const std::string entries = makeEntries(kind, n, size.entrySize, ++seed);
        const std::string want = budgetSorted(entries, size.entrySize);
        std::string viaTwinxBudget = entries;
        budget::twinxSort(reinterpret_cast<uint8_t*>(viaTwinxBudget.data()), n, size.entrySize,
                          budget::kSortReserve + 2000);
        ASSERT_EQ(viaTwinxBudget, want) << "the two budget sorts differ";
        for (const Way& way : kWays) {
          Recording watch;
          std::string got;
          EXPECT_TRUE(sortOneWay(entries, size.entrySize, way, watch, got));
          ASSERT_TRUE(got == want) << size.entrySize << " bytes, " << n << " entries, " << name(kind)
                                   << ", " << way.name;
          ASSERT_FALSE(watch.reports.empty());
          EXPECT_TRUE(std::is_sorted(watch.reports.begin(), watch.reports.end()));
          EXPECT_EQ(watch.reports.back(), n);
          EXPECT_EQ(watch.total, n);
          EXPECT_GE(watch.looksAtTotal, 1) << "looked once the last entry was placed";
        }
      }
    }
  }
}

// Stopped when a given share of the entries is placed (the last look, after
// everything is placed, sees every share): the source is as it was, and in
// place the entries are all there, in some order.
TEST(SortOnCores, AStopLeavesTheEntriesWhole) {
  const int e = 14;
  for (Keys kind : {Keys::Random, Keys::Thirty, Keys::Identical}) {
    const std::string entries = makeEntries(kind, 150000, e, 5);
    const std::string sorted = budgetSorted(entries, e);
    for (const Way& way : kWays) {
      for (int64_t stopAt : {int64_t{0}, int64_t{50000}, int64_t{100000}, int64_t{150000}}) {
        Recording watch;
        watch.stopAt = stopAt;
        std::string to;
        EXPECT_FALSE(sortOneWay(entries, e, way, watch, to))
            << name(kind) << ", " << way.name << ", " << stopAt;
        if (way.inPlace) EXPECT_TRUE(budgetSorted(to, e) == sorted) << name(kind) << ", " << way.name;
      }
    }
  }
}

// A watch that throws (a question that meets the end of the program) ends
// the sort on the calling thread, once the workers have stopped.
TEST(SortOnCores, WhatTheWatchThrowsReachesTheCaller) {
  struct Throwing : twi::SortWatch {
    bool stop() override { throw std::runtime_error("ended"); }
  } watch;
  const int e = 9;
  std::string entries = makeEntries(Keys::Random, 200000, e, 8);
  const std::string sorted = budgetSorted(entries, e);
  twi::SortOptions options;
  options.threads = 4;
  auto* p = reinterpret_cast<uint8_t*>(entries.data());
  EXPECT_THROW(twi::sortEntriesOnCores(p, p, 200000, e, watch, options), std::runtime_error);
  EXPECT_TRUE(budgetSorted(entries, e) == sorted);
}

// Where no thread can be started (a limit on processes), the calling
// thread does the workers' shares itself, to the same bytes. Run in a child
// process, whose limit is lowered and, as the super-user, whose user is
// changed, since the super-user's threads are not limited.
TEST(SortOnCores, WithoutThreadsTheCallingThreadSortsAlone) {
  const int e = 14;
  const std::string entries = makeEntries(Keys::Random, 100000, e, 21);
  const std::string want = budgetSorted(entries, e);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit one{1, 1};
    if (setrlimit(RLIMIT_NPROC, &one) != 0 || (geteuid() == 0 && setuid(65534) != 0)) _exit(2);
    try {
      std::thread([] {}).join();
      _exit(2);  // threads still start: nothing to show here
    } catch (const std::system_error&) {
    }
    try {
      twi::SortWatch watch;
      twi::SortOptions options;
      options.threads = 4;
      std::string to(entries.size(), '\0');
      const bool sorted =
          twi::sortEntriesOnCores(reinterpret_cast<const uint8_t*>(entries.data()),
                                  reinterpret_cast<uint8_t*>(to.data()), 100000, e, watch, options);
      _exit(sorted && to == want ? 0 : 1);
    } catch (...) {
      _exit(3);
    }
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "threads cannot be limited here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(SortOnCores, WorkersFromTheMachineOnlyWhereTheyPay) {
  twi::SortOptions automatic;
  EXPECT_EQ(twi::sortThreads(1000, automatic), 1);
  EXPECT_GE(twi::sortThreads(100000000, automatic), 1);
  EXPECT_LE(twi::sortThreads(100000000, automatic), twi::kMaxSortThreads);
  twi::SortOptions many;
  many.threads = 1000;
  EXPECT_EQ(twi::sortThreads(10, many), twi::kMaxSortThreads);
}

// twinx's own sort of a built file: the file's bytes as the budget sort
// leaves them; stopped at any point, the file as it was.
TEST(SortOnCores, TwinxsOwnSortOfAFile) {
  struct Stopping : Progress {
    int64_t stopAt = -1;
    int64_t done = -1;
    std::vector<int64_t> reports;
    void advance(int64_t d, int64_t /*total*/) override {
      done = d;
      reports.push_back(d);
    }
    bool stopRequested() override { return stopAt >= 0 && done >= stopAt; }
  };
  const int keyLen = 10, e = keyLen + 4;
  for (Keys kind : {Keys::Random, Keys::AllEqual, Keys::Skewed, Keys::IdenticalRuns}) {
    for (int64_t n : {int64_t{2}, int64_t{1000}, int64_t{150000}}) {
      for (int64_t stopAt : {int64_t{-1}, int64_t{0}, n / 2, n}) {
        TempDir dir;
        std::string image = twi::headerImage("NAME", keyLen + 8) + makeEntries(kind, n, e, 3);
        writeBytes("B.TWI", image);
        IndexBuild b;
        b.name = "B.TWI";
        b.fieldLen = keyLen;
        ASSERT_TRUE(b.file.open(b.name, platform::File::Mode::ReadWrite));
        Stopping progress;
        progress.stopAt = stopAt;
        SORTENTRIES(b, progress, 1, n);
        b.file.close();
        if (stopAt < 0) {
          EXPECT_NE(b.progress, kBuildAbandoned);
          EXPECT_EQ(progress.reports.back(), n);
          EXPECT_TRUE(readBytes("B.TWI") == image.substr(0, 255) + budgetSorted(image.substr(255), e))
              << name(kind) << " " << n;
        } else {
          EXPECT_EQ(b.progress, kBuildAbandoned) << name(kind) << " " << n << " " << stopAt;
          EXPECT_TRUE(readBytes("B.TWI") == image) << name(kind) << " " << n << " " << stopAt;
        }
      }
    }
  }
}

}  // namespace
}  // namespace twinx::test
