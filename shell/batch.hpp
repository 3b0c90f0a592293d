#pragma once
// Batch mode: `twinx --run` runs the automatic search of a parameter file
// or of a table named on the command line, without a terminal, with the
// same search engine, marks, report and locks as the screen.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace twinx {

struct BatchOptions {
  std::string target;  // --run: a parameter file (.spt) or a table
  std::optional<std::string> sort, index, indexOn, indexFile, exclude, report;
  bool soundex = false;
  bool alnum = false;
  bool dryRun = false;
  bool json = false;
  bool noJournal = false;  // --no-journal: the changes go into no journal
};

// Exit statuses of a batch run.
constexpr int BatchDone = 0;
constexpr int BatchFailed = 1;
constexpr int BatchUsage = 2;
constexpr int BatchInterrupted = 130;

// True when the command line asks for a batch run (it holds --run).
bool isBatchCommand(const std::vector<std::string>& args);

// Reads the options of a batch run from every argument after the program
// name. Returns what is wrong with them, empty when they are usable.
std::string parseBatchOptions(const std::vector<std::string>& args, BatchOptions& options);

// The batch part of the usage text.
const char* batchUsage();

// Runs the search and returns the exit status. Writes the report (or JSON
// lines, or the preview) to standard output, messages and a one-line
// summary to standard error; `dataDirs` are where TWINX.MSG is looked for.
int runBatch(const BatchOptions& options, const std::vector<std::filesystem::path>& dataDirs);

}  // namespace twinx
