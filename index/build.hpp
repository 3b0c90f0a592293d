#pragma once
// Writing the entries of a TWI index of the open table on one field and
// sorting them inside twinx. The questions, the progress box and keymill
// are the caller's: progress and Esc go through `Progress&`.
#include <cstdint>
#include <string>

#include "index/twi.hpp"
#include "platform/files.hpp"
#include "platform/progress.hpp"
#include "table/state.hpp"

namespace twinx {

// One build: the values fixed for it and its progress.
struct IndexBuild {
  std::string name;  // the TWI file
  // The operating-system path of the file the entries go into while it is
  // built beside `name`, to take its place once complete; empty: `name`.
  std::string workFile;
  int field = 0;     // field number f
  int fieldPos = 0;  // 1-based position of the field in the record
  int fieldLen = 0;
  bool soundex = false;
  bool alnum = false;
  bool unsorted = false;
  int64_t progress = 0;  // entries placed by the sort; kBuildAbandoned once stopped
  // Built for batch mode: nothing waits for a key or asks, Esc (a signal)
  // abandons at once, keymill runs apart from the terminal and the index
  // is opened without asking.
  bool unattended = false;
  platform::File file;
  int entrySize() const { return fieldLen + 4; }
  std::string osFile() const { return workFile.empty() ? platform::osPath(name) : workFile; }
};
constexpr int64_t kBuildAbandoned = -99;

// The 255 header bytes of a new TWI file for field `field` of the open
// table, written at offset 0.
void WRITETWIHEADER(const TableState& table, platform::File& file, int field, int keyLenField);

// Reads every record and writes one entry per record into b.file from the
// first entry on, reporting the records read to `progress` (in whole tens,
// about every 3000 bytes of entries, and at the last record), then writes
// status 2; sets b.unsorted. False when `progress` asked to stop, polled
// before each batch of records read (status 3 written, file closed).
// A large table is read on several threads (`threads`, 0: as many as the
// machine has cores, one for each few thousand records): the count then
// moves every few milliseconds, and after a stop the file keeps the
// entries of the first records, up to the first batch not done.
bool WRITEENTRIES(TableState& table, IndexBuild& b, Progress& progress, unsigned threads = 0);

// Sorts entries lo..hi of b.file on every core (on a copy that takes the
// file's place once sorted). The entries placed so far are added to
// b.progress and reported to `progress` as they land, the last report at
// hi; `progress` is asked whether to stop every few milliseconds and once
// the last entry is placed. A stop sets b.progress to kBuildAbandoned and
// leaves the file's entries as they were (where no copy could be made, the
// same entries in some order).
void SORTENTRIES(IndexBuild& b, Progress& progress, int64_t lo, int64_t hi);

// The name of the file File, Index creates from what the user typed: up to
// the first "." of its last part, then ".TWI".
std::string twiFileName(const std::string& typed);
// The part of `name` before the first "." of its last part.
std::string withoutExtension(const std::string& name);

// Writes the TWI status word of `file`.
void writeTwiStatus(platform::File& file, twi::Status status);

}  // namespace twinx
