#pragma once
// File, Index: building a TWI index of the open table on one field, sorting
// it inside twinx or with keymill, and opening it as the index in use.
// It works on the whole session (the table, the index in use, the
// parameters and the screen), so it is part of the shell; the writing and
// sorting of the entries are still to be parted from its questions.
#include <cstdint>
#include <string>

#include "platform/files.hpp"

namespace twinx {

struct Twinx;

// One build: the values fixed for it and its progress.
struct IndexBuild {
  std::string name;  // the TWI file
  int field = 0;     // field number f
  int fieldPos = 0;  // 1-based position of the field in the record
  int fieldLen = 0;
  bool soundex = false;
  bool alnum = false;
  int top = 0;  // first interior row T of the progress box
  bool unsorted = false;
  int64_t progress = 0;  // entries placed by the sort; kBuildAbandoned after "Yes"
  bool progressPending = false;
  // Built for batch mode: nothing waits for a key or asks, Esc (a signal)
  // abandons at once, keymill runs apart from the terminal and the index
  // is opened without asking.
  bool unattended = false;
  platform::File file;
  int entrySize() const { return fieldLen + 4; }
};
constexpr int64_t kBuildAbandoned = -99;

// The whole command on the open table.
void BUILDINDEX(Twinx& t);

// BUILDINDEX after its questions, for b.name, b.field, b.soundex and
// b.alnum: the space check, the entries, the sort (keymill for a large
// file) and the index opened as the index in use. False when nothing
// usable was built (its message shown) or the build was abandoned.
bool buildIndexFile(Twinx& t, IndexBuild& b);

// The 255 header bytes of a new TWI file for field `field` of the open
// table, written at offset 0.
void WRITETWIHEADER(Twinx& t, platform::File& file, int field, int keyLenField);

// Reads every record and writes one entry per record into b.file from the
// first entry on, showing its progress in the box already drawn, then writes
// status 2; sets b.unsorted. False when the user abandoned it (status 3
// written, file closed).
bool WRITEENTRIES(Twinx& t, IndexBuild& b);

// Sorts entries lo..hi of b.file in place: ranges that fit the sort budget
// (SortMemory) in memory, larger ones by exchange partitions; Esc asks whether to
// cancel, and "Yes" sets b.progress to kBuildAbandoned.
void SORTENTRIES(Twinx& t, IndexBuild& b, int64_t lo, int64_t hi);

// The name of the file File, Index creates from what the user typed: up to
// the first "." of its last part, then ".TWI".
std::string twiFileName(const std::string& typed);

}  // namespace twinx
