// The journal beside a table: an entry before every write, undo of exactly
// what one action wrote, and damaged or foreign journals refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "table/dbf.hpp"
#include "table/journal.hpp"
#include "tests/harness/harness.hpp"
#include "tests/table/table_files.hpp"

namespace twinx {
namespace {

using test::buildTable;
using test::readBytes;
using test::TableImage;
using test::TempDir;
using test::writeBytes;

TableImage sample() {
  TableImage t;
  t.fields = {{"NAME", 'C', 10}, {"CITY", 'C', 8}};
  t.records = {"SMITH     BOSTON  ", "JONES     DALLAS  ", "BROWN     MIAMI   ", "SMITH     BOSTON  "};
  t.deleted = {false, true, false, false};
  return t;
}

struct Journaled {
  TempDir dir;
  TableState table;
  std::string original;
  Journaled() {
    original = buildTable(sample());
    writeBytes("T.DBF", original);
    open();
  }
  void open() {
    table.TableName = "T.DBF";
    ASSERT_EQ(OPENDBF(table), 0);
  }
  size_t at(int n) const { return static_cast<size_t>(table.HeaderLength + (n - 1) * table.RecordLength()); }
  std::string now() const { return readBytes("T.DBF"); }
  int64_t journalSize() const {
    std::error_code ec;
    auto size = std::filesystem::file_size("T.TWJ", ec);
    return ec ? -1 : static_cast<int64_t>(size);
  }
  JournalAction action(uint32_t number) {
    JournalContents c = readJournal(table, number);
    EXPECT_EQ(c.status, JournalContents::Status::Usable) << c.problem;
    for (const JournalAction& a : c.actions)
      if (a.number == number) return a;
    ADD_FAILURE() << "no action " << number;
    return {};
  }
  // A change of the top record's field CITY to `city`, written whole.
  int rewrite(int n, const std::string& city) {
    std::string record;
    readRecord(table, n, record);
    record.replace(11, 8, city);
    return WRITERECORD(table, n, record);
  }
};

// Another program's write, without this program's writers.
void otherProgramWrites(const std::string& table, size_t offset, const std::string& bytes) {
  int fd = ::open(table.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

TEST(Journal, EachWriteIsJournaledWithItsBytesBeforeTheTableIsWritten) {
  Journaled j;
  // An automatic deletion: its report line is written under the locks,
  // after the journal entry and before the mark.
  int64_t sizeAtReport = 0;
  char markAtReport = 0;
  std::string bottomNow;
  EXPECT_EQ(deleteDuplicate(
                j.table, 4, 1, [](const std::string&, const std::string&) { return true; },
                [&] {
                  sizeAtReport = j.journalSize();
                  markAtReport = j.now()[j.at(1)];
                  return true;
                },
                bottomNow),
            Written);
  EXPECT_EQ(j.journalSize(), sizeAtReport) << "the entry is in the file before the mark is written";
  EXPECT_EQ(markAtReport, ' ');
  EXPECT_EQ(CLEARDELETED(j.table, 2), Written);
  EXPECT_EQ(MARKDELETED(j.table, 1), Written) << "a mark written again changes nothing";
  const int64_t beforeRewrite = j.journalSize();
  EXPECT_EQ(j.rewrite(3, "DENVER  "), Written);
  EXPECT_EQ(j.journalSize() - beforeRewrite, 46 + 2 * j.table.RecordLength());

  JournalContents c = readJournal(j.table, 1);
  ASSERT_EQ(c.status, JournalContents::Status::Usable) << c.problem;
  ASSERT_EQ(c.actions.size(), 1u);
  const JournalAction& a = c.actions[0];
  EXPECT_EQ(a.kind, ActionKind::Session);
  EXPECT_EQ(a.tableName, "T.DBF");
  ASSERT_EQ(a.changes.size(), 3u);
  struct Expected {
    ChangeKind kind;
    int64_t record;
    std::string before, after;
  } expected[] = {
      {ChangeKind::Delete, 1, " ", "*"},
      {ChangeKind::Undelete, 2, "*", " "},
      {ChangeKind::Rewrite, 3, j.original.substr(j.at(3), 19), j.now().substr(j.at(3), 19)},
  };
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(a.changes[k].kind, expected[k].kind) << k;
    EXPECT_EQ(a.changes[k].record, expected[k].record) << k;
    EXPECT_EQ(a.changes[k].offset, static_cast<int64_t>(j.at(static_cast<int>(expected[k].record)))) << k;
    EXPECT_EQ(a.changes[k].before, expected[k].before) << k;
    EXPECT_EQ(a.changes[k].after, expected[k].after) << k;
  }
}

TEST(Journal, ADeleteMarkCosts48Bytes) {
  Journaled j;
  EXPECT_EQ(MARKDELETED(j.table, 1), Written);
  const int64_t first = j.journalSize();
  EXPECT_EQ(MARKDELETED(j.table, 3), Written);
  EXPECT_EQ(j.journalSize() - first, 48);
}

TEST(Journal, ActionsAreNumberedAcrossRunsAndKeepTheirParameters) {
  Journaled j;
  beginAction(j.table, ActionKind::Automatic, "Sort Field=NAME");
  EXPECT_EQ(MARKDELETED(j.table, 4), Written);
  endAction(j.table);
  beginAction(j.table, ActionKind::Interactive, "nothing changes");
  endAction(j.table);  // an action without changes leaves no entry
  j.open();
  EXPECT_EQ(CLEARDELETED(j.table, 2), Written);
  JournalContents c = readJournal(j.table);
  ASSERT_EQ(c.actions.size(), 2u);
  EXPECT_EQ(c.actions[0].number, 1u);
  EXPECT_EQ(c.actions[0].kind, ActionKind::Automatic);
  EXPECT_EQ(c.actions[0].parameters, "Sort Field=NAME");
  EXPECT_EQ(c.actions[0].changeCount, 1);
  EXPECT_EQ(c.actions[1].number, 2u);
  EXPECT_EQ(c.actions[1].kind, ActionKind::Session);
}

TEST(Journal, UndoTakesBackExactlyOneActionAndIsItselfUndoable) {
  Journaled j;
  EXPECT_EQ(MARKDELETED(j.table, 1), Written);  // action 1, by hand
  endAction(j.table);
  beginAction(j.table, ActionKind::Automatic, "");
  EXPECT_EQ(MARKDELETED(j.table, 4), Written);  // action 2
  EXPECT_EQ(j.rewrite(3, "DENVER  "), Written);
  EXPECT_EQ(j.rewrite(3, "TAMPA   "), Written);  // the same record twice
  EXPECT_EQ(CLEARDELETED(j.table, 2), Written);
  endAction(j.table);
  const std::string afterBoth = j.now();

  UndoOutcome o = undoAction(j.table, j.action(2), false);
  EXPECT_EQ(o.restored, 4);
  EXPECT_TRUE(o.changedSince.empty());
  std::string expected = j.original;
  expected[j.at(1)] = '*';  // action 1 stays
  EXPECT_EQ(j.now(), expected);

  // The undo is action 3; undoing it brings action 2 back.
  JournalAction undo = j.action(3);
  EXPECT_EQ(undo.kind, ActionKind::Undo);
  EXPECT_EQ(undo.undoes, 2u);
  EXPECT_EQ(undo.changeCount, 4);
  EXPECT_EQ(undoAction(j.table, undo, false).restored, 4);
  EXPECT_EQ(j.now(), afterBoth);
}

TEST(Journal, UndoLeavesAloneWhatAnotherProgramChangedSince) {
  Journaled j;
  beginAction(j.table, ActionKind::Automatic, "");
  for (int n : {1, 3, 4}) EXPECT_EQ(MARKDELETED(j.table, n), Written);
  EXPECT_EQ(j.rewrite(2, "DENVER  "), Written);
  endAction(j.table);
  // Another program recalls record 3, rewrites a field of record 2, and
  // changes a field of record 4 while it stays deleted.
  otherProgramWrites("T.DBF", j.at(3), " ");
  otherProgramWrites("T.DBF", j.at(2) + 1, "JONAS");
  otherProgramWrites("T.DBF", j.at(4) + 11, "SALEM ");
  const std::string changed = j.now();

  UndoOutcome dry = undoAction(j.table, j.action(1), true);
  EXPECT_EQ(j.now(), changed) << "a dry run writes nothing";
  UndoOutcome o = undoAction(j.table, j.action(1), false);
  for (const UndoOutcome* r : {&dry, &o}) {
    EXPECT_EQ(r->restored, 1);       // record 1
    EXPECT_EQ(r->alreadyBefore, 1);  // record 3 already holds its blank
    EXPECT_EQ(r->changedSince, (std::vector<int64_t>{2, 4}));
  }
  std::string expected = changed;
  expected[j.at(1)] = ' ';
  EXPECT_EQ(j.now(), expected);
}

TEST(Journal, UndoLeavesALockedRecordAlone) {
  Journaled j;
  beginAction(j.table, ActionKind::Automatic, "");
  EXPECT_EQ(MARKDELETED(j.table, 1), Written);
  EXPECT_EQ(MARKDELETED(j.table, 3), Written);
  endAction(j.table);
  const JournalAction a = j.action(1);
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t pid = fork();
  if (pid == 0) {
    platform::File other;
    other.open("T.DBF", platform::File::Mode::ReadWrite);
    bool locked = other.lockRange(static_cast<int64_t>(j.at(3)) + 1, j.table.RecordLength()) ==
                  platform::LockResult::Locked;
    char c = locked ? 'y' : 'n';
    (void)!write(ready[1], &c, 1);
    (void)!read(release[0], &c, 1);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  UndoOutcome o = undoAction(j.table, a, false);
  (void)!write(release[1], "x", 1);
  waitpid(pid, nullptr, 0);
  EXPECT_EQ(o.restored, 1);
  EXPECT_EQ(o.locked, std::vector<int64_t>{3});
  EXPECT_EQ(j.now()[j.at(1)], ' ');
  EXPECT_EQ(j.now()[j.at(3)], '*');
}

TEST(Journal, DamagedOrForeignJournalsAreRefusedWithTheirReason) {
  struct Case {
    const char* what;
    std::function<void(std::string&)> spoil;
    JournalContents::Status status;
    const char* problem;
  } cases[] = {
      {"a byte of an entry edited", [](std::string& b) { b[b.size() - 50] ^= 0x01; },
       JournalContents::Status::Damaged, "fails its checksum"},
      {"an entry's length edited", [](std::string& b) { b[journal::kHeaderSize + 2] = 0x7f; },
       JournalContents::Status::Damaged, "impossible length"},
      {"the header of another table",
       [](std::string& b) {
         b[14] = 99;  // another record length, with a header checksum that fits
         uint32_t crc = journal::crc32(b.data(), 60);
         for (int k = 0; k < 4; ++k) b[60 + k] = static_cast<char>((crc >> (8 * k)) & 0xff);
       },
       JournalContents::Status::Foreign, "another table"},
      {"the journal of a table of the same fields under another name",
       [](std::string& b) {
         b.replace(24, 32, std::string("U.DBF") + std::string(27, '\0'));
         uint32_t crc = journal::crc32(b.data(), 60);
         for (int k = 0; k < 4; ++k) b[60 + k] = static_cast<char>((crc >> (8 * k)) & 0xff);
       },
       JournalContents::Status::Foreign, "another table (U.DBF)"},
      {"not a journal", [](std::string& b) { b.replace(0, 8, "GARBAGE!"); }, JournalContents::Status::Foreign,
       "not a journal"},
      {"the header edited", [](std::string& b) { b[30] = 'X'; }, JournalContents::Status::Foreign,
       "header is damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Journaled j;
    EXPECT_EQ(MARKDELETED(j.table, 1), Written);
    EXPECT_EQ(MARKDELETED(j.table, 3), Written);
    std::string bytes = readBytes("T.TWJ");
    c.spoil(bytes);
    writeBytes("T.TWJ", bytes);
    j.open();
    JournalContents read = readJournal(j.table, 1);
    EXPECT_EQ(read.status, c.status);
    EXPECT_NE(read.problem.find(c.problem), std::string::npos) << read.problem;
    EXPECT_TRUE(read.actions.empty() || read.status == JournalContents::Status::Damaged);
    if (c.status == JournalContents::Status::Foreign) {
      // Nothing more is written beside a journal that is not this table's.
      const std::string table = j.now();
      EXPECT_EQ(CLEARDELETED(j.table, 2), NotJournaled);
      EXPECT_EQ(j.now(), table);
      EXPECT_NE(j.table.Journal.Failure.find("--no-journal"), std::string::npos);
    }
  }
}

// A writer that stopped in the middle of its entry leaves it cut short; the
// entries appended after it are read, the cut one is left out and said.
TEST(Journal, AnEntryCutShortWithEntriesAfterItIsLeftOut) {
  Journaled j;
  EXPECT_EQ(MARKDELETED(j.table, 1), Written);
  resetJournal(j.table);
  std::string bytes = readBytes("T.TWJ");
  for (size_t cut : {10u, 46u}) {  // within the entry, and within its length field
    writeBytes("T.TWJ", bytes.substr(0, bytes.size() - cut));
    resetJournal(j.table);
    EXPECT_EQ(MARKDELETED(j.table, 3), Written);
    JournalContents read = readJournal(j.table, 2);
    ASSERT_EQ(read.status, JournalContents::Status::Usable) << cut << " " << read.problem;
    EXPECT_NE(read.problem.find("cut short at byte " + std::to_string(bytes.size() - 48)), std::string::npos)
        << read.problem;
    ASSERT_EQ(read.actions.size(), 2u) << cut;
    EXPECT_EQ(read.actions[0].changeCount, 0) << cut;
    EXPECT_EQ(read.actions[1].number, 2u) << cut;
    EXPECT_EQ(read.actions[1].changeCount, 1) << cut;
    resetJournal(j.table);
    CLEARDELETED(j.table, 3);
  }
}

// Nothing more goes into a damaged journal: the change is refused.
TEST(Journal, ADamagedJournalTakesNoMoreChanges) {
  Journaled j;
  EXPECT_EQ(MARKDELETED(j.table, 1), Written);
  resetJournal(j.table);
  std::string bytes = readBytes("T.TWJ");
  bytes[bytes.size() - 20] ^= 0x01;
  writeBytes("T.TWJ", bytes);
  const std::string table = j.now();
  EXPECT_EQ(MARKDELETED(j.table, 3), NotJournaled);
  EXPECT_EQ(j.now(), table);
  EXPECT_EQ(readBytes("T.TWJ"), bytes);
  EXPECT_NE(j.table.Journal.Failure.find("is damaged"), std::string::npos) << j.table.Journal.Failure;
}

// Once a record's newest change cannot be taken back, its older changes
// are left alone too: another program deleted the record again after this
// action deleted and recalled it, and that deletion stays.
TEST(Journal, AnUndoStopsAtARecordsFirstChangeLeftAlone) {
  Journaled j;
  ASSERT_EQ(j.now()[j.at(1)], ' ');
  beginAction(j.table, ActionKind::Interactive, "");
  EXPECT_EQ(MARKDELETED(j.table, 1), Written);
  EXPECT_EQ(CLEARDELETED(j.table, 1), Written);
  endAction(j.table);
  otherProgramWrites("T.DBF", j.at(1), "*");
  const std::string table = j.now();
  UndoOutcome o = undoAction(j.table, j.action(1), false);
  EXPECT_EQ(o.restored, 0);
  EXPECT_EQ(j.now(), table);
  EXPECT_EQ(o.changedSince, std::vector<int64_t>{1});
}

// A journal removed or emptied while the program runs (its changes need no
// undo any more) is begun again at the next action, not written on unseen.
TEST(Journal, AJournalRemovedOrEmptiedMeanwhileIsBegunAgain) {
  for (const bool emptied : {false, true}) {
    SCOPED_TRACE(emptied ? "emptied" : "removed");
    Journaled j;
    beginAction(j.table, ActionKind::Interactive, "");
    EXPECT_EQ(MARKDELETED(j.table, 1), Written);
    endAction(j.table);
    if (emptied) {
      writeBytes("T.TWJ", "");
    } else {
      std::filesystem::remove("T.TWJ");
    }
    beginAction(j.table, ActionKind::Interactive, "");
    EXPECT_EQ(MARKDELETED(j.table, 3), Written);
    endAction(j.table);
    JournalContents read = readJournal(j.table, 1);
    ASSERT_EQ(read.status, JournalContents::Status::Usable) << read.problem;
    ASSERT_EQ(read.actions.size(), 1u);
    ASSERT_EQ(read.actions[0].changes.size(), 1u);
    EXPECT_EQ(read.actions[0].changes[0].record, 3);
  }
}

// Another copy of the program undoes the same action and deletes its
// records again while this undo runs (after it read the journal): the
// deletions of that later search are not taken back.
TEST(Journal, AnUndoLeavesAloneWhatAnotherCopyChangesWhileItRuns) {
  Journaled j;
  beginAction(j.table, ActionKind::Automatic, "");
  EXPECT_EQ(MARKDELETED(j.table, 1), Written);
  EXPECT_EQ(MARKDELETED(j.table, 3), Written);
  endAction(j.table);
  const JournalAction first = j.action(1);
  {
    TableState other;
    other.TableName = "T.DBF";
    ASSERT_EQ(OPENDBF(other), 0);
    EXPECT_EQ(undoAction(other, first, false).restored, 2);
    beginAction(other, ActionKind::Automatic, "");
    EXPECT_EQ(MARKDELETED(other, 1), Written);
    EXPECT_EQ(MARKDELETED(other, 3), Written);
    endAction(other);
  }
  const std::string table = j.now();
  UndoOutcome o = undoAction(j.table, first, false);
  EXPECT_EQ(o.restored, 0);
  EXPECT_EQ(o.changedSince, (std::vector<int64_t>{1, 3}));
  EXPECT_EQ(j.now(), table);
}

// Two tables whose names differ in letter case only (T.DBF beside t.dbf,
// or beside T.dbf): each keeps its changes in a journal of its own, and an
// undo of one leaves the other as it is.
TEST(Journal, TablesWhoseNamesDifferInCaseOnlyKeepJournalsOfTheirOwn) {
  const struct {
    const char* other;
    const char* journal;       // of T.DBF
    const char* otherJournal;  // of the other
  } cases[] = {
      {"t.dbf", "T.TWJ", "t.TWJ"},
      // Only the extension differs: the journals keep the whole names.
      {"T.dbf", "T.DBF.TWJ", "T.dbf.TWJ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.other);
    Journaled j;
    writeBytes(c.other, j.original);
    TableState other;
    other.TableName = c.other;
    ASSERT_EQ(OPENDBF(other), 0);
    beginAction(j.table, ActionKind::Automatic, "");
    EXPECT_EQ(MARKDELETED(j.table, 1), Written);
    endAction(j.table);
    beginAction(other, ActionKind::Automatic, "");
    EXPECT_EQ(MARKDELETED(other, 3), Written);
    endAction(other);
    EXPECT_TRUE(std::filesystem::exists(c.journal));
    EXPECT_TRUE(std::filesystem::exists(c.otherJournal));
    const JournalContents ofOther = readJournal(other, 1);
    ASSERT_EQ(ofOther.status, JournalContents::Status::Usable) << ofOther.problem;
    ASSERT_EQ(ofOther.actions.size(), 1u);
    EXPECT_EQ(ofOther.actions[0].changes.at(0).record, 3);
    const std::string table = j.now();
    EXPECT_EQ(undoAction(other, ofOther.actions[0], false).restored, 1);
    EXPECT_EQ(readBytes(c.other), j.original);
    EXPECT_EQ(j.now(), table);
    // A journal written for the other one is refused, not taken for its own.
    std::filesystem::remove(c.otherJournal);
    std::filesystem::copy_file(c.journal, c.otherJournal);
    EXPECT_EQ(readJournal(other, 1).status, JournalContents::Status::Foreign);
    other.TableFile.close();
  }
}

TEST(Journal, AnUndoStoppedAndRunAgainTakesBackTheRest) {
  Journaled j;
  beginAction(j.table, ActionKind::Interactive, "");
  EXPECT_EQ(j.rewrite(1, "PARIS   "), Written);
  EXPECT_EQ(MARKDELETED(j.table, 1), Written);
  endAction(j.table);
  int asked = 0;
  UndoOutcome first = undoAction(j.table, j.action(1), false, [&asked] { return asked++ >= 1; });
  EXPECT_TRUE(first.stopped);
  EXPECT_EQ(first.restored, 1);
  UndoOutcome again = undoAction(j.table, j.action(1), false);
  EXPECT_EQ(again.restored, 1);
  EXPECT_EQ(again.alreadyBefore, 1);
  EXPECT_TRUE(again.changedSince.empty());
  EXPECT_EQ(j.now(), j.original);
}

// Records another program appended after the table was opened, then
// changed by an action, are taken back like the others.
TEST(Journal, AnUndoReachesRecordsAppendedSinceTheTableWasOpened) {
  Journaled j;
  const int64_t count = j.table.RecCount;
  TableState other;
  other.TableName = "T.DBF";
  ASSERT_EQ(OPENDBF(other), 0);
  std::string record;
  readRecord(other, 1, record);
  const std::string image = j.now();
  std::string grown = image.substr(0, j.at(static_cast<int>(count) + 1)) + record + "\x1a";
  const uint32_t n = static_cast<uint32_t>(count + 1);
  for (int k = 0; k < 4; ++k) grown[4 + k] = static_cast<char>((n >> (8 * k)) & 0xff);
  other.TableFile.close();
  writeBytes("T.DBF", grown);
  // Another copy of the program, which sees the new record, deletes it.
  TableState second;
  second.TableName = "T.DBF";
  ASSERT_EQ(OPENDBF(second), 0);
  beginAction(second, ActionKind::Automatic, "");
  EXPECT_EQ(MARKDELETED(second, count + 1), Written);
  endAction(second);
  second.TableFile.close();
  UndoOutcome o = undoAction(j.table, j.action(1), false);
  EXPECT_EQ(o.restored, 1);
  EXPECT_TRUE(o.changedSince.empty());
  EXPECT_EQ(j.now(), grown);
}

// A table keeps the journal it has when a twin whose name differs in the
// case of .DBF alone comes beside it; the newcomer's goes under its whole
// name.
TEST(Journal, AJournalStaysWithItsTableWhenATwinComes) {
  Journaled j;
  EXPECT_EQ(MARKDELETED(j.table, 1), Written);
  resetJournal(j.table);
  writeBytes("T.dbf", j.original);
  TableState twin;
  twin.TableName = "T.dbf";
  ASSERT_EQ(OPENDBF(twin), 0);
  EXPECT_EQ(MARKDELETED(twin, 3), Written);
  EXPECT_TRUE(std::filesystem::exists("T.dbf.TWJ"));
  const JournalContents own = readJournal(j.table, 1);
  ASSERT_EQ(own.status, JournalContents::Status::Usable) << own.problem;
  ASSERT_EQ(own.actions.size(), 1u);
  EXPECT_EQ(own.actions[0].changes.at(0).record, 1);
  const JournalContents ofTwin = readJournal(twin, 1);
  ASSERT_EQ(ofTwin.actions.size(), 1u);
  EXPECT_EQ(ofTwin.actions[0].changes.at(0).record, 3);
  twin.TableFile.close();
}

// A long UTF-8 name is kept in the header up to the last character that
// fits whole, and the journal is still the table's own.
TEST(Journal, ALongNameKeepsWholeCharactersInTheHeader) {
  Journaled j;
  const std::string name = "東京都千代田区丸の内一丁目.DBF";  // 3 bytes a character
  std::filesystem::copy_file("T.DBF", name);
  TableState table;
  table.TableName = name;
  ASSERT_EQ(OPENDBF(table), 0);
  EXPECT_EQ(MARKDELETED(table, 1), Written);
  const JournalContents read = readJournal(table, 1);
  ASSERT_EQ(read.status, JournalContents::Status::Usable) << read.problem;
  ASSERT_EQ(read.actions.size(), 1u);
  EXPECT_EQ(read.actions[0].tableName, name.substr(0, 30));
}

TEST(Journal, TheTableNamedInAnotherCaseIsTheSameTable) {
  Journaled j;
  EXPECT_EQ(MARKDELETED(j.table, 1), Written);
  resetJournal(j.table);
  j.table.TableName = "t.dbf";
  EXPECT_EQ(readJournal(j.table, 1).status, JournalContents::Status::Usable);
  EXPECT_EQ(MARKDELETED(j.table, 3), Written);
}

TEST(Journal, ALastEntryCutShortIsLeftOutAndSaid) {
  Journaled j;
  EXPECT_EQ(MARKDELETED(j.table, 1), Written);
  EXPECT_EQ(MARKDELETED(j.table, 3), Written);
  std::string bytes = readBytes("T.TWJ");
  writeBytes("T.TWJ", bytes.substr(0, bytes.size() - 10));
  JournalContents read = readJournal(j.table, 1);
  ASSERT_EQ(read.status, JournalContents::Status::Usable);
  EXPECT_EQ(read.cutAt, static_cast<int64_t>(bytes.size()) - 48);
  EXPECT_NE(read.problem.find("middle of an entry"), std::string::npos) << read.problem;
  ASSERT_EQ(read.actions.size(), 1u);
  EXPECT_EQ(read.actions[0].changeCount, 1);
}

TEST(Journal, AnEmptyJournalHoldsNothingAndTakesTheNextChange) {
  // What a kill between the journal's creation and its header leaves.
  Journaled j;
  writeBytes("T.TWJ", "");
  EXPECT_EQ(readJournal(j.table).status, JournalContents::Status::Missing);
  EXPECT_EQ(MARKDELETED(j.table, 1), Written);
  EXPECT_EQ(j.action(1).changeCount, 1);
}

TEST(Journal, OffOrUnwritable) {
  {
    Journaled j;
    j.table.Journal.Enabled = false;
    EXPECT_EQ(MARKDELETED(j.table, 1), Written);
    EXPECT_EQ(j.journalSize(), -1) << "no journal is written";
  }
  {
    Journaled j;
    std::filesystem::create_directory("T.TWJ");
    const std::string table = j.now();
    EXPECT_EQ(MARKDELETED(j.table, 1), NotJournaled);
    EXPECT_EQ(CLEARDELETED(j.table, 2), NotJournaled);
    EXPECT_EQ(j.rewrite(3, "DENVER  "), NotJournaled);
    int64_t refused = 0;
    EXPECT_EQ(moveField(j.table, 1, 3, 1, FieldMove::Swap, refused), NotJournaled);
    EXPECT_EQ(j.now(), table) << "a change that cannot be journaled is not made";
    EXPECT_NE(j.table.Journal.Failure.find("T.TWJ cannot be written"), std::string::npos) << j.table.Journal.Failure;
  }
}

TEST(Journal, ChecksumIsTheStandardCrc32AtEveryLengthAndAlignment) {
  EXPECT_EQ(journal::crc32("", 0), 0u);
  EXPECT_EQ(journal::crc32("a", 1), 0xE8B7BE43u);
  EXPECT_EQ(journal::crc32("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(journal::crc32("The quick brown fox jumps over the lazy dog", 43), 0x414FA339u);
  // Against the byte-at-a-time definition, over the lengths and start
  // offsets where the eight-byte steps and the tail meet.
  const auto bitwise = [](const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
      c ^= p[i];
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
  };
  std::vector<uint8_t> bytes(200);
  uint32_t seed = 12345;
  for (uint8_t& b : bytes) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
  for (size_t at = 0; at < 8; ++at)
    for (size_t n = 0; n + at <= bytes.size(); n += (n < 40 ? 1 : 13))
      ASSERT_EQ(journal::crc32(bytes.data() + at, n), bitwise(bytes.data() + at, n)) << "at " << at << " n " << n;
}

TEST(Journal, NameBesideTheTable) {
  struct Case {
    const char* table;
    const char* journal;
  } cases[] = {{"CUSTZIP.dbf", "CUSTZIP.TWJ"}, {"data/T.DBF", "data/T.TWJ"}, {"NOEXT", "NOEXT.TWJ"},
               {"a.b/NOEXT", "a.b/NOEXT.TWJ"}, {"C:\\DATA\\T.DBF", "C:\\DATA\\T.TWJ"},
               {"CUSTOMER.DAT", "CUSTOMER.DAT.TWJ"}, {"data/T.bak", "data/T.bak.TWJ"}};
  for (const Case& c : cases) EXPECT_EQ(journalName(c.table), c.journal) << c.table;
}

}  // namespace
}  // namespace twinx
