#pragma once
// The index in use and the state of the two index cursors.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.hpp"

namespace twinx {

// The kind of an index file. A dBASE index is converted into a TWI file
// before it is used, so the index in use is None, Twi or FoxBase.
enum class IndexKind { None, Twi, DBase3, DBase4, FoxBase };

// The kind as the user is shown it ("This index is in ... format.").
constexpr std::string_view indexKindText(IndexKind kind) {
  switch (kind) {
    case IndexKind::Twi: return "Twinx TWI";
    case IndexKind::DBase3: return "Dbase III";
    case IndexKind::DBase4: return "Dbase IV";
    case IndexKind::FoxBase: return "FoxBase";
    case IndexKind::None: break;
  }
  return "";
}

// The TWI cursor: the current ("top") entry A and the candidate partner B.
struct TwiCursorState {
  bool setUp = false;   // CURSORINIT has run for the index in use
  int64_t current = 1;  // c, 1-based entry number of A
  std::string keyA;
  int64_t recA = 0;
  std::string keyB;
  // B's key is the one in keyA (it became A's key without a copy of its
  // own); keyB is then stale.
  bool keyBIsA = false;
  int64_t recB = 0;
  int64_t bIndex = 1;  // entry number of B; the next partner read is bIndex + 1
  // Entries read ahead from the file: `cacheCount` entries from entry
  // `cacheFirst` on.
  std::vector<uint8_t> cache;
  int64_t cacheFirst = 0;
  int64_t cacheCount = 0;
};

// The page of .NDX and .IDX files: every node is one page.
constexpr int kIndexPage = 512;

// One leaf node of a FoxBase index, held whole.
struct IdxLeaf {
  bool loaded = false;
  int64_t page = 0;  // page p starts at byte (p - 1) * kIndexPage
  std::array<uint8_t, kIndexPage> node{};
  int count = 0;  // keys held, at most what fits the node
  int64_t rightPage = 0;
  bool lastLeaf = false;
  int64_t leftPage = 0;
  bool firstLeaf = true;
};

// The FoxBase cursor: leaf A holds the current entry i, leaf B the partner j.
struct IdxCursorState {
  IdxLeaf a, b;
  int i = 1;
  int j = 2;
  bool bMirrorsA = false;
  int keyLength = 0;
  int64_t pages = 0;  // whole pages in the file
  // Leaf steps since the first leaf (right +1, left -1) and of B since it
  // last mirrored A; a chain longer than the file has pages is a loop.
  int64_t aSteps = 0;
  int64_t bSteps = 0;
  // A neighbour pointer led to no leaf node of the file: the cursor ended
  // there, and the index is damaged.
  bool damaged = false;
};

struct IndexState {
  platform::File IndexFile;
  std::string IndexName;
  // The kind of the index in use: Twi (a TWI file, built or converted from
  // a dBASE index), FoxBase or None.
  twinx::IndexKind IndexKind = twinx::IndexKind::None;
  bool foxBase() const { return IndexKind == twinx::IndexKind::FoxBase; }
  int KeyLenField = 0;
  std::string FirstKey;
  int64_t FirstRecNo = 0;
  int64_t EntryCount = 0;
  int IndexInUse = 0;
  // Where a dBASE index is converted to: empty for the TWI file beside it;
  // a preview's file of its own, which changes nothing of the user's.
  std::string ConvertInto;
  // The dBASE index that the TWI file in use was converted from (or is
  // used for, converted before); empty for an index opened as it is. It
  // stays a file of the session: nothing may be written into it.
  std::string ConvertedFrom;
  // Name chosen last time in File, Index (the default of its next question).
  std::string LastBuildName;

  TwiCursorState twi;
  IdxCursorState idx;
};

}  // namespace twinx
