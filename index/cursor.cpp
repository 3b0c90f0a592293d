#include "index/cursor.hpp"

#include <algorithm>
#include <cstring>

#include "index/twi.hpp"
#include "shell/twinx.hpp"
#include "table/screens/records.hpp"
#include "tui/keyboard.hpp"
#include "tui/screen.hpp"

namespace twinx {

namespace {

constexpr int64_t kPage = 512;
constexpr size_t kCacheBytes = 64 * 1024;

// ---- TWI cursor ----

int twiEntrySize(const Twinx& t) { return t.index.KeyLenField - 4; }

// Reads entry k into key and rec through the cursor's read-ahead cache.
bool readTwiEntry(Twinx& t, int64_t k, std::string& key, int64_t& rec) {
  TwiCursorState& s = t.index.twi;
  const int e = twiEntrySize(t);
  if (e <= 4 || k < 1 || k > t.index.EntryCount) return false;
  if (k < s.cacheFirst || k >= s.cacheFirst + s.cacheCount) {
    int64_t want = std::max<int64_t>(1, static_cast<int64_t>(kCacheBytes) / e);
    want = std::min(want, t.index.EntryCount - k + 1);
    s.cache.resize(static_cast<size_t>(want * e));
    int64_t got = t.index.IndexFile.readAt(twi::entryOffset(k, e), s.cache.data(), want * e);
    s.cacheFirst = k;
    s.cacheCount = got > 0 ? got / e : 0;
    if (s.cacheCount == 0) return false;
  }
  const uint8_t* p = s.cache.data() + (k - s.cacheFirst) * e;
  key.assign(reinterpret_cast<const char*>(p), static_cast<size_t>(e - 4));
  rec = twi::getInt32(p + e - 4);
  return true;
}

void cursorInit(Twinx& t) {
  TwiCursorState& s = t.index.twi;
  s.keyA = t.index.FirstKey;
  s.recA = t.index.FirstRecNo;
  s.keyB.assign(static_cast<size_t>(std::max(0, t.index.KeyLenField - 8)), ' ');
  s.recB = 0;
  s.current = 1;
  s.bIndex = 1;
  s.cacheFirst = 0;
  s.cacheCount = 0;
  const int e = twiEntrySize(t);
  t.index.EntryCount = e > 4 ? twi::entryCount(t.index.IndexFile.size(), e) : 0;
  s.setUp = true;
}

// Make entry c the current entry A and restart the partner right behind it,
// exactly where NEXTPAIR would stand had it arrived at c itself.
bool moveTo(Twinx& t, int64_t c) {
  TwiCursorState& s = t.index.twi;
  if (!readTwiEntry(t, c, s.keyA, s.recA)) return false;
  s.current = c;
  s.bIndex = c;
  return true;
}

void twiNextPair(Twinx& t, int64_t& top, int64_t& bottom, std::string& key, int& status) {
  TwiCursorState& s = t.index.twi;
  for (;;) {
    showRecordCounter(t.ui, t.table, s.recA);
    if (escWaiting(t.ui)) {
      status = cursor::Escaped;
      top = s.recA;
      return;
    }
    ++s.bIndex;
    if (s.bIndex <= t.index.EntryCount && readTwiEntry(t, s.bIndex, s.keyB, s.recB) &&
        s.keyB == s.keyA) {
      top = s.recA;
      bottom = s.recB;
      if (top != bottom) {
        key = s.keyB;
        return;
      }
    }
    ++s.current;
    if (s.current > t.index.EntryCount) {
      status = cursor::End;
      --s.current;
      top = s.recA;
      key = s.keyB;
      return;
    }
    if (s.bIndex == s.current) {
      s.keyA = s.keyB;
      s.recA = s.recB;
    } else {
      s.bIndex = s.current;
      if (!readTwiEntry(t, s.current, s.keyA, s.recA)) {
        status = cursor::End;
        return;
      }
    }
  }
}

// ---- FoxBase cursor ----

uint32_t bigEndian32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

int idxEntrySize(const IdxCursorState& s) { return s.keyLength + 4; }

// Reads the node at byte `offset`; false when it is not whole in the file.
bool readNode(Twinx& t, int64_t offset, std::array<uint8_t, 512>& node) {
  if (offset < 0) return false;
  return t.index.IndexFile.readAt(offset, node.data(), kPage) == kPage;
}

bool isLeafNode(const std::array<uint8_t, 512>& node) { return (node[0] & 2) != 0; }

// The page of a neighbour pointer; 0 for none (-1 or 0), -1 for a value
// that is no node's byte offset (some writers store page numbers there).
int64_t neighbourPage(const uint8_t* p) {
  int32_t off = twi::getInt32(p);
  if (off == -1 || off == 0) return 0;
  const int64_t offset = static_cast<uint32_t>(off);
  return offset % kPage == 0 ? offset / kPage + 1 : -1;
}

// Loads page p as a leaf; false on a short read.
bool loadLeaf(Twinx& t, IdxLeaf& leaf, int64_t page) {
  IdxCursorState& s = t.index.idx;
  if (page < 1 || !readNode(t, (page - 1) * kPage, leaf.node)) return false;
  leaf.loaded = true;
  leaf.page = page;
  // The count byte, held to the entries the node can hold.
  leaf.count = std::min<int>(leaf.node[2], (kPage - 12) / idxEntrySize(s));
  leaf.rightPage = neighbourPage(leaf.node.data() + 8);
  leaf.lastLeaf = leaf.rightPage == 0;
  if (leaf.lastLeaf) leaf.rightPage = page;
  leaf.leftPage = neighbourPage(leaf.node.data() + 4);
  leaf.firstLeaf = leaf.leftPage == 0;
  if (leaf.firstLeaf) leaf.leftPage = page;
  return true;
}

const uint8_t* keyAt(const IdxCursorState& s, const IdxLeaf& leaf, int k) {
  return leaf.node.data() + 12 + static_cast<ptrdiff_t>(k - 1) * idxEntrySize(s);
}
int64_t recordAt(const IdxCursorState& s, const IdxLeaf& leaf, int k) {
  return bigEndian32(keyAt(s, leaf, k) + s.keyLength);
}

// Loads the neighbour of `leaf` on one side into `into`. A chain longer
// than the file has pages (a loop) ends the chain; a pointer that leads to
// no leaf node of the file (no node offset, a node not whole in the file,
// or one that is no leaf) marks the index damaged.
enum class Step { Moved, Ended, Damaged };
Step loadNeighbour(Twinx& t, const IdxLeaf& from, IdxLeaf& into, bool right, int64_t& steps) {
  IdxCursorState& s = t.index.idx;
  int64_t page = right ? from.rightPage : from.leftPage;
  if (std::abs(steps) >= s.pages) return Step::Ended;
  IdxLeaf next;
  if (!loadLeaf(t, next, page) || !isLeafNode(next.node)) {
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
bool setUpLeaves(Twinx& t) {
  IdxCursorState& s = t.index.idx;
  int64_t first = 0;
  int64_t offset = FIRSTLEAF(t, first);
  if (offset < 0 || !loadLeaf(t, s.a, offset / kPage + 1)) {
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

// Moves A on to its right neighbour's first entry (skipping empty leaves).
Step advanceA(Twinx& t) {
  IdxCursorState& s = t.index.idx;
  do {
    if (s.a.lastLeaf) return Step::Ended;
    Step st = loadNeighbour(t, s.a, s.a, true, s.aSteps);
    if (st != Step::Moved) return st;
    s.bMirrorsA = false;
    s.i = 1;
  } while (s.a.count == 0);
  return Step::Moved;
}

void idxNextPair(Twinx& t, int64_t& top, int64_t& bottom, std::string& key, int& status) {
  IdxCursorState& s = t.index.idx;
  for (;;) {
    if (escWaiting(t.ui)) {
      if (s.i <= s.a.count) top = recordAt(s, s.a, s.i);
      status = cursor::Escaped;
      return;
    }
    if (s.i > s.a.count && advanceA(t) != Step::Moved) {
      status = cursor::End;
      return;
    }
    bool partner = true;
    while (s.j > s.b.count) {
      if (s.b.lastLeaf) {
        partner = false;
        break;
      }
      Step st = loadNeighbour(t, s.b, s.b, true, s.bSteps);
      if (st == Step::Damaged) {
        status = cursor::End;
        return;
      }
      if (st == Step::Ended) {
        partner = false;
        break;
      }
      s.bMirrorsA = false;
      s.j = 1;
    }
    showRecordCounter(t.ui, t.table, recordAt(s, s.a, s.i));
    if (partner && std::memcmp(keyAt(s, s.a, s.i), keyAt(s, s.b, s.j),
                               static_cast<size_t>(s.keyLength)) == 0) {
      top = recordAt(s, s.a, s.i);
      bottom = recordAt(s, s.b, s.j);
      ++s.j;
      key.assign(reinterpret_cast<const char*>(keyAt(s, s.a, s.i)),
                 static_cast<size_t>(s.keyLength));
      if (top != bottom) return;
    }
    ++s.i;
    if (s.i > s.a.count) {
      Step st = advanceA(t);
      if (st != Step::Moved) {
        status = cursor::End;
        --s.i;
        if (s.i >= 1 && s.i <= s.a.count) top = recordAt(s, s.a, s.i);
        return;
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

void idxNextEntry(Twinx& t, int64_t& top, int& status) {
  IdxCursorState& s = t.index.idx;
  ++s.i;
  if (s.i > s.a.count) {
    IdxLeaf keep = s.a;
    int64_t keepSteps = s.aSteps;
    if (advanceA(t) != Step::Moved) {
      s.a = keep;
      s.aSteps = keepSteps;
      status = cursor::End;
      --s.i;
      return;
    }
  }
  top = recordAt(s, s.a, s.i);
  mirrorAIntoB(s);
}

void idxPrevEntry(Twinx& t, int64_t& top, int& status) {
  IdxCursorState& s = t.index.idx;
  --s.i;
  if (s.i < 1) {
    IdxLeaf keep = s.a;
    int64_t keepSteps = s.aSteps;
    bool moved = false;
    while (!s.a.firstLeaf && loadNeighbour(t, s.a, s.a, false, s.aSteps) == Step::Moved) {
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
      status = cursor::End;
      return;
    }
    s.i = s.a.count;
  }
  top = recordAt(s, s.a, s.i);
  mirrorAIntoB(s);
}

}  // namespace

void INDEXCURSOR(Twinx& t, int64_t& top, int64_t& bottom, std::string& key, int& status) {
  TwiCursorState& s = t.index.twi;
  if (!s.setUp && status != cursor::Init) cursorInit(t);
  switch (status) {
    case cursor::NextPair:
      twiNextPair(t, top, bottom, key, status);
      return;
    case cursor::NextEntry:
      if (s.current >= t.index.EntryCount || !moveTo(t, s.current + 1)) {
        status = cursor::End;
        return;
      }
      top = s.recA;
      return;
    case cursor::FirstEntry:
      if (!moveTo(t, 1)) {
        status = cursor::End;
        return;
      }
      top = s.recA;
      return;
    case cursor::PrevEntry:
      if (s.current <= 1 || !moveTo(t, s.current - 1)) {
        status = cursor::End;
        return;
      }
      top = s.recA;
      return;
    case cursor::Init:
      cursorInit(t);
      return;
    default: {
      // SKIPENTRY: on by n entries, held to the first and the last entry.
      int64_t n = basicInteger(key, -(int64_t{1} << 40), int64_t{1} << 40);
      int64_t c = std::clamp<int64_t>(s.current + n, 1, std::max<int64_t>(1, t.index.EntryCount));
      if (!moveTo(t, c)) {
        status = cursor::End;
        return;
      }
      top = s.recA;
      return;
    }
  }
}

bool indexDamaged(const Twinx& t) { return t.index.IndexKind == "FoxBase" && t.index.idx.damaged; }

int64_t FIRSTLEAF(Twinx& t, int64_t& firstRecord) {
  IdxCursorState& s = t.index.idx;
  std::array<uint8_t, 512> node{};
  firstRecord = 0;
  if (!readNode(t, 0, node)) return -1;
  s.keyLength = node[12];
  s.pages = t.index.IndexFile.size() / kPage;
  int64_t offset = static_cast<uint32_t>(twi::getInt32(node.data()));
  // Each step goes one level down; more steps than pages is a loop.
  for (int64_t steps = 0; steps < s.pages; ++steps) {
    if (offset < kPage || !readNode(t, offset, node)) return -1;
    int count = std::min<int>(node[2], (kPage - 12) / idxEntrySize(s));
    if (isLeafNode(node)) {
      if (count > 0) firstRecord = bigEndian32(node.data() + 12 + s.keyLength);
      return offset;
    }
    if (count == 0) return -1;
    offset = bigEndian32(node.data() + 12 + s.keyLength);
  }
  return -1;
}

void IDXCURSOR(Twinx& t, int64_t& top, int64_t& bottom, std::string& key, int& status) {
  IdxCursorState& s = t.index.idx;
  s.damaged = false;
  if (status == cursor::Reset) {
    forgetLeaves(s);
    return;
  }
  if (status == cursor::FirstEntry) forgetLeaves(s);
  if (!s.a.loaded && !setUpLeaves(t)) {
    status = cursor::End;
    return;
  }
  switch (status) {
    case cursor::NextPair:
      idxNextPair(t, top, bottom, key, status);
      return;
    case cursor::FirstEntry:
      if (s.a.count == 0 && advanceA(t) != Step::Moved) {
        status = cursor::End;
        return;
      }
      top = recordAt(s, s.a, s.i);
      mirrorAIntoB(s);
      return;
    case cursor::PrevEntry:
      idxPrevEntry(t, top, status);
      return;
    case cursor::NewTop:
      if (!s.bMirrorsA) mirrorAIntoB(s);
      return;
    default:
      idxNextEntry(t, top, status);
      return;
  }
}

namespace {

bool twiRun(Twinx& t, CursorRun& run) {
  TwiCursorState& s = t.index.twi;
  if (!s.setUp || s.bIndex <= s.current) return false;
  run.partner = static_cast<size_t>(s.bIndex - s.current);
  std::string key;
  int64_t rec = 0;
  for (int64_t k = s.current; k <= t.index.EntryCount; ++k) {
    if (k == s.current) {
      rec = s.recA;
    } else if (!readTwiEntry(t, k, key, rec) || key != s.keyA) {
      break;
    }
    run.records.push_back(rec);
  }
  return run.partner < run.records.size();
}

bool idxRun(Twinx& t, CursorRun& run) {
  IdxCursorState& s = t.index.idx;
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
      const Step step = loadNeighbour(t, leaf, leaf, true, steps);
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

bool CURSORRUN(Twinx& t, CursorRun& run) {
  run.records.clear();
  run.partner = 0;
  return t.index.IndexKind == "FoxBase" ? idxRun(t, run) : twiRun(t, run);
}

void cursorCommand(Twinx& t, int command, int64_t& top, int64_t& bottom, std::string& key,
                   int& status) {
  status = command;
  if (t.index.IndexKind == "FoxBase") {
    IDXCURSOR(t, top, bottom, key, status);
  } else {
    INDEXCURSOR(t, top, bottom, key, status);
  }
}

}  // namespace twinx
