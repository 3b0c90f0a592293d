#include "index/cursor.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <tuple>

#include "index/open.hpp"
#include "index/screens/counter.hpp"
#include "tests/harness/harness.hpp"
#include "tests/index/index_files.hpp"

namespace twinx::test {
namespace {

using Pair = std::pair<int64_t, int64_t>;

// Opens a TWI image as the index in use, as the opener leaves it.
void useTwi(Harness& h, const std::string& image) {
  writeBytes("T.TWI", image);
  IndexState& ix = h.t.index;
  ASSERT_TRUE(ix.IndexFile.open("T.TWI", platform::File::Mode::Read));
  ix.KeyLenField = twi::getInt16(reinterpret_cast<const uint8_t*>(image.data()) + 13);
  auto entries = twiEntries(image);
  ix.FirstKey = entries.empty() ? std::string(static_cast<size_t>(ix.KeyLenField - 8), ' ')
                                : entries[0].first;
  ix.FirstRecNo = entries.empty() ? 0 : entries[0].second;
  ix.IndexKind = IndexKind::Twi;
  ix.twi = TwiCursorState{};
  INDEXCURSOR(ix).init();
}

void useIdx(Harness& h, const std::string& image) {
  writeBytes("T.IDX", image);
  ASSERT_TRUE(h.t.index.IndexFile.open("T.IDX", platform::File::Mode::Read));
  h.t.index.IndexKind = IndexKind::FoxBase;
  CURSORRESET(h.t.index);
}

// The cursor of the index in use as the screens drive it: the record
// counter follows it and Esc waiting in the keyboard stops NEXTPAIR.
struct ScreenCursor {
  explicit ScreenCursor(Harness& h) : counter(h.t.ui, h.t.table), cursor(h.t.index, counter) {}
  RecordCounter counter;
  Cursor cursor;
};

// Every pair NEXTPAIR yields until the end.
std::vector<Pair> allPairs(Harness& h, int limit = 100000) {
  ScreenCursor c(h);
  std::vector<Pair> pairs;
  for (int n = 0; n < limit; ++n) {
    const CursorStep step = c.cursor.nextPair();
    if (!step.ok()) {
      EXPECT_EQ(step.status, CursorStatus::End);
      break;
    }
    pairs.push_back({step.top.value_or(0), step.bottom.value_or(0)});
  }
  return pairs;
}

// The moves of the two cursors; Skip is the TWI cursor's, NewTop the
// FoxBase cursor's.
enum class Move { First, Next, Prev, Skip, NewTop };

struct Step {
  Move move;
  int64_t n;             // Skip's count
  CursorStatus status;   // expected status
  int64_t top;           // expected top record when Ok (-1: none given)
};

CursorStep move(Harness& h, const Step& step) {
  Cursor cursor(h.t.index);
  switch (step.move) {
    case Move::First: return cursor.firstEntry();
    case Move::Next: return cursor.nextEntry();
    case Move::Prev: return cursor.prevEntry();
    case Move::Skip: return INDEXCURSOR(h.t.index).skip(step.n);
    case Move::NewTop: return IDXCURSOR(h.t.index).newTop();
  }
  return {};
}

void runSteps(Harness& h, const std::vector<Step>& steps) {
  for (size_t k = 0; k < steps.size(); ++k) {
    const CursorStep got = move(h, steps[k]);
    EXPECT_EQ(got.status, steps[k].status) << "step " << k;
    if (got.ok()) {
      EXPECT_EQ(got.top.value_or(-1), steps[k].top) << "step " << k;
    }
  }
}

// The same runs of equal keys as a TWI file and as an .IDX file of two
// leaves whose boundary cuts the run of B.
struct PairCase {
  const char* name;
  std::vector<Entry> entries;
  std::vector<Pair> pairs;
};

const PairCase kPairCases[] = {
    {"run of three", {{"AAA", 5}, {"AAA", 9}, {"AAA", 2}, {"BBB", 1}}, {{5, 9}, {5, 2}, {9, 2}}},
    {"same record never paired", {{"AAA", 4}, {"AAA", 4}, {"BBB", 1}}, {}},
    {"runs at both ends",
     {{"AAA", 1}, {"AAA", 2}, {"BBB", 3}, {"CCC", 4}, {"CCC", 5}, {"CCC", 6}},
     {{1, 2}, {4, 5}, {4, 6}, {5, 6}}},
    {"single entry", {{"AAA", 1}}, {}},
    {"no duplicates", {{"AAA", 1}, {"BBB", 2}, {"CCC", 3}}, {}},
};

TEST(TwiCursor, NextPairYieldsEveryPairOfARunOnce) {
  for (const auto& c : kPairCases) {
    Harness h;
    useTwi(h, twiImage(3, c.entries));
    EXPECT_EQ(allPairs(h), c.pairs) << c.name;
  }
}

TEST(IdxCursor, NextPairYieldsThePairsAcrossLeafBoundaries) {
  for (const auto& c : kPairCases) {
    // One leaf, then the same entries cut into leaves of two entries.
    std::vector<std::vector<Entry>> leaves;
    for (size_t k = 0; k < c.entries.size(); k += 2)
      leaves.push_back({c.entries.begin() + static_cast<ptrdiff_t>(k),
                        c.entries.begin() + static_cast<ptrdiff_t>(std::min(k + 2, c.entries.size()))});
    for (const auto& image : {idxLeaves(3, {c.entries}), idxLeaves(3, leaves)}) {
      Harness h;
      useIdx(h, image);
      EXPECT_EQ(allPairs(h), c.pairs) << c.name;
    }
  }
}

TEST(TwiCursor, MovesAndTheirLimits) {
  Harness h;
  useTwi(h, twiImage(3, {{"AAA", 10}, {"BBB", 20}, {"CCC", 30}, {"DDD", 40}}));
  using enum Move;
  constexpr CursorStatus Ok = CursorStatus::Ok, End = CursorStatus::End;
  runSteps(h, {
                  {Prev, 0, End, 0},  // at entry 1
                  {Next, 0, Ok, 20},
                  {Skip, 1, Ok, 30},
                  {Skip, 99, Ok, 40},  // held to the last entry
                  {Next, 0, End, 0},
                  {Prev, 0, Ok, 30},
                  {Skip, -7, Ok, 10},  // held to entry 1
                  {First, 0, Ok, 10},
                  {Skip, 0, Ok, 10},  // stays
                  {Skip, int64_t{1} << 62, Ok, 40},  // a huge count is held too
              });
}

// After any move the next NEXTPAIR goes on exactly as if it had arrived at
// the new entry itself.
TEST(TwiCursor, EveryMoveRestartsThePartnerRightBehindIt) {
  const std::vector<Entry> entries = {{"AAA", 1}, {"AAA", 2}, {"BBB", 3},
                                      {"CCC", 4}, {"CCC", 5}, {"CCC", 6}};
  const struct {
    const char* name;
    std::vector<Step> moves;
    std::vector<Pair> pairs;
  } cases[] = {
      {"skip to the second of the run", {{Move::Skip, 4, CursorStatus::Ok, 5}}, {{5, 6}}},
      {"next entry", {{Move::Next, 0, CursorStatus::Ok, 2}}, {{4, 5}, {4, 6}, {5, 6}}},
      {"skip back", {{Move::Skip, 3, CursorStatus::Ok, 4},
                     {Move::Prev, 0, CursorStatus::Ok, 3}}, {{4, 5}, {4, 6}, {5, 6}}},
  };
  for (const auto& c : cases) {
    Harness h;
    useTwi(h, twiImage(3, entries));
    runSteps(h, c.moves);
    EXPECT_EQ(allPairs(h), c.pairs) << c.name;
  }
}

// Delete 1 on the top of the second pair of a run of three at the end of
// the index: the search moves the cursor one entry on and goes on pairing.
TEST(TwiCursor, SkipAfterTheSecondPairOfARunAtTheEndStillFindsTheLastPair) {
  Harness h;
  useTwi(h, twiImage(3, {{"AAA", 1}, {"BBB", 7}, {"BBB", 8}, {"BBB", 9}}));
  INDEXCURSOR cursor(h.t.index);
  CursorStep step = cursor.nextPair();
  EXPECT_EQ(Pair(*step.top, *step.bottom), Pair(7, 8));
  step = cursor.nextPair();
  EXPECT_EQ(Pair(*step.top, *step.bottom), Pair(7, 9));
  EXPECT_EQ(cursor.skip(1).top, 8);
  EXPECT_EQ(allPairs(h), (std::vector<Pair>{{8, 9}}));
}

TEST(Cursors, EscStopsAScanThatThenGoesOn) {
  const std::vector<Entry> entries = {{"AAA", 1}, {"AAA", 2}, {"AAA", 3}};
  for (bool fox : {false, true}) {
    Harness h;
    if (fox) {
      useIdx(h, idxLeaves(3, {entries}));
    } else {
      useTwi(h, twiImage(3, entries));
    }
    ScreenCursor c(h);
    h.keys("!x");  // taken and ignored
    CursorStep step = c.cursor.nextPair();
    EXPECT_EQ(Pair(step.top.value_or(0), step.bottom.value_or(0)), Pair(1, 2));
    h.keys("!Esc");
    step = c.cursor.nextPair();
    EXPECT_EQ(step.status, CursorStatus::Escaped) << fox;
    EXPECT_EQ(step.top, 1);
    EXPECT_EQ(allPairs(h), (std::vector<Pair>{{1, 3}, {2, 3}})) << fox;
  }
}

// Esc at every stop-th look at the keyboard.
struct EscEvery final : Progress {
  explicit EscEvery(unsigned n) : stop(n) {}
  bool stopRequested() override { return ++looks % stop == 0; }
  unsigned stop, looks = 0;
};

// The TWI cursor's pairing as it read every entry into keys of their own:
// the reference for the cursor, which compares keys where they stand in
// its read-ahead.
struct LiteralTwiCursor {
  const std::vector<Entry>& entries;
  int64_t current = 1, bIndex = 1;
  std::string keyA, keyB;
  int64_t recA = 0, recB = 0;

  bool read(int64_t k, std::string& key, int64_t& rec) const {
    if (k < 1 || k > static_cast<int64_t>(entries.size())) return false;
    key = entries[static_cast<size_t>(k - 1)].first;
    rec = entries[static_cast<size_t>(k - 1)].second;
    return true;
  }
  CursorStep moveTo(int64_t c) {
    if (!read(c, keyA, recA)) return {CursorStatus::End};
    current = bIndex = c;
    CursorStep step;
    step.top = recA;
    return step;
  }
  CursorStep nextPair(Progress& progress) {
    const int64_t count = static_cast<int64_t>(entries.size());
    CursorStep step;
    for (;;) {
      if (progress.stopRequested()) {
        step.status = CursorStatus::Escaped;
        step.top = recA;
        return step;
      }
      ++bIndex;
      if (bIndex <= count && read(bIndex, keyB, recB) && keyB == keyA) {
        step.top = recA;
        step.bottom = recB;
        if (recA != recB) {
          step.key = keyB;
          return step;
        }
      }
      ++current;
      if (current > count) {
        step.status = CursorStatus::End;
        --current;
        step.top = recA;
        step.key = keyB;
        return step;
      }
      if (bIndex == current) {
        keyA = keyB;
        recA = recB;
      } else {
        bIndex = current;
        if (!read(current, keyA, recA)) return {CursorStatus::End};
      }
    }
  }
};

std::string describe(const CursorStep& step) {
  return std::to_string(static_cast<int>(step.status)) + " " + std::to_string(step.top.value_or(-1)) + " " +
         std::to_string(step.bottom.value_or(-1)) + " [" + step.key.value_or("-") + "]";
}

// Random files of runs and moves between the pairs, Esc now and then: the
// same steps and the same state, B's key included, after every command,
// and the same run read ahead after every pair.
TEST(TwiCursor, PairsAsACursorThatCopiesEveryKey) {
  for (uint64_t seed = 1; seed <= 60; ++seed) {
    std::mt19937_64 rng(seed);
    // Runs of random length, a record now and then twice in its run.
    std::vector<Entry> entries;
    const size_t size = 1 + rng() % 400;
    for (int key = 0; entries.size() < size; ++key) {
      const size_t run = rng() % 5 == 0 ? 1 + rng() % 12 : 1 + rng() % 2;
      for (size_t n = 0; n < run; ++n) {
        const int64_t rec = n > 0 && rng() % 8 == 0 ? entries.back().second : 1 + static_cast<int64_t>(rng() % 5000);
        char name[4];
        std::snprintf(name, sizeof name, "%03d", key % 1000);
        entries.push_back({name, rec});
      }
    }
    Harness h;
    useTwi(h, twiImage(3, entries));
    IndexState& ix = h.t.index;
    LiteralTwiCursor want{entries, 1, 1, ix.FirstKey, std::string(3, ' '), ix.FirstRecNo, 0};
    const unsigned escEvery = 5 + static_cast<unsigned>(rng() % 300);
    EscEvery esc(escEvery), wantEsc(escEvery);
    for (int k = 0, ends = 0; ends < 4 && k < 100000; ++k) {
      const unsigned what = static_cast<unsigned>(rng() % 60);
      CursorStep got, expected;
      INDEXCURSOR cursor(ix, esc);
      if (what == 0) {
        const int64_t n = static_cast<int64_t>(rng() % 7) - 3;
        got = cursor.skip(n);
        expected = want.moveTo(std::clamp<int64_t>(want.current + n, 1, static_cast<int64_t>(entries.size())));
      } else if (what == 1) {
        got = cursor.nextEntry();
        expected = want.current >= static_cast<int64_t>(entries.size()) ? CursorStep{CursorStatus::End}
                                                                         : want.moveTo(want.current + 1);
      } else if (what == 2) {
        got = cursor.prevEntry();
        expected = want.current <= 1 ? CursorStep{CursorStatus::End} : want.moveTo(want.current - 1);
      } else if (what == 3 && rng() % 4 == 0) {
        got = cursor.firstEntry();
        expected = want.moveTo(1);
      } else {
        got = cursor.nextPair();
        expected = want.nextPair(wantEsc);
        if (got.status == CursorStatus::End) ++ends;
        // The run read ahead from the pair: every entry from the top on
        // while the key is the top's.
        CursorRun run, wantRun;
        const bool found = CURSORRUN(ix, run);
        wantRun.partner = static_cast<size_t>(want.bIndex - want.current);
        for (int64_t n = want.current; n <= static_cast<int64_t>(entries.size()); ++n) {
          if (n > want.current && entries[static_cast<size_t>(n - 1)].first != want.keyA) break;
          wantRun.records.push_back(n == want.current ? want.recA : entries[static_cast<size_t>(n - 1)].second);
        }
        const bool wantFound = want.bIndex > want.current && wantRun.partner < wantRun.records.size();
        ASSERT_EQ(found, wantFound) << "seed " << seed << ", command " << k;
        if (found) {
          ASSERT_EQ(run.records, wantRun.records) << "seed " << seed << ", command " << k;
          ASSERT_EQ(run.partner, wantRun.partner) << "seed " << seed << ", command " << k;
        }
      }
      ASSERT_EQ(describe(got), describe(expected)) << "seed " << seed << ", command " << k << " (" << what << ")";
      const TwiCursorState& s = ix.twi;
      ASSERT_EQ(std::make_tuple(s.current, s.bIndex, s.keyA, s.recA, s.recB, s.keyBIsA ? s.keyA : s.keyB),
                std::make_tuple(want.current, want.bIndex, want.keyA, want.recA, want.recB, want.keyB))
          << "seed " << seed << ", command " << k << " (" << what << ")";
    }
  }
}

TEST(IdxCursor, MovesOverLeavesAndTheirLimits) {
  Harness h;
  useIdx(h, idxLeaves(3, {{{"AAA", 1}, {"BBB", 2}}, {{"CCC", 3}}, {{"DDD", 4}, {"EEE", 5}}}));
  using enum Move;
  constexpr CursorStatus Ok = CursorStatus::Ok, End = CursorStatus::End;
  runSteps(h, {
                  {First, 0, Ok, 1},
                  {Prev, 0, End, 0},
                  {Next, 0, Ok, 2},
                  {Next, 0, Ok, 3},
                  {Next, 0, Ok, 4},
                  {Next, 0, Ok, 5},
                  {Next, 0, End, 0},
                  {Prev, 0, Ok, 4},
                  {Prev, 0, Ok, 3},
                  {Prev, 0, Ok, 2},
                  {NewTop, 0, Ok, -1},
                  {First, 0, Ok, 1},
              });
}

// More than 70 entries (one-byte keys) in one leaf are held whole.
TEST(IdxCursor, LeafOfMoreThanSeventyEntriesIsHeldWhole) {
  std::vector<Entry> leaf;
  for (int k = 1; k <= 90; ++k) leaf.push_back({k == 90 ? "A" : std::string(1, char('0' + k % 40)), k});
  leaf.back().first = leaf.front().first;  // records 1 and 90 share a key
  std::sort(leaf.begin(), leaf.end());
  Harness h;
  useIdx(h, idxLeaves(1, {leaf}));
  auto pairs = allPairs(h);
  EXPECT_NE(std::find(pairs.begin(), pairs.end(), Pair(1, 90)), pairs.end());
}

// Files written by a Perl library: one-leaf files walk in their leaf
// order; its multi-leaf files hold page numbers where byte offsets belong
// and must end the walk without harm.
TEST(IdxCursor, FilesOfAnotherWriter) {
  const struct {
    const char* file;
    std::vector<int64_t> order;  // records in leaf order (empty: no check)
  } cases[] = {
      {"p3zip.idx", {10, 11, 12, 13, 14, 18, 19, 20, 26, 27, 28, 32, 33, 23, 24, 25, 8,
                     9,  31, 1,  2,  3,  4,  5,  6,  7,  30, 22, 29, 15, 16, 17, 21}},
      {"p3bal.idx", {29, 10, 11, 12, 32, 33, 21, 18, 19, 20, 15, 16, 17, 26, 28, 27, 22,
                     1,  2,  3,  4,  5,  6,  7,  30, 8,  9,  31, 23, 24, 25, 13, 14}},
      {"p3last.idx", {}},
  };
  for (const auto& c : cases) {
    Harness h;
    useIdx(h, readBytes(dataPath(std::string("index/") + c.file)));
    std::vector<int64_t> order;
    Cursor cursor(h.t.index);
    for (CursorStep step = cursor.firstEntry();
         step.status != CursorStatus::End && order.size() < 1000; step = cursor.nextEntry()) {
      order.push_back(step.top.value_or(0));
    }
    if (!c.order.empty()) {
      EXPECT_EQ(order, c.order) << c.file;
    }
    allPairs(h);
  }
}

// Damaged files: neighbours that lead round in a circle, a root that
// points at itself, nodes outside the file.
TEST(IdxCursor, DamagedFilesEndTheWalk) {
  IdxNode a{2, {{"AAA", 1}, {"AAA", 2}}, -1, 1024};
  IdxNode b{2, {{"AAA", 3}}, 512, 512};  // right neighbour leads back
  IdxNode selfRoot{1, {{"AAA", 512}}, -1, -1};
  const struct {
    const char* name;
    std::string image;
    bool firstLeafFound;
  } cases[] = {
      {"circular leaves", idxImage(3, 512, {a, b}), true},
      {"root points at itself", idxImage(3, 512, {selfRoot}), false},
      {"root outside the file", idxImage(3, 99999, {a}), false},
      {"header only", idxImage(3, 512, {}), false},
  };
  for (const auto& c : cases) {
    Harness h;
    useIdx(h, c.image);
    EXPECT_EQ(FIRSTLEAF(h.t.index).found(), c.firstLeafFound) << c.name;
    auto pairs = allPairs(h, 1000);
    EXPECT_LT(pairs.size(), 1000u) << c.name;
  }
}

// A neighbour pointer that leads to no leaf node of the file ends the walk
// as a damaged index, not as its end; the pairs before it are found.
TEST(IdxCursor, ABrokenNeighbourChainIsDamageNotTheEnd) {
  auto twoLeaves = [](int64_t right) {
    IdxNode a{2, {{"AAA", 1}, {"AAA", 2}}, -1, right};
    IdxNode b{2, {{"BBB", 3}, {"BBB", 4}}, 512, -1};
    IdxNode root{1, {{"AAA", 512}, {"BBB", 1024}}, -1, -1};
    return idxImage(3, 1536, {a, b, root});
  };
  const struct {
    const char* name;
    int64_t right;  // leaf 1's right neighbour
    bool damaged;
    std::vector<Pair> pairs;
  } cases[] = {
      {"byte offset of the next leaf", 1024, false, {{1, 2}, {3, 4}}},
      {"a page number instead", 2, true, {{1, 2}}},
      {"the offset of an interior node", 1536, true, {{1, 2}}},
      {"the header", 0x80000000, true, {{1, 2}}},
      {"past the end of the file", 51200, true, {{1, 2}}},
  };
  for (const auto& c : cases) {
    Harness h;
    useIdx(h, twoLeaves(c.right));
    EXPECT_EQ(allPairs(h), c.pairs) << c.name;
    EXPECT_EQ(indexDamaged(h.t.index), c.damaged) << c.name;
    // The next command starts afresh.
    EXPECT_EQ(Cursor(h.t.index).firstEntry().status, CursorStatus::Ok) << c.name;
    EXPECT_FALSE(indexDamaged(h.t.index)) << c.name;
  }
}

}  // namespace
}  // namespace twinx::test
