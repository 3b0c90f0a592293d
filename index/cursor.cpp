// The index cursors. The FoxBase cursor reads .IDX files as follows; the
// TWI layout is in index/twi.hpp.
//
// .IDX header, the first page (bytes 0..511):
//   offset  size  meaning
//        0     4  byte offset of the root node, little-endian
//       12     1  key length K (the low byte of a 16-bit field)
//       14     1  options; bit value 0x20 marks a compact index, whose
//                 nodes hold compressed keys (INDEXTYPE refuses it)
//       16   488  key expression, ending at a zero byte (INDEXTYPE: a
//                 first byte of 40..121 marks the FoxBase kind)
//
// .IDX node: one page of 512 bytes at a byte offset that is a multiple of
// 512 (page p at (p - 1) * 512); the header's page is no node.
//   offset  size  meaning
//        0     1  attributes: bit value 2 set for a leaf
//        2     1  key count (the low byte of a 16-bit field), held to the
//                 (512 - 12) / (K + 4) entries that fit
//        4     4  left neighbour's byte offset, little-endian; 0 or -1:
//                 none (a value that is no page's offset is damage)
//        8     4  right neighbour's byte offset, likewise
//       12     .  the entries, K + 4 bytes each: K key bytes, then a
//                 big-endian 32-bit number, the record number in a leaf
//                 and the child node's byte offset in an interior node
// The leftmost leaf is reached from the root by the first entry of each
// interior node; the leaves are then walked by their neighbour offsets.
#include "index/cursor.hpp"

#include <algorithm>
#include <cstring>

#include "index/twi.hpp"

namespace twinx {

namespace {

constexpr int64_t kPage = kIndexPage;
using IdxNode = std::array<uint8_t, kIndexPage>;
constexpr int kIdxRootOffset = 0;       // in the header
constexpr int kIdxKeyLengthOffset = 12;  // in the header
constexpr int kIdxAttributes = 0;
constexpr uint8_t kIdxLeaf = 2;
constexpr int kIdxCount = 2;
constexpr int kIdxLeft = 4;
constexpr int kIdxRight = 8;
constexpr int kIdxEntries = 12;
constexpr int kIdxRecordSize = 4;  // after the key of each entry
constexpr size_t kCacheBytes = 64 * 1024;
// A skip goes at most this many entries either way.
constexpr int64_t kMaxSkip = int64_t{1} << 40;

// ---- TWI cursor ----

int twiEntrySize(const IndexState& ix) { return ix.KeyLenField - 4; }

// Entry k in the cursor's read-ahead cache, read into it when it is not
// there: its key bytes, the record number behind them; null when it
// cannot be read. Valid until the next read of an entry.
const uint8_t* twiEntry(IndexState& ix, int64_t k) {
  TwiCursorState& s = ix.twi;
  const int e = twiEntrySize(ix);
  if (e <= 4 || k < 1 || k > ix.EntryCount) return nullptr;
  if (k < s.cacheFirst || k >= s.cacheFirst + s.cacheCount) {
    int64_t want = std::max<int64_t>(1, static_cast<int64_t>(kCacheBytes) / e);
    want = std::min(want, ix.EntryCount - k + 1);
    s.cache.resize(static_cast<size_t>(want * e));
    int64_t got = ix.IndexFile.readAt(twi::entryOffset(k, e), s.cache.data(), want * e);
    s.cacheFirst = k;
    s.cacheCount = got > 0 ? got / e : 0;
    if (s.cacheCount == 0) return nullptr;
  }
  return s.cache.data() + (k - s.cacheFirst) * e;
}

// Reads entry k into key and rec through the cursor's read-ahead cache.
bool readTwiEntry(IndexState& ix, int64_t k, std::string& key, int64_t& rec) {
  const uint8_t* p = twiEntry(ix, k);
  if (p == nullptr) return false;
  const int e = twiEntrySize(ix);
  key.assign(reinterpret_cast<const char*>(p), static_cast<size_t>(e - 4));
  rec = twi::getInt32(p + e - 4);
  return true;
}

void cursorInit(IndexState& ix) {
  TwiCursorState& s = ix.twi;
  s.keyA = ix.FirstKey;
  s.recA = ix.FirstRecNo;
  s.keyB.assign(static_cast<size_t>(std::max(0, ix.KeyLenField - 8)), ' ');
  s.keyBIsA = false;
  s.recB = 0;
  s.current = 1;
  s.bIndex = 1;
  s.cacheFirst = 0;
  s.cacheCount = 0;
  const int e = twiEntrySize(ix);
  ix.EntryCount = e > 4 ? twi::entryCount(ix.IndexFile.size(), e) : 0;
  s.setUp = true;
}

// Make entry c the current entry A and restart the partner right behind it,
// exactly where NEXTPAIR would stand had it arrived at c itself.
bool moveTo(IndexState& ix, int64_t c) {
  TwiCursorState& s = ix.twi;
  if (s.keyBIsA) s.keyB = s.keyA;  // B's key, kept before A's changes
  s.keyBIsA = false;
  if (!readTwiEntry(ix, c, s.keyA, s.recA)) return false;
  s.current = c;
  s.bIndex = c;
  return true;
}

CursorStep twiNextPair(IndexState& ix, Progress& progress) {
  TwiCursorState& s = ix.twi;
  CursorStep step;
  const int e = twiEntrySize(ix);
  const size_t keyLength = static_cast<size_t>(std::max(0, e - 4));
  for (;;) {
    progress.advance(s.recA, 0);
    if (progress.stopRequested()) {
      step.status = CursorStatus::Escaped;
      step.top = s.recA;
      return step;
    }
    ++s.bIndex;
    // B's key is compared where the cache holds it; it is copied only when
    // it is A's key (a pair) or is kept as B's, not when it becomes A's.
    const uint8_t* b = s.bIndex <= ix.EntryCount ? twiEntry(ix, s.bIndex) : nullptr;
    const char* bKey = nullptr;  // B's key, read now and not yet copied
    if (b != nullptr) {
      s.recB = twi::getInt32(b + e - 4);
      bKey = reinterpret_cast<const char*>(b);
      if (s.keyA.size() == keyLength && std::memcmp(bKey, s.keyA.data(), keyLength) == 0) {
        s.keyB.assign(bKey, keyLength);
        s.keyBIsA = false;
        bKey = nullptr;
        step.top = s.recA;
        step.bottom = s.recB;
        if (s.recA != s.recB) {
          step.key = s.keyB;
          return step;
        }
      }
    }
    ++s.current;
    // Unless B becomes A, B's key gets a copy of its own before the cache
    // or A's key changes.
    if (s.current > ix.EntryCount || s.bIndex != s.current) {
      if (bKey != nullptr) s.keyB.assign(bKey, keyLength);
      else if (s.keyBIsA) s.keyB = s.keyA;
      s.keyBIsA = false;
    }
    if (s.current > ix.EntryCount) {
      step.status = CursorStatus::End;
      --s.current;
      step.top = s.recA;
      step.key = s.keyB;
      return step;
    }
    if (s.bIndex == s.current) {
      if (bKey != nullptr) {
        s.keyA.assign(bKey, keyLength);
        s.keyBIsA = true;
      } else if (!s.keyBIsA) {
        s.keyA = s.keyB;
      }
      s.recA = s.recB;
    } else {
      s.bIndex = s.current;
      if (!readTwiEntry(ix, s.current, s.keyA, s.recA)) {
        step.status = CursorStatus::End;
        return step;
      }
    }
  }
}

// ---- FoxBase cursor ----

uint32_t bigEndian32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

int idxEntrySize(const IdxCursorState& s) { return s.keyLength + kIdxRecordSize; }

// Reads the node at byte `offset`; false when it is not whole in the file.
bool readNode(IndexState& ix, int64_t offset, IdxNode& node) {
  if (offset < 0) return false;
  return ix.IndexFile.readAt(offset, node.data(), kPage) == kPage;
}

bool isLeafNode(const IdxNode& node) { return (node[kIdxAttributes] & kIdxLeaf) != 0; }

// The page of a neighbour pointer; 0 for none (-1 or 0), -1 for a value
// that is no node's byte offset (some writers store page numbers there).
int64_t neighbourPage(const uint8_t* p) {
  int32_t off = twi::getInt32(p);
  if (off == -1 || off == 0) return 0;
  const int64_t offset = static_cast<uint32_t>(off);
  return offset % kPage == 0 ? offset / kPage + 1 : -1;
}

// Loads page p as a leaf; false on a short read.
bool loadLeaf(IndexState& ix, IdxLeaf& leaf, int64_t page) {
  IdxCursorState& s = ix.idx;
  if (page < 1 || !readNode(ix, (page - 1) * kPage, leaf.node)) return false;
  leaf.loaded = true;
  leaf.page = page;
  // The count byte, held to the entries the node can hold.
  leaf.count = std::min<int>(leaf.node[kIdxCount], (kPage - kIdxEntries) / idxEntrySize(s));
  leaf.rightPage = neighbourPage(leaf.node.data() + kIdxRight);
  leaf.lastLeaf = leaf.rightPage == 0;
  if (leaf.lastLeaf) leaf.rightPage = page;
  leaf.leftPage = neighbourPage(leaf.node.data() + kIdxLeft);
  leaf.firstLeaf = leaf.leftPage == 0;
  if (leaf.firstLeaf) leaf.leftPage = page;
  return true;
}

const uint8_t* keyAt(const IdxCursorState& s, const IdxLeaf& leaf, int k) {
  return leaf.node.data() + kIdxEntries + static_cast<ptrdiff_t>(k - 1) * idxEntrySize(s);
}
int64_t recordAt(const IdxCursorState& s, const IdxLeaf& leaf, int k) {
  return bigEndian32(keyAt(s, leaf, k) + s.keyLength);
}

// Loads the neighbour of `leaf` on one side into `into`. A chain longer
// than the file has pages (a loop) ends the chain; a pointer that leads to
// no leaf node of the file (no node offset, a node not whole in the file,
// or one that is no leaf) marks the index damaged.
enum class Step { Moved, Ended, Damaged };
Step loadNeighbour(IndexState& ix, const IdxLeaf& from, IdxLeaf& into, bool right, int64_t& steps) {
  IdxCursorState& s = ix.idx;
  int64_t page = right ? from.rightPage : from.leftPage;
  if (std::abs(steps) >= s.pages) return Step::Ended;
  IdxLeaf next;
  if (!loadLeaf(ix, next, page) || !isLeafNode(next.node)) {
    s.damaged = true;
    return Step::Damaged;
  }
  steps += right ? 1 : -1;
  into = next;
  return Step::Moved;
}

void forgetLeaves(IdxCursorState& s) {
  s.a = IdxLeaf{};
  s.b = IdxLeaf{};
  s.i = 1;
  s.j = 2;
  s.bMirrorsA = false;
  s.aSteps = 0;
  s.bSteps = 0;
}

void mirrorAIntoB(IdxCursorState& s) {
  if (!s.bMirrorsA) {
    s.b = s.a;
    s.bMirrorsA = true;
    s.bSteps = 0;
  }
  s.j = s.i + 1;
}

// Sets up leaf A from the leftmost leaf and B as its mirror.
bool setUpLeaves(IndexState& ix) {
  IdxCursorState& s = ix.idx;
  const FirstLeaf first = FIRSTLEAF(ix);
  if (!first.found() || !loadLeaf(ix, s.a, first.offset / kPage + 1)) {
    forgetLeaves(s);
    return false;
  }
  s.a.firstLeaf = true;
  s.i = 1;
  s.aSteps = 0;
  s.bMirrorsA = false;
  mirrorAIntoB(s);
  return true;
}

// A leaf is held, set up from the leftmost leaf when none was.
bool leavesHeld(IndexState& ix) { return ix.idx.a.loaded || setUpLeaves(ix); }

// Moves A on to its right neighbour's first entry (skipping empty leaves).
Step advanceA(IndexState& ix) {
  IdxCursorState& s = ix.idx;
  do {
    if (s.a.lastLeaf) return Step::Ended;
    Step st = loadNeighbour(ix, s.a, s.a, true, s.aSteps);
    if (st != Step::Moved) return st;
    s.bMirrorsA = false;
    s.i = 1;
  } while (s.a.count == 0);
  return Step::Moved;
}

CursorStep idxNextPair(IndexState& ix, Progress& progress) {
  IdxCursorState& s = ix.idx;
  CursorStep step;
  for (;;) {
    if (progress.stopRequested()) {
      if (s.i <= s.a.count) step.top = recordAt(s, s.a, s.i);
      step.status = CursorStatus::Escaped;
      return step;
    }
    if (s.i > s.a.count && advanceA(ix) != Step::Moved) {
      step.status = CursorStatus::End;
      return step;
    }
    bool partner = true;
    while (s.j > s.b.count) {
      if (s.b.lastLeaf) {
        partner = false;
        break;
      }
      Step st = loadNeighbour(ix, s.b, s.b, true, s.bSteps);
      if (st == Step::Damaged) {
        step.status = CursorStatus::End;
        return step;
      }
      if (st == Step::Ended) {
        partner = false;
        break;
      }
      s.bMirrorsA = false;
      s.j = 1;
    }
    progress.advance(recordAt(s, s.a, s.i), 0);
    if (partner && std::memcmp(keyAt(s, s.a, s.i), keyAt(s, s.b, s.j),
                               static_cast<size_t>(s.keyLength)) == 0) {
      const int64_t top = recordAt(s, s.a, s.i);
      const int64_t bottom = recordAt(s, s.b, s.j);
      step.top = top;
      step.bottom = bottom;
      ++s.j;
      step.key.emplace(reinterpret_cast<const char*>(keyAt(s, s.a, s.i)),
                       static_cast<size_t>(s.keyLength));
      if (top != bottom) return step;
    }
    ++s.i;
    if (s.i > s.a.count) {
      Step st = advanceA(ix);
      if (st != Step::Moved) {
        step.status = CursorStatus::End;
        --s.i;
        if (s.i >= 1 && s.i <= s.a.count) step.top = recordAt(s, s.a, s.i);
        return step;
      }
    }
    s.j = s.i + 1;
    if (!s.bMirrorsA) {
      s.b = s.a;
      s.bMirrorsA = true;
      s.bSteps = 0;
    }
  }
}

CursorStep idxNextEntry(IndexState& ix) {
  IdxCursorState& s = ix.idx;
  ++s.i;
  if (s.i > s.a.count) {
    IdxLeaf keep = s.a;
    int64_t keepSteps = s.aSteps;
    if (advanceA(ix) != Step::Moved) {
      s.a = keep;
      s.aSteps = keepSteps;
      --s.i;
      return {CursorStatus::End};
    }
  }
  CursorStep step;
  step.top = recordAt(s, s.a, s.i);
  mirrorAIntoB(s);
  return step;
}

CursorStep idxPrevEntry(IndexState& ix) {
  IdxCursorState& s = ix.idx;
  --s.i;
  if (s.i < 1) {
    IdxLeaf keep = s.a;
    int64_t keepSteps = s.aSteps;
    bool moved = false;
    while (!s.a.firstLeaf && loadNeighbour(ix, s.a, s.a, false, s.aSteps) == Step::Moved) {
      s.bMirrorsA = false;
      if (s.a.count > 0) {
        moved = true;
        break;
      }
    }
    if (!moved) {
      s.a = keep;
      s.aSteps = keepSteps;
      s.i = 1;
      return {CursorStatus::End};
    }
    s.i = s.a.count;
  }
  CursorStep step;
  step.top = recordAt(s, s.a, s.i);
  mirrorAIntoB(s);
  return step;
}

// The TWI cursor moved to entry c: its record, or End when it cannot be read.
CursorStep twiMoved(IndexState& ix, int64_t c) {
  if (!moveTo(ix, c)) return {CursorStatus::End};
  CursorStep step;
  step.top = ix.twi.recA;
  return step;
}

}  // namespace

void INDEXCURSOR::setUp() {
  if (!ix_.twi.setUp) cursorInit(ix_);
}

void INDEXCURSOR::init() { cursorInit(ix_); }

CursorStep INDEXCURSOR::nextPair() {
  setUp();
  return twiNextPair(ix_, progress_);
}

CursorStep INDEXCURSOR::nextEntry() {
  setUp();
  const TwiCursorState& s = ix_.twi;
  if (s.current >= ix_.EntryCount) return {CursorStatus::End};
  return twiMoved(ix_, s.current + 1);
}

CursorStep INDEXCURSOR::firstEntry() {
  setUp();
  return twiMoved(ix_, 1);
}

CursorStep INDEXCURSOR::prevEntry() {
  setUp();
  const TwiCursorState& s = ix_.twi;
  if (s.current <= 1) return {CursorStatus::End};
  return twiMoved(ix_, s.current - 1);
}

CursorStep INDEXCURSOR::skip(int64_t n) {
  setUp();
  n = std::clamp<int64_t>(n, -kMaxSkip, kMaxSkip);
  const int64_t c =
      std::clamp<int64_t>(ix_.twi.current + n, 1, std::max<int64_t>(1, ix_.EntryCount));
  return twiMoved(ix_, c);
}

bool indexDamaged(const IndexState& ix) { return ix.foxBase() && ix.idx.damaged; }

FirstLeaf FIRSTLEAF(IndexState& ix) {
  IdxCursorState& s = ix.idx;
  IdxNode node{};
  FirstLeaf leaf;
  if (!readNode(ix, 0, node)) return leaf;
  s.keyLength = node[kIdxKeyLengthOffset];
  s.pages = ix.IndexFile.size() / kPage;
  int64_t offset = static_cast<uint32_t>(twi::getInt32(node.data() + kIdxRootOffset));
  // Each step goes one level down; more steps than pages is a loop.
  for (int64_t steps = 0; steps < s.pages; ++steps) {
    if (offset < kPage || !readNode(ix, offset, node)) return leaf;
    int count = std::min<int>(node[kIdxCount], (kPage - kIdxEntries) / idxEntrySize(s));
    if (isLeafNode(node)) {
      if (count > 0) leaf.firstRecord = bigEndian32(node.data() + kIdxEntries + s.keyLength);
      leaf.offset = offset;
      return leaf;
    }
    if (count == 0) return leaf;
    offset = bigEndian32(node.data() + kIdxEntries + s.keyLength);
  }
  return leaf;
}

void IDXCURSOR::reset() {
  ix_.idx.damaged = false;
  forgetLeaves(ix_.idx);
}

CursorStep IDXCURSOR::nextPair() {
  ix_.idx.damaged = false;
  if (!leavesHeld(ix_)) return {CursorStatus::End};
  return idxNextPair(ix_, progress_);
}

CursorStep IDXCURSOR::nextEntry() {
  ix_.idx.damaged = false;
  if (!leavesHeld(ix_)) return {CursorStatus::End};
  return idxNextEntry(ix_);
}

CursorStep IDXCURSOR::firstEntry() {
  IdxCursorState& s = ix_.idx;
  s.damaged = false;
  forgetLeaves(s);
  if (!leavesHeld(ix_)) return {CursorStatus::End};
  if (s.a.count == 0 && advanceA(ix_) != Step::Moved) return {CursorStatus::End};
  CursorStep step;
  step.top = recordAt(s, s.a, s.i);
  mirrorAIntoB(s);
  return step;
}

CursorStep IDXCURSOR::prevEntry() {
  ix_.idx.damaged = false;
  if (!leavesHeld(ix_)) return {CursorStatus::End};
  return idxPrevEntry(ix_);
}

CursorStep IDXCURSOR::newTop() {
  IdxCursorState& s = ix_.idx;
  s.damaged = false;
  if (!leavesHeld(ix_)) return {CursorStatus::End};
  if (!s.bMirrorsA) mirrorAIntoB(s);
  return {};
}

namespace {

bool twiRun(IndexState& ix, CursorRun& run) {
  TwiCursorState& s = ix.twi;
  if (!s.setUp || s.bIndex <= s.current) return false;
  run.partner = static_cast<size_t>(s.bIndex - s.current);
  const int e = twiEntrySize(ix);
  const size_t keyLength = static_cast<size_t>(std::max(0, e - 4));
  if (s.current > ix.EntryCount) return false;
  run.records.push_back(s.recA);
  for (int64_t k = s.current + 1; k <= ix.EntryCount; ++k) {
    // The key compared where the read-ahead holds it.
    const uint8_t* p = twiEntry(ix, k);
    if (p == nullptr || s.keyA.size() != keyLength || std::memcmp(p, s.keyA.data(), keyLength) != 0) break;
    run.records.push_back(twi::getInt32(p + e - 4));
  }
  return run.partner < run.records.size();
}

bool idxRun(IndexState& ix, CursorRun& run) {
  IdxCursorState& s = ix.idx;
  if (!s.a.loaded || !s.b.loaded || s.i < 1 || s.i > s.a.count || s.j < 2) return false;
  const size_t keyLength = static_cast<size_t>(s.keyLength);
  IdxLeaf leaf = s.a;
  const std::string key(reinterpret_cast<const char*>(keyAt(s, leaf, s.i)), keyLength);
  bool partnerSeen = false;
  int64_t steps = 0;
  for (int k = s.i;; ++k) {
    while (k > leaf.count) {
      if (leaf.lastLeaf) return partnerSeen;
      // A broken link is the cursor's to find, pair by pair.
      const bool damaged = s.damaged;
      const Step step = loadNeighbour(ix, leaf, leaf, true, steps);
      s.damaged = damaged;
      if (step != Step::Moved) return false;
      k = 1;
    }
    if (std::memcmp(keyAt(s, leaf, k), key.data(), keyLength) != 0) return partnerSeen;
    if (leaf.page == s.b.page && k == s.j - 1) {
      run.partner = run.records.size();
      partnerSeen = run.partner > 0;
    }
    run.records.push_back(recordAt(s, leaf, k));
  }
}

}  // namespace

void TWIRUNSAHEAD(IndexState& ix, int64_t from, size_t mostRecords, int64_t mostEntries, size_t longestRun,
                  RunsAhead& ahead) {
  ahead.records.clear();
  ahead.entry.clear();
  ahead.start.assign(1, 0);
  const int e = twiEntrySize(ix);
  if (ix.foxBase() || !ix.twi.setUp || e <= 4 || from < 1) return;
  const size_t keyLength = static_cast<size_t>(e - 4);
  std::string key;
  int64_t runFirst = from;  // the first entry of the run being read
  std::vector<int64_t> run;
  // The run read so far is whole: it is kept when it has a pair.
  auto endRun = [&] {
    if (run.size() >= 2) {
      ahead.entry.push_back(runFirst);
      ahead.records.insert(ahead.records.end(), run.begin(), run.end());
      ahead.start.push_back(ahead.records.size());
    }
    run.clear();
  };
  for (int64_t k = from; k <= ix.EntryCount; ++k) {
    const uint8_t* p = twiEntry(ix, k);
    if (p == nullptr) return;  // the run in hand is not known to be whole
    if (run.empty() || std::memcmp(p, key.data(), keyLength) != 0) {
      endRun();
      if (ahead.records.size() >= mostRecords || k - from >= mostEntries) return;
      key.assign(reinterpret_cast<const char*>(p), keyLength);
      runFirst = k;
    }
    if (run.size() >= longestRun) {
      run.clear();
      return;
    }
    run.push_back(twi::getInt32(p + e - 4));
  }
  endRun();
}

bool CURSORRUN(IndexState& ix, CursorRun& run) {
  run.records.clear();
  run.partner = 0;
  return ix.foxBase() ? idxRun(ix, run) : twiRun(ix, run);
}

CursorStep Cursor::nextPair() {
  return ix_.foxBase() ? IDXCURSOR(ix_, progress_).nextPair()
                      : INDEXCURSOR(ix_, progress_).nextPair();
}
CursorStep Cursor::nextEntry() {
  return ix_.foxBase() ? IDXCURSOR(ix_, progress_).nextEntry()
                      : INDEXCURSOR(ix_, progress_).nextEntry();
}
CursorStep Cursor::firstEntry() {
  return ix_.foxBase() ? IDXCURSOR(ix_, progress_).firstEntry()
                      : INDEXCURSOR(ix_, progress_).firstEntry();
}
CursorStep Cursor::prevEntry() {
  return ix_.foxBase() ? IDXCURSOR(ix_, progress_).prevEntry()
                      : INDEXCURSOR(ix_, progress_).prevEntry();
}

}  // namespace twinx
