#pragma once
// The index cursors: numbered commands that move through the index in use
// and yield pairs of entries with equal keys. Arguments: top and bottom
// record (out), key (in or out) and the status, which holds the command on
// entry and on return is unchanged on success, -98 after Esc, -99 at the end
// (or beginning) of the index.
#include <cstdint>
#include <string>
#include <vector>

namespace twinx {

struct Twinx;

namespace cursor {
constexpr int NextPair = 1, NextEntry = 2, FirstEntry = 3, PrevEntry = 4, SkipEntry = 5,
              Reset = 5, Init = 6, NewTop = 7;
constexpr int Escaped = -98, End = -99;
}  // namespace cursor

// Over a TWI file (built or converted): 1 NEXTPAIR, 2 NEXTENTRY, 3
// FIRSTENTRY, 4 PREVENTRY, 5 SKIPENTRY (by the number in `key`), 6
// CURSORINIT; any other command is 5. Every command that moves the current
// entry restarts the partner right behind it.
void INDEXCURSOR(Twinx& t, int64_t& top, int64_t& bottom, std::string& key, int& status);

// Over the leaves of a FoxBase .IDX file: 1 NEXTPAIR, 2 NEXTENTRY, 3
// FIRSTENTRY, 4 PREVENTRY, 5 CURSORRESET, 7 NEWTOP; any other command is 2.
void IDXCURSOR(Twinx& t, int64_t& top, int64_t& bottom, std::string& key, int& status);

// The run of equal keys that NEXTPAIR has just returned a pair of, read
// ahead without moving the cursor: `records` holds the record of every
// entry from the top entry on while the key equals the top's key, in index
// order, and `partner` the place in it of the bottom entry just returned.
// False when the run cannot be followed to its end (a FoxBase leaf chain
// that meets a short page, a node that is no leaf or a loop): the caller
// then goes on pair by pair.
struct CursorRun {
  std::vector<int64_t> records;
  size_t partner = 0;
};
bool CURSORRUN(Twinx& t, CursorRun& run);

// IDXCURSOR when the index in use is a FoxBase index, else INDEXCURSOR.
void cursorCommand(Twinx& t, int command, int64_t& top, int64_t& bottom, std::string& key,
                   int& status);

// True when the last command of the FoxBase cursor ended because a
// neighbour pointer led to no leaf node of the file (a damaged index, not
// the end of it).
bool indexDamaged(const Twinx& t);

// The byte offset of the leftmost leaf of the FoxBase index open as
// IndexFile, found from the root; -1 when the nodes lead outside the file,
// to a node that is not whole, or round in a loop. `firstRecord` gets the
// leaf's first record number (0 for an empty leaf).
int64_t FIRSTLEAF(Twinx& t, int64_t& firstRecord);

}  // namespace twinx
