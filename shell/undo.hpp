#pragma once
// Undo from the journal: the Utils menu's Undo, and twinx --undo.
#include <cstdio>
#include <string>
#include <vector>

#include "shell/twinx.hpp"

namespace twinx {

// Utils, Undo: lists the journal's searches and actions, newest first, and
// undoes the one chosen after asking.
void UNDOMENU(Twinx& t);

// The lines of an undo's outcome, as the screen and the batch command show
// them.
std::vector<std::string> undoOutcomeLines(const JournalAction& action, const UndoOutcome& outcome, bool dryRun);
// "#  3  12-21-2026 04:33  CUSTZIP.dbf   Automatic search      12 changes"
std::string actionLine(const JournalAction& action);

// twinx --undo TABLE [--last | --search N] [--dry-run] [--no-journal]: the
// arguments after the program name. Without --last or --search the journal's
// actions are listed. Returns the exit status: 0 done, 1 an error (the
// message says which), 2 a usage error, 130 interrupted by a signal.
int runUndoCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
// The usage lines of --undo, for --help.
extern const char* const UndoUsage;

}  // namespace twinx
