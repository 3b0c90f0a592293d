#pragma once
// keymill: sorts the entries of one TWI file on every core, showing its
// progress in the box twinx left on the screen, and writes the outcome into
// the file's status word.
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

// Outcomes: the status word written, or 0 when the file was no TWI file
// (or could not be opened) and was left untouched, or kNotWritable when
// the file can be read but not written (read-only, or on a read-only file
// system), also left untouched.
constexpr int kUntouched = 0;
constexpr int kNotWritable = -1;

// Sorts the TWI file open in `file` in place; writes the file length and
// the status word (5 sorted, 3 abandoned; abandoned, the file holds its
// entries in some order). Returns the status, or kUntouched. While the
// workers sort, the console is looked at every few milliseconds: Esc asks
// the question, and "Yes" abandons.
int sortTwiFile(twinx::Ui& ui, const Options& options, platform::Mapping& file);

// Opens options.file and sorts it. The sort works on a copy that takes the
// file's place once sorted (in place only where no copy can be made), so an
// abandoned or killed sort leaves the file's entries as they were.
int runSorter(twinx::Ui& ui, const Options& options);

// The question "Cancel index generation?" over the progress box; the screen
// under it is restored. True when the user chose "Yes".
bool askCancel(twinx::Ui& ui, const Options& options);

}  // namespace keymill
