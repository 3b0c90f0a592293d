#pragma once
// The journal beside a table (<table name>.TWJ): every byte the program
// writes into the table, with what stood there before, appended before the
// table write; and the undo of one search or action from it. The layout is
// described at the top of journal.cpp.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/files.hpp"

namespace twinx {

struct TableState;

// What a numbered entry of the journal stands for.
enum class ActionKind : uint8_t {
  Session = 1,      // changes made outside a search (function keys, menus)
  Interactive = 2,  // an interactive search
  Automatic = 3,    // an automatic search
  Recall = 4,       // File, Recall
  Undo = 5,         // the undo of another action
};

// What one change wrote.
enum class ChangeKind : uint8_t {
  Delete = 1,    // the delete mark "*"
  Undelete = 2,  // the delete mark cleared
  Rewrite = 3,   // bytes of a record rewritten (field swap or transfer)
  Restore = 4,   // bytes put back by an undo
};

// The journal of the open table, owned by TableState.
struct JournalState {
  bool Enabled = true;  // false for a run started with --no-journal
  std::string Name;     // <table name>.TWJ, set when the table opens
  // Name is matched in its own letter case only: the table's folder holds
  // another table whose name differs in case alone, with a journal of its
  // own.
  bool ExactName = false;
  platform::File File;  // open once the first change is journaled
  // The action the next change belongs to. Its entry is written with its
  // first change, so an action that changes nothing leaves no trace.
  ActionKind Kind = ActionKind::Session;
  std::string Parameters;
  uint32_t Undoes = 0;  // for an undo: the action it undoes
  uint32_t Number = 0;  // 0 until the action's entry is written
  // The journal as far as this program has read it (for numbering).
  int64_t KnownEnd = 0;
  uint32_t Highest = 0;
  std::string Failure;  // why the last entry could not be written
  std::string Entry;    // the change entry being built (its buffer is kept)
};

// True when the changes made now are journaled: callers skip computing
// what journalChange would only throw away.
inline bool journaling(const JournalState& j) { return j.Enabled; }

// "CUSTZIP.TWJ" for "CUSTZIP.dbf": the table's name with .TWJ for its
// extension, in the table's directory; "CUSTZIP.DAT.TWJ" for a table of
// another extension.
std::string journalName(const std::string& tableName);

// Forget the journal of the previous table; the next change goes to the
// journal of `table` (its Name is set from TableName).
void resetJournal(TableState& table);
// Start a new action: the changes from here on belong to it. A search, a
// recall and an undo start their own and go back to a Session at their end.
void beginAction(TableState& table, ActionKind kind, const std::string& parameters, uint32_t undoes = 0);
// The action in progress ends: its entries are handed to the disk (without
// waiting for it) and later changes belong to a new Session.
void endAction(TableState& table);

// Appends the entry of one change of record n at the 0-based byte offset:
// called by the record writers under the record lock, before the table
// write. True when the change may be made (written, or the journal is off);
// false, with Failure set, when the journal cannot be written.
// `recordCrc` is journal::crc32 of the whole record as the change leaves it.
bool journalChange(TableState& table, ChangeKind kind, int64_t n, int64_t offset, const std::string& before,
                   const std::string& after, uint32_t recordCrc);

// journalChange with the change's entry added to the end of `entries`
// instead of written (the action's own entry, when it is the action's
// first change, is written at once). writeJournalEntries writes them.
bool journalChangeInto(TableState& table, std::string& entries, ChangeKind kind, int64_t n, int64_t offset,
                       const std::string& before, const std::string& after, uint32_t recordCrc);
// Appends the entries gathered in `entries` with one write. Returns how
// many of their bytes are in the journal: all of them, or, when the write
// failed (Failure then says why), the entries that reached it whole; the
// cut part of the next is taken back, so that no cut entry is left.
size_t writeJournalEntries(TableState& table, const std::string& entries);

// One change as read back.
struct JournalChange {
  uint32_t action = 0;
  int64_t time = 0;
  ChangeKind kind = ChangeKind::Delete;
  int64_t record = 0;
  int64_t offset = 0;
  uint32_t recordCrc = 0;  // of the whole record as the change left it
  std::string before, after;
};

// One action as read back, with the number of its changes; its changes
// themselves only when they were asked for.
struct JournalAction {
  uint32_t number = 0;
  int64_t time = 0;
  ActionKind kind = ActionKind::Session;
  uint32_t undoes = 0;
  std::string tableName;
  std::string parameters;
  int64_t changeCount = 0;
  std::vector<JournalChange> changes;
  // With its changes: the records that other actions, later in the journal
  // and not undone since, changed again (an undo leaves them alone).
  std::set<int64_t> changedLater;
  // With its changes: the records that an earlier undo of this action
  // changed (put back, part of an undo stopped before its end).
  std::set<int64_t> undoneBefore;
  // With its changes: the offset in the journal up to which changedLater
  // and undoneBefore were found (an undo looks at what follows under each
  // record's lock).
  int64_t readTo = 0;
};

struct JournalContents {
  enum class Status {
    Missing,  // no journal beside the table
    Usable,   // read to its end (a cut last entry is allowed, see cutAt)
    Foreign,  // not a journal of this program, or of another table
    Damaged,  // an entry fails its checksum or its layout
  };
  Status status = Status::Missing;
  std::string problem;  // what is wrong, for the user
  // A last entry that ends early: its table write never started (the
  // entry is written whole before the table is), so it is left out and
  // said.
  int64_t cutAt = -1;
  std::vector<JournalAction> actions;  // in the order of the journal
};

// Reads the journal of the open table and checks it against the table.
// `withChanges`: the action whose changes are kept (0 for none).
JournalContents readJournal(const TableState& table, uint32_t withChanges = 0);

// "Automatic search", "Recall", "Undo of #3"...
std::string actionKindText(const JournalAction& action);

// The outcome of an undo.
struct UndoOutcome {
  int64_t restored = 0;      // changes taken back
  int64_t alreadyBefore = 0;  // records that already held the bytes of before
  std::vector<int64_t> changedSince;  // records changed since the change: left alone
  std::vector<int64_t> locked;        // records locked by another program: left alone
  bool stopped = false;               // Esc, a signal, or the journal could not be written
  std::string failure;                // the journal could not be written
};

// Takes back the changes of `action` (read with its changes), newest first,
// each under the record lock and only where the record still holds the
// bytes the change wrote; the undo is journaled as an action of its own.
// `dryRun` writes nothing and journals nothing. `stop` is asked before each
// change; `progress` is told the number taken back so far.
UndoOutcome undoAction(TableState& table, const JournalAction& action, bool dryRun,
                       const std::function<bool()>& stop = {},
                       const std::function<void(int64_t)>& progress = {});

// Layout constants, for tests that build damaged journals.
namespace journal {
constexpr int kHeaderSize = 64;
constexpr int kEntryFixed = 13;  // length, type, action number, checksum
constexpr int kChangeFixed = 33;  // time, kind, record, offset, record CRC, byte count
uint32_t crc32(const void* data, size_t size);
}  // namespace journal

}  // namespace twinx
