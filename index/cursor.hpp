#pragma once
// The index cursors: they move through the index in use (IndexState) and
// yield pairs of entries with equal keys. INDEXCURSOR walks a TWI file
// (built or converted), IDXCURSOR the leaves of a FoxBase .IDX file; Cursor
// takes the one that fits the index in use. Each command is a method that
// returns a CursorStep; only NEXTPAIR is long enough to report progress and
// to be stopped, through the Progress handed to the cursor.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "index/state.hpp"
#include "platform/progress.hpp"

namespace twinx {

enum class CursorStatus {
  Ok,       // the command did what it was asked
  Escaped,  // NEXTPAIR was stopped (Progress::stopRequested)
  End,      // the end (or the beginning) of the index; nothing more to give
};

// What one command gives back. `top` is the record of the entry the cursor
// stands on (for NEXTPAIR the pair's top), `bottom` the pair's partner and
// `key` the pair's key. A command that ends before it reaches one of them
// leaves it empty: the caller goes on with the value it had.
struct CursorStep {
  CursorStatus status = CursorStatus::Ok;
  std::optional<int64_t> top;
  std::optional<int64_t> bottom;
  std::optional<std::string> key;
  bool ok() const { return status == CursorStatus::Ok; }
};

// NEXTPAIR calls progress.advance(record, 0) with each top record it takes
// up (the total of an index walk is not known) and asks
// progress.stopRequested() once per step; Escaped when it answers true.

// The cursor over a TWI file. Every command that moves the current entry
// restarts the partner right behind it. A command given before CURSORINIT
// has run for the index in use runs it first.
class INDEXCURSOR {
 public:
  explicit INDEXCURSOR(IndexState& ix, Progress& progress = unwatched())
      : ix_(ix), progress_(progress) {}
  CursorStep nextPair();
  CursorStep nextEntry();
  CursorStep firstEntry();
  CursorStep prevEntry();
  // On by n entries (back for n < 0), held to the first and the last entry;
  // skip(0) stays and restarts the partner.
  CursorStep skip(int64_t n);
  // CURSORINIT: the current entry is the first (FirstKey, FirstRecNo), the
  // entry count is read from the file size, the read-ahead is dropped.
  void init();

 private:
  void setUp();
  IndexState& ix_;
  Progress& progress_;
};

// The cursor over the leaves of a FoxBase .IDX file. A command given while
// no leaf is held sets up the leftmost leaf first (End when there is none).
class IDXCURSOR {
 public:
  explicit IDXCURSOR(IndexState& ix, Progress& progress = unwatched())
      : ix_(ix), progress_(progress) {}
  CursorStep nextPair();
  CursorStep nextEntry();
  // Starts afresh from the leftmost leaf.
  CursorStep firstEntry();
  CursorStep prevEntry();
  // The partner restarts right behind the current entry, unless it is
  // already in the current entry's leaf.
  CursorStep newTop();
  // CURSORRESET: the leaves held are forgotten.
  void reset();

 private:
  IndexState& ix_;
  Progress& progress_;
};

// The cursor of the index in use: IDXCURSOR for a FoxBase index, else
// INDEXCURSOR. skip, init and newTop belong to one kind and are reached
// through the cursor of that kind.
class Cursor {
 public:
  explicit Cursor(IndexState& ix, Progress& progress = unwatched())
      : ix_(ix), progress_(progress) {}
  CursorStep nextPair();
  CursorStep nextEntry();
  CursorStep firstEntry();
  CursorStep prevEntry();

 private:
  IndexState& ix_;
  Progress& progress_;
};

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
bool CURSORRUN(IndexState& ix, CursorRun& run);

// The runs of two or more equal keys among the entries of the TWI index in
// use from entry `from` on, read through the cursor's read-ahead without
// moving the cursor: the records of each run one after the other, each
// run's first entry and where its records start. Reading ends at the end
// of a run once `mostRecords` records are held or `mostEntries` entries
// were read, before a run of more than `longestRun` entries (which is left
// out), or at the end of the index; a run cut short by that is left out.
struct RunsAhead {
  std::vector<int64_t> records;
  std::vector<int64_t> entry;  // per run: its first entry
  std::vector<size_t> start;   // per run: its first record; one more at the end
};
void TWIRUNSAHEAD(IndexState& ix, int64_t from, size_t mostRecords, int64_t mostEntries, size_t longestRun,
                  RunsAhead& ahead);

// True when the last command of the FoxBase cursor ended because a
// neighbour pointer led to no leaf node of the file (a damaged index, not
// the end of it).
bool indexDamaged(const IndexState& ix);

// The leftmost leaf of the FoxBase index open as IndexFile, found from the
// root: its byte offset, -1 when the nodes lead outside the file, to a node
// that is not whole, or round in a loop; and its first record number (0
// for an empty leaf or none found). Sets the key length and page count the
// FoxBase cursor reads the file with.
struct FirstLeaf {
  int64_t offset = -1;
  int64_t firstRecord = 0;
  bool found() const { return offset >= 0; }
};
FirstLeaf FIRSTLEAF(IndexState& ix);

}  // namespace twinx
