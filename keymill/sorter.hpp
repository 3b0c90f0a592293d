#pragma once
// keymill: sorts the entries of one TWI file in place within a fixed memory
// budget, showing its progress in the box twinx left on the screen, and
// writes the outcome into the file's status word.
#include <cstdint>
#include <string>
#include <vector>

#include "tui/ui.hpp"

namespace platform {
class Mapping;
}

namespace keymill {

// The command line after the program name: the file, then screen lines,
// progress row, dialog foreground and background, highlight foreground and
// background.
struct Options {
  std::string file;  // used exactly as given
  int lines = 0;
  int progressRow = 0;
  int fore = 0, back = 0, highFore = 0, highBack = 0;
};
// Words 2..7 are whole numbers; a missing or non-numeric word counts as 0.
Options parseArguments(const std::vector<std::string>& words);

// The memory budget: at most this many bytes, a reserve kept free, and the
// bookkeeping counted per entry; no in-memory list holds more than
// kListBytes of entries; merged output goes back in pieces over kOutputBytes.
constexpr int64_t kBudget = 128000;
constexpr int64_t kReserve = 8000;
constexpr int64_t kPerEntry = 12;
constexpr int64_t kListBytes = 60000;
constexpr size_t kOutputBytes = 1024;

// Outcomes: the status word written, or 0 when the file was no TWI file
// (or could not be opened) and was left untouched, or kNotWritable when
// the file can be read but not written (read-only, or on a read-only file
// system), also left untouched.
constexpr int kUntouched = 0;
constexpr int kNotWritable = -1;

// Sorts the TWI file open in `file`; writes the file length and the status
// word (5 sorted, 3 abandoned). Returns the status, or kUntouched.
int sortTwiFile(twinx::Ui& ui, const Options& options, platform::Mapping& file);

// Opens options.file and sorts it. The sort works on a copy that takes the
// file's place once sorted (in place only where no copy can be made), so an
// abandoned or killed sort leaves the file's entries as they were.
int runSorter(twinx::Ui& ui, const Options& options);

// The question "Cancel index generation?" over the progress box; the screen
// under it is restored. True when the user chose "Yes".
bool askCancel(twinx::Ui& ui, const Options& options);

}  // namespace keymill
