// Undo from the journal: the Utils menu's Undo, and twinx --undo.
#include "shell/undo.hpp"

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "params/screens/navigate.hpp"
#include "platform/files.hpp"
#include "platform/terminal.hpp"
#include "shell/session.hpp"
#include "tui/frame.hpp"
#include "table/dbf.hpp"
#include "table/journal.hpp"
#include "table/screens/records.hpp"
#include "tui/dialog.hpp"
#include "tui/keyboard.hpp"
#include "tui/pick.hpp"
#include "tui/screen.hpp"

namespace twinx {

const char* const UndoUsage =
    "       twinx --undo TABLE [--last | --search N] [--dry-run] [--no-journal]\n";

namespace {

// Text cells of one list entry, four fewer than the 78 columns the pick box spans.
constexpr int kListWidth = 74;

// Local time as "12-21-2026 04:33", 16 characters and the terminator. The zeroed tm keeps
// strftime's input defined should localtime_r fail.
std::string stamp(int64_t seconds) {
  std::time_t when = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&when, &local);
  char text[24];
  std::strftime(text, sizeof text, "%m-%d-%Y %H:%M", &local);
  return text;
}

// Pads but never cuts; a caller that needs an exact width adds a substr.
std::string padded(std::string s, size_t width) {
  if (s.size() < width) s.resize(width, ' ');
  return s;
}

// Each number brings its own leading blank, so 3 and 17 give " 3 17", ready to follow the word
// "record".
std::string recordList(const std::vector<int64_t>& records) {
  std::string text;
  for (int64_t r : records) text += " " + std::to_string(r);
  return text;
}

// Newest first.
std::vector<const JournalAction*> newestFirst(const JournalContents& contents) {
  // The pointers lead into contents.actions, so the contents must outlive the list and stay
  // unchanged.
  std::vector<const JournalAction*> list;
  for (const JournalAction& a : contents.actions)
    if (a.changeCount > 0) list.push_back(&a);
  // Sorted by action number, so the front is the highest one; --last relies on that.
  std::sort(list.begin(), list.end(), [](const auto* a, const auto* b) { return a->number > b->number; });
  return list;
}

// Null when no action has this number; otherwise a pointer into the contents, valid only as long
// as they are.
const JournalAction* findAction(const JournalContents& contents, uint32_t number) {
  for (const JournalAction& a : contents.actions)
    if (a.number == number) return &a;
  return nullptr;
}

// Lines in a pick box spanning columns 2..79, centred on the middle row
// when they fit; Enter or Esc ends it. Returns the entry chosen with Enter,
// 0 for Esc.
int showList(Ui& ui, const std::vector<std::string>& lines) {
  // A pick list holds 400 lines: past them, its last line says how many
  // more there are (and choosing it chooses nothing).
  constexpr size_t kRoom = 400;
  std::vector<std::string> entries;
  for (const std::string& line : lines) {
    // Exactly 400 lines all fit. With 450 lines, 399 are shown and entry 400 reports 450 - 399 =
    // 51 more.
    if (entries.size() == kRoom - 1 && lines.size() > kRoom) {
      entries.push_back(padded("... and " + std::to_string(lines.size() - entries.size()) +
                                   " more lines: twinx --undo TABLE lists them all",
                               kListWidth).substr(0, kListWidth));
      break;
    }
    entries.push_back(padded(line, kListWidth).substr(0, kListWidth));
  }
  PickSpec spec = pickSpecOf(entries);
  placeWidePickBox(ui, spec);
  SAVESCREEN(ui, 2);
  const PickResult pick = PICKLIST(ui, spec);
  RESTSCREEN(ui, 2);
  // Entry 400 is the "more lines" note only when lines were left out; with exactly 400 it is a
  // real choice.
  if (lines.size() > kRoom && pick.choice == static_cast<int>(kRoom)) return 0;
  return pick.entered() ? pick.choice : 0;
}

// The box of a running undo, with its count.
void undoBox(Ui& ui, const JournalAction& action) {
  // Slot 1 stays saved when this returns; UNDOMENU restores it once the undo has ended and a key
  // was hit.
  SAVESCREEN(ui, 1);
  POPBOX(ui, ui.MidRow - 2, ui.MidRow + 1, 21, 59, "Undo #" + std::to_string(action.number));
  PRINTAT(ui, "Changes undone: 0", 0, ui.MidRow - 1, 27, ui.attr(DialogSlot));
}

}  // namespace

// One action of the list. `onScreen`: the table's name in the program's
// characters, one cell each (a UTF-8 name's own bytes are for a terminal
// that reads them, as the output of --undo).
std::string actionLine(const JournalAction& action, bool onScreen) {
  char number[16];
  std::snprintf(number, sizeof number, "#%4u", action.number);
  std::string changes = std::to_string(action.changeCount) + (action.changeCount == 1 ? " change" : " changes");
  const std::string name = onScreen ? platform::displayName(action.tableName) : action.tableName;
  // The count is right-aligned in 14 cells: "12 changes" has 10 characters and gets 4 blanks. The
  // size test keeps the unsigned subtraction from wrapping for longer texts. A table name over 12
  // characters is not cut and pushes the later columns right.
  return std::string(number) + "  " + stamp(action.time) + "  " + padded(name, 12) + "  " +
         padded(actionKindText(action), 20) + " " + std::string(changes.size() < 14 ? 14 - changes.size() : 0, ' ') +
         changes;
}

std::vector<std::string> undoOutcomeLines(const JournalAction& action, const UndoOutcome& o, bool dryRun) {
  std::vector<std::string> lines;
  lines.push_back((dryRun ? "Dry run of the undo of #" : "Undo of #") + std::to_string(action.number) + " (" +
                  actionKindText(action) + ", " + stamp(action.time) + ")");
  lines.push_back((dryRun ? "Changes that would be undone: " : "Changes undone: ") + std::to_string(o.restored));
  if (o.alreadyBefore > 0)
    lines.push_back("Records that already held the bytes from before: " + std::to_string(o.alreadyBefore));
  // The counts and what stopped the undo first; the long list of records
  // changed since last.
  if (!o.failure.empty()) lines.push_back(o.failure);
  if (o.stopped) lines.push_back("Stopped before its end: the earlier changes of #" + std::to_string(action.number) +
                                 " were not undone.");
  if (!o.locked.empty()) {
    lines.push_back("Left alone, locked by another program: " + std::to_string(o.locked.size()));
    lines.push_back("  record" + recordList(o.locked));
  }
  lines.push_back("Left alone, changed since: " + std::to_string(o.changedSince.size()));
  // Eight records to a line, so 20 records make lines of 8, 8 and 4. With numbers of up to seven
  // digits a line takes at most 8 + 8 * 8 = 72 cells, within the 74 that showList keeps.
  for (size_t at = 0; at < o.changedSince.size(); at += 8) {
    std::vector<int64_t> part(o.changedSince.begin() + static_cast<std::ptrdiff_t>(at),
                              o.changedSince.begin() + static_cast<std::ptrdiff_t>(std::min(at + 8, o.changedSince.size())));
    lines.push_back("  record" + recordList(part));
  }
  return lines;
}

// Reads the journal twice: first for the list to choose from, then for the chosen action by its
// number, which is the one undone. Each return before undoBox leaves the table untouched.
void UNDOMENU(Twinx& t) {
  Ui& ui = t.ui;
  TableState& tb = t.table;
  JournalContents contents = readJournal(tb);
  if (contents.status == JournalContents::Status::Missing) {
    showLines(ui, {"There is no journal of this table (" + journalName(tb.TableName) + "):", "nothing to undo."},
              {"OK"});
    return;
  }
  if (contents.status != JournalContents::Status::Usable) {
    showLines(ui, {contents.problem}, {"OK"});
    return;
  }
  // A usable journal can still carry a problem text; it is shown, and the menu goes on with the
  // actions that were read.
  if (!contents.problem.empty()) showLines(ui, {contents.problem}, {"OK"});
  std::vector<const JournalAction*> list = newestFirst(contents);
  if (list.empty()) {
    showLines(ui, {"The journal " + tb.Journal.Name + " holds no changes."}, {"OK"});
    return;
  }
  std::vector<std::string> lines;
  for (const JournalAction* a : list) lines.push_back(actionLine(*a, true));
  int choice = showList(ui, lines);
  // Choices count from 1 and 0 means Esc or the "more lines" entry, hence the choice - 1 below.
  if (choice < 1 || choice > static_cast<int>(list.size())) return;
  const JournalAction chosen = *list[static_cast<size_t>(choice - 1)];
  // Only 1, the Yes button, goes on.
  if (showLines(ui, {"Undo the " + std::to_string(chosen.changeCount) + " changes of #" +
                         std::to_string(chosen.number) + ", " + actionKindText(chosen) + " of " + stamp(chosen.time) +
                         "?",
                     "", "A record is put back only where it still holds what the change wrote; a record changed "
                     "since is left alone."},
                {"Yes", "No"}, 2) != 1)
    return;
  // The action is looked up by number, not by its place in the list, because the journal may have
  // changed while the question was open.
  JournalContents full = readJournal(tb, chosen.number);
  const JournalAction* action = findAction(full, chosen.number);
  if (full.status != JournalContents::Status::Usable || !action) {
    showLines(ui, {full.problem.empty() ? "The journal changed: #" + std::to_string(chosen.number) + " is gone." : full.problem},
              {"OK"});
    return;
  }
  undoBox(ui, *action);
  const uint8_t attr = ui.attr(DialogSlot);
  // The first callback lets a waiting Esc stop the undo, the second shows the running count in the
  // box. The false makes this a real undo, not a dry run.
  UndoOutcome outcome = undoAction(
      tb, *action, false, [&] { return escWaiting(ui); },
      [&](int64_t done) { PRINTAT(ui, numText(done), 0, ui.MidRow - 1, 42, attr); });
  PRINTAT(ui, "Press Any Key to Continue", 0, ui.MidRow + 1, 27, attr);
  GETKEY(ui);
  RESTSCREEN(ui, 1);
  // The undo may have rewritten records, so what was read ahead is dropped before any record is
  // drawn again. With nothing restored the screen needs no redraw.
  forgetReadAhead(tb);
  if (outcome.restored > 0) redrawRecalledRecords(t.ui, t.table, t.search);
  // The list only displays the outcome here, so the entry chosen is ignored.
  showList(ui, undoOutcomeLines(*action, outcome, false));
}

namespace {

// Returns 2, the exit status of a usage error, so the argument loop can return its result
// directly.
int usage(std::FILE* err, const std::string& why) {
  std::fprintf(err, "twinx: %s\nUsage: twinx --undo TABLE [--last | --search N] [--dry-run] [--no-journal]\n",
               why.c_str());
  return 2;
}

}  // namespace

// Works without a Twinx or a screen: it parses the arguments, opens the table in a state of its
// own, checks standard output, reads the journal, and then lists the actions or undoes one.
// Messages go to err and results to out, so a redirected listing holds nothing but actions.
int runUndoCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  std::string tableName;
  bool last = false, dryRun = false, journalOff = false;
  long long number = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--undo") {
      // A word starting with "--" is not taken as the table, so "--undo --last" is a usage error
      // and not a table called "--last".
      if (i + 1 >= args.size() || args[i + 1].starts_with("--")) return usage(err, "--undo needs a table");
      tableName = args[++i];
    } else if (a == "--last") {
      last = true;
    } else if (a == "--search") {
      if (i + 1 >= args.size()) return usage(err, "--search needs the number of a search");
      char* end = nullptr;
      number = std::strtoll(args[++i].c_str(), &end, 10);
      // The whole argument must be a number: "12x" stops at the x and is refused. The upper limit
      // is the largest uint32_t, which makes the cast to an action number below lossless. 0 is
      // refused because it stands for no --search.
      if (!end || *end != '\0' || number < 1 || number > 0xFFFFFFFFLL)
        return usage(err, "--search needs the number of a search, not " + args[i]);
    } else if (a == "--dry-run") {
      dryRun = true;
    } else if (a == "--no-journal") {
      journalOff = true;
    } else {
      return usage(err, "unknown argument " + a);
    }
  }
  if (tableName.empty()) return usage(err, "--undo needs a table");
  if (last && number != 0) return usage(err, "--last and --search exclude each other");

  // Named as File, Use and --run name it: without an extension, .dbf.
  if (lacksExtension(tableName) && !platform::fileExists(tableName)) tableName += ".dbf";
  if (!platform::fileExists(tableName)) {
    std::fprintf(err, "twinx: File %s does not exist.\n", tableName.c_str());
    return 1;
  }
  TableState tb;
  tb.TableName = tableName;
  // The list and a dry run only read: a table on read-only media will do.
  tb.ReadOnly = dryRun || (!last && number == 0);
  int status = OPENDBF(tb);
  if (status == CannotOpen) {
    std::fprintf(err, "twinx: %s cannot be opened for reading and writing.\n", tableName.c_str());
    return 1;
  }
  if (status != TableOpened) {
    std::fprintf(err, "twinx: %s is not a dBASE table.\n", tableName.c_str());
    return 1;
  }
  // Standard output that the shell sent onto the table, its memo file or
  // its journal would take the listing or the outcome into it.
  platform::File output;
  // This has to come before the first write to out. When the descriptor cannot be taken over, the
  // check is skipped.
  if (output.openDescriptor(fileno(out))) {
    const std::string own = tableFileOpenAs(tb, output);
    if (!own.empty()) {
      std::fprintf(err, "twinx: standard output: that is %s, a file of the table itself\n", own.c_str());
      return 1;
    }
  }
  // The option only clears this flag; the journal is still read below, since the changes to undo
  // come from it.
  tb.Journal.Enabled = !journalOff;
  JournalContents contents = readJournal(tb);
  if (contents.status == JournalContents::Status::Missing) {
    std::fprintf(err, "twinx: there is no journal of %s (%s).\n", tableName.c_str(), tb.Journal.Name.c_str());
    return 1;
  }
  if (contents.status != JournalContents::Status::Usable) {
    std::fprintf(err, "twinx: %s\n", contents.problem.c_str());
    return 1;
  }
  if (!contents.problem.empty()) std::fprintf(err, "twinx: %s\n", contents.problem.c_str());
  std::vector<const JournalAction*> list = newestFirst(contents);
  // Listing is a success even when the journal has no changes: nothing is printed and the status
  // is 0.
  if (!last && number == 0) {
    for (const JournalAction* a : list) std::fprintf(out, "%s\n", actionLine(*a, false).c_str());
    return 0;
  }
  // Also keeps list.front() below from being called on an empty list.
  if (list.empty()) {
    std::fprintf(err, "twinx: the journal %s holds no changes.\n", tb.Journal.Name.c_str());
    return 1;
  }
  uint32_t wanted = last ? list.front()->number : static_cast<uint32_t>(number);
  JournalContents full = readJournal(tb, wanted);
  const JournalAction* action = findAction(full, wanted);
  if (full.status != JournalContents::Status::Usable) {
    std::fprintf(err, "twinx: %s\n", full.problem.c_str());
    return 1;
  }
  // An action without changes is refused like an unknown number, in line with the listing, which
  // leaves it out.
  if (!action || action->changeCount == 0) {
    std::fprintf(err, "twinx: the journal %s holds no search or action #%u.\n", tb.Journal.Name.c_str(), wanted);
    return 1;
  }
  // Ctrl-C or a signal to end, also one that came while the journal was
  // read, stops the undo before its next change.
  const auto interrupted = [] { return platform::pendingEndSignal() != 0; };
  UndoOutcome outcome = undoAction(tb, *action, dryRun, interrupted);
  for (const std::string& line : undoOutcomeLines(*action, outcome, dryRun)) std::fprintf(out, "%s\n", line.c_str());
  // The summary goes to err, so it still reaches the terminal when out is sent to a file.
  std::fprintf(err, "twinx: #%u: %lld %s, %zu left alone (changed since), %zu locked\n", action->number,
               static_cast<long long>(outcome.restored), dryRun ? "would be undone" : "undone",
               outcome.changedSince.size(), outcome.locked.size());
  // A failure outranks a signal: when both happened the status is 1. 130 is the shells' usual 128
  // + 2 for Ctrl-C, given here for every end signal.
  if (!outcome.failure.empty()) return 1;
  if (interrupted()) return 130;
  return 0;
}

}  // namespace twinx
