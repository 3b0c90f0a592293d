#include "index/cursor.hpp"

#include <gtest/gtest.h>

#include "index/open.hpp"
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
  ix.IndexKind = "Dbase III";
  ix.twi = TwiCursorState{};
  int64_t top = 0, bottom = 0;
  std::string key;
  int status = 0;
  cursorCommand(h.t, cursor::Init, top, bottom, key, status);
}

void useIdx(Harness& h, const std::string& image) {
  writeBytes("T.IDX", image);
  ASSERT_TRUE(h.t.index.IndexFile.open("T.IDX", platform::File::Mode::Read));
  h.t.index.IndexKind = "FoxBase";
  CURSORRESET(h.t);
}

// Every pair NEXTPAIR yields until the end.
std::vector<Pair> allPairs(Harness& h, int limit = 100000) {
  std::vector<Pair> pairs;
  for (int n = 0; n < limit; ++n) {
    int64_t top = 0, bottom = 0;
    std::string key;
    int status = 0;
    cursorCommand(h.t, cursor::NextPair, top, bottom, key, status);
    if (status != cursor::NextPair) {
      EXPECT_EQ(status, cursor::End);
      break;
    }
    pairs.push_back({top, bottom});
  }
  return pairs;
}

struct Step {
  int command;
  std::string key;  // SKIPENTRY's count
  int status;       // expected status
  int64_t top;      // expected top record (when status is the command)
};

void runSteps(Harness& h, const std::vector<Step>& steps) {
  for (size_t k = 0; k < steps.size(); ++k) {
    int64_t top = -1, bottom = 0;
    std::string key = steps[k].key;
    int status = 0;
    cursorCommand(h.t, steps[k].command, top, bottom, key, status);
    EXPECT_EQ(status, steps[k].status) << "step " << k;
    if (status == steps[k].command) {
      EXPECT_EQ(top, steps[k].top) << "step " << k;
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
  using namespace cursor;
  runSteps(h, {
                  {PrevEntry, "", End, 0},        // at entry 1
                  {NextEntry, "", NextEntry, 20},
                  {SkipEntry, " 1", SkipEntry, 30},
                  {SkipEntry, "99", SkipEntry, 40},  // held to the last entry
                  {NextEntry, "", End, 0},
                  {PrevEntry, "", PrevEntry, 30},
                  {SkipEntry, "-7", SkipEntry, 10},  // held to entry 1
                  {FirstEntry, "", FirstEntry, 10},
                  {42, "2", 42, 30},  // an unknown command skips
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
      {"skip to the second of the run", {{cursor::SkipEntry, "4", cursor::SkipEntry, 5}}, {{5, 6}}},
      {"next entry", {{cursor::NextEntry, "", cursor::NextEntry, 2}}, {{4, 5}, {4, 6}, {5, 6}}},
      {"skip back", {{cursor::SkipEntry, "3", cursor::SkipEntry, 4},
                     {cursor::PrevEntry, "", cursor::PrevEntry, 3}}, {{4, 5}, {4, 6}, {5, 6}}},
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
  int64_t top = 0, bottom = 0;
  std::string key;
  int status = 0;
  cursorCommand(h.t, cursor::NextPair, top, bottom, key, status);
  EXPECT_EQ(Pair(top, bottom), Pair(7, 8));
  cursorCommand(h.t, cursor::NextPair, top, bottom, key, status);
  EXPECT_EQ(Pair(top, bottom), Pair(7, 9));
  key = " 1";
  cursorCommand(h.t, cursor::SkipEntry, top, bottom, key, status);
  EXPECT_EQ(top, 8);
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
    int64_t top = 0, bottom = 0;
    std::string key;
    int status = 0;
    h.keys("!x");  // taken and ignored
    cursorCommand(h.t, cursor::NextPair, top, bottom, key, status);
    EXPECT_EQ(Pair(top, bottom), Pair(1, 2));
    h.keys("!Esc");
    cursorCommand(h.t, cursor::NextPair, top, bottom, key, status);
    EXPECT_EQ(status, cursor::Escaped) << fox;
    EXPECT_EQ(top, 1);
    EXPECT_EQ(allPairs(h), (std::vector<Pair>{{1, 3}, {2, 3}})) << fox;
  }
}

TEST(IdxCursor, MovesOverLeavesAndTheirLimits) {
  Harness h;
  useIdx(h, idxLeaves(3, {{{"AAA", 1}, {"BBB", 2}}, {{"CCC", 3}}, {{"DDD", 4}, {"EEE", 5}}}));
  using namespace cursor;
  runSteps(h, {
                  {FirstEntry, "", FirstEntry, 1},
                  {PrevEntry, "", End, 0},
                  {NextEntry, "", NextEntry, 2},
                  {NextEntry, "", NextEntry, 3},
                  {NextEntry, "", NextEntry, 4},
                  {NextEntry, "", NextEntry, 5},
                  {NextEntry, "", End, 0},
                  {PrevEntry, "", PrevEntry, 4},
                  {PrevEntry, "", PrevEntry, 3},
                  {PrevEntry, "", PrevEntry, 2},
                  {NewTop, "", NewTop, -1},
                  {FirstEntry, "", FirstEntry, 1},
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
    int64_t top = 0, bottom = 0;
    std::string key;
    int status = 0;
    cursorCommand(h.t, cursor::FirstEntry, top, bottom, key, status);
    while (status != cursor::End && order.size() < 1000) {
      order.push_back(top);
      cursorCommand(h.t, cursor::NextEntry, top, bottom, key, status);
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
    int64_t first = 0;
    EXPECT_EQ(FIRSTLEAF(h.t, first) >= 0, c.firstLeafFound) << c.name;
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
    EXPECT_EQ(indexDamaged(h.t), c.damaged) << c.name;
    // The next command starts afresh.
    int64_t top = 0, bottom = 0;
    std::string key;
    int status = 0;
    cursorCommand(h.t, cursor::FirstEntry, top, bottom, key, status);
    EXPECT_EQ(status, cursor::FirstEntry) << c.name;
    EXPECT_FALSE(indexDamaged(h.t)) << c.name;
  }
}

}  // namespace
}  // namespace twinx::test
