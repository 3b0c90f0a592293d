// The record writers: exactly the bytes they own, and nothing while another
// process holds a lock over the record's range.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "table/dbf.hpp"
#include "table/journal.hpp"
#include "table/view.hpp"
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
  t.records = {"SMITH     BOSTON  ", "JONES     DALLAS  ", "BROWN     MIAMI   "};
  t.deleted = {false, true, false};
  return t;
}

struct OpenSample {
  TempDir dir;
  TableState table;
  std::string before;
  explicit OpenSample(const TableImage& image = sample()) {
    before = buildTable(image);
    writeBytes("T.DBF", before);
    table.TableName = "T.DBF";
    EXPECT_EQ(OPENDBF(table), 0);
  }
  // Offset of record n's first byte.
  size_t at(int n) const { return static_cast<size_t>(table.HeaderLength + (n - 1) * table.RecordLength()); }
  std::string now() const { return readBytes("T.DBF"); }
  // Record n as the table held it when it was opened (as a window drew it).
  std::string record(int n) const { return before.substr(at(n), static_cast<size_t>(table.RecordLength())); }
};

int markDeleted(TableState& table, int64_t n) { return MARKDELETED(table, n); }

TEST(Writers, WriteExactlyTheirBytes) {
  struct Case {
    const char* what;
    int (*write)(TableState&, int64_t);
    int record;
    char mark;
  } cases[] = {
      {"mark a live record", markDeleted, 1, '*'},
      {"mark a deleted record again", markDeleted, 2, '*'},
      {"clear a deleted record", CLEARDELETED, 2, ' '},
      {"clear a live record", CLEARDELETED, 3, ' '},
      {"recall a deleted record", recallDeleted, 2, ' '},
  };
  for (const Case& c : cases) {
    OpenSample s;
    EXPECT_EQ(c.write(s.table, c.record), 0) << c.what;
    std::string expected = s.before;
    expected[s.at(c.record)] = c.mark;
    EXPECT_EQ(s.now(), expected) << c.what;
  }
  OpenSample s;
  EXPECT_EQ(recallDeleted(s.table, 3), NotDeleted) << "a live record is not recalled";
  EXPECT_EQ(s.now(), s.before);
  std::string record = " WHITE     DENVER  ";
  EXPECT_EQ(WRITERECORD(s.table, 3, record), 0);
  std::string expected = s.before;
  expected.replace(s.at(3), record.size(), record);
  EXPECT_EQ(s.now(), expected);
}

TEST(Writers, RefuseWhatIsNoRecordStart) {
  OpenSample s;
  std::string image = s.before;
  image[s.at(3)] = 'X';  // a damaged delete mark
  writeBytes("T.DBF", image);
  EXPECT_EQ(MARKDELETED(s.table, 3), NoRecordStart);
  EXPECT_EQ(CLEARDELETED(s.table, 3), NoRecordStart);
  EXPECT_EQ(MARKDELETED(s.table, 4), NoRecordStart);  // past the end of the table
  EXPECT_EQ(MARKDELETED(s.table, 0), NoRecordStart);
  EXPECT_EQ(WRITERECORD(s.table, 1, " SHORT"), NoRecordStart);  // would overwrite record 2
  EXPECT_EQ(s.now(), image);
}

// Opens T.DBF anew, as another program would, and takes a write lock over
// [offset, offset + length). The file is left open: in a child process the
// lock holds until the child ends.
bool openAndLock(int64_t offset, int64_t length) {
  int fd = ::open("T.DBF", O_RDWR);
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = offset;
  fl.l_len = length;
  return fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// A child process that holds a write lock over [offset, offset + length)
// of T.DBF through its own open file description until it is told to go.
class LockHolder {
 public:
  LockHolder(int64_t offset, int64_t length) {
    int ready[2], done[2];
    EXPECT_EQ(::pipe(ready), 0);
    EXPECT_EQ(::pipe(done), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(done[1]);
      char ok = openAndLock(offset, length) ? 'y' : 'n';
      (void)!::write(ready[1], &ok, 1);
      char go;
      (void)!::read(done[0], &go, 1);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(done[0]);
    char ok = 'n';
    EXPECT_EQ(::read(ready[0], &ok, 1), 1);
    EXPECT_EQ(ok, 'y') << "the child could not take its lock";
    ::close(ready[0]);
    done_ = done[1];
  }
  ~LockHolder() {
    ::close(done_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }

 private:
  pid_t pid_ = -1;
  int done_ = -1;
};

// Whether a second process, through its own open file description, can
// take a write lock over [offset, offset + length) of T.DBF right now.
bool anotherProcessCanLock(int64_t offset, int64_t length) {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(openAndLock(offset, length) ? 0 : 1);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A table whose records 1, 2 and 4 are equal and 3 differs.
TableImage pairs() {
  TableImage t;
  t.fields = {{"NAME", 'C', 10}, {"CITY", 'C', 8}};
  t.records = {"SMITH     BOSTON  ", "SMITH     BOSTON  ", "JONES     DALLAS  ", "SMITH     BOSTON  "};
  return t;
}

bool sameBytes(const std::string& top, const std::string& bottom) { return top == bottom; }

// The changes of action 1 of the table's journal, kind and record of each.
std::string journaled(const TableState& table) {
  std::string out;
  for (const JournalAction& a : readJournal(table, 1).actions)
    for (const JournalChange& c : a.changes)
      out += std::to_string(static_cast<int>(c.kind)) + ":" + std::to_string(c.record) + " ";
  return out;
}

// Deletions a pass gathers wait, their records locked and their marks
// shown to this program alone, until they are written together; a record
// of theirs locked again has them written first.
TEST(Writers, GatheredDeletionsWaitUnderTheirLocksUntilWritten) {
  OpenSample s(pairs());
  const int64_t length = s.table.RecordLength();
  const auto lockable = [&](int n) { return anotherProcessCanLock(static_cast<int64_t>(s.at(n)) + 1, length); };
  const auto noLine = [] { return true; };
  beginAction(s.table, ActionKind::Automatic, "");
  RecordView view(s.table);
  gatherDeletions(s.table, true);
  std::string bottomNow, record;
  EXPECT_EQ(deleteDuplicate(s.table, 1, 2, sameBytes, noLine, bottomNow, &view), Written);
  EXPECT_EQ(deleteDuplicate(s.table, 1, 4, sameBytes, noLine, bottomNow, &view), Written) << "the same top again";
  EXPECT_EQ(s.now(), s.before) << "nothing is written yet";
  EXPECT_EQ(journaled(s.table), "") << "no change entry yet";
  EXPECT_FALSE(lockable(1));
  EXPECT_FALSE(lockable(2));
  EXPECT_FALSE(lockable(4));
  EXPECT_TRUE(lockable(3)) << "a record of no deletion stays free";
  EXPECT_TRUE(readRecord(s.table, 2, record));
  EXPECT_EQ(record[0], '*') << "this program sees the marks";
  EXPECT_TRUE(view.read(4, record));
  EXPECT_EQ(record[0], '*');

  EXPECT_EQ(deleteDuplicate(s.table, 2, 1, sameBytes, noLine, bottomNow, &view), NoLongerDuplicate);
  std::string expected = s.before;
  expected[s.at(2)] = expected[s.at(4)] = '*';
  EXPECT_EQ(s.now(), expected);
  EXPECT_EQ(journaled(s.table), "1:2 1:4 ");
  EXPECT_TRUE(s.table.Pending.List.empty());
  for (int n : {1, 2, 3, 4}) EXPECT_TRUE(lockable(n)) << n;

  // Any other write into the table has them written first.
  EXPECT_EQ(recallDeleted(s.table, 4), Written);
  EXPECT_EQ(deleteDuplicate(s.table, 1, 4, sameBytes, noLine, bottomNow, &view), Written);
  EXPECT_EQ(recallDeleted(s.table, 4), Written);
  EXPECT_EQ(s.now()[s.at(4)], ' ') << "the recall comes after the deletion it follows";
  EXPECT_EQ(journaled(s.table), "1:2 1:4 2:4 1:4 2:4 ");
  EXPECT_TRUE(lockable(1));
  gatherDeletions(s.table, false);
}

// A program that ignores the locks changes a record of a waiting deletion,
// or cuts the table short: the mark goes only onto the record judged, and
// never past the file's end.
TEST(Writers, AWaitingDeletionIsWrittenOnlyOverTheRecordJudged) {
  struct Case {
    const char* what;
    std::function<void(platform::File&)> other;
    int64_t changed;
  } cases[] = {
      {"record 4 rewritten", [](platform::File& f) { f.writeAt(f.size() - 9, "DALLAS  ", 8); }, 1},
      {"record 4 cut off", [](platform::File& f) { f.truncate(f.size() - 20); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenSample s(pairs());
    RecordView view(s.table);
    gatherDeletions(s.table, true);
    std::string bottomNow;
    EXPECT_EQ(deleteDuplicate(s.table, 1, 4, sameBytes, [] { return true; }, bottomNow, &view), Written);
    platform::File other;
    ASSERT_TRUE(other.open("T.DBF", platform::File::Mode::ReadWrite));
    c.other(other);
    const std::string before = s.now();
    EXPECT_EQ(flushDeletions(s.table), 0) << "the journal took them";
    EXPECT_EQ(s.table.Pending.Changed, c.changed);
    EXPECT_EQ(s.now(), before) << "nothing was written";
    gatherDeletions(s.table, false);
  }
}

TEST(Writers, ADuplicateIsJudgedAgainAndReportedUnderBothLocks) {
  OpenSample s(pairs());
  const int64_t length = s.table.RecordLength();
  bool bottomFree = true, topWritable = true;
  char markSeen = 0;
  auto report = [&] {
    markSeen = s.now()[s.at(2)];
    bottomFree = anotherProcessCanLock(static_cast<int64_t>(s.at(2)) + 1, length);
    topWritable = anotherProcessCanLock(static_cast<int64_t>(s.at(1)) + 1, length);
    return true;
  };
  std::string bottomNow;
  EXPECT_EQ(deleteDuplicate(s.table, 1, 2, sameBytes, report, bottomNow), Written);
  EXPECT_EQ(markSeen, ' ') << "the report line comes before the mark";
  EXPECT_FALSE(bottomFree) << "the bottom record is locked while the report line is written";
  EXPECT_FALSE(topWritable) << "the top record cannot be changed meanwhile";
  EXPECT_EQ(bottomNow, "*SMITH     BOSTON  ");
  std::string expected = s.before;
  expected[s.at(2)] = '*';
  EXPECT_EQ(s.now(), expected);
}

TEST(Writers, APairNoLongerEqualUnderTheLocksIsLeftAlone) {
  struct Case {
    const char* what;
    int64_t top, bottom;
    std::function<void(std::string&, size_t top, size_t bottom)> change;  // another program's, before the lock
    bool reportWritten;
    int status;
  } cases[] = {
      {"an equal pair", 1, 2, [](std::string&, size_t, size_t) {}, true, Written},
      {"the bottom changed", 1, 2, [](std::string& f, size_t, size_t b) { f[b + 11] = 'N'; }, true, NoLongerDuplicate},
      {"the top changed", 1, 2, [](std::string& f, size_t t, size_t) { f[t + 18] = 'X'; }, true, NoLongerDuplicate},
      {"the bottom deleted", 1, 2, [](std::string& f, size_t, size_t b) { f[b] = '*'; }, true, NoLongerDuplicate},
      {"the top deleted", 1, 2, [](std::string& f, size_t t, size_t) { f[t] = '*'; }, true, NoLongerDuplicate},
      {"the bottom no record start", 1, 2, [](std::string& f, size_t, size_t b) { f[b] = 'X'; }, true, NoRecordStart},
      {"a record with itself", 2, 2, [](std::string&, size_t, size_t) {}, true, NoRecordStart},
      {"a pair far apart", 1, 4, [](std::string&, size_t, size_t) {}, true, Written},
      {"the report line not written", 1, 2, [](std::string&, size_t, size_t) {}, false, ReportFailed},
  };
  for (const bool throughView : {false, true})
  for (const Case& c : cases) {
    OpenSample s(pairs());
    RecordView view(s.table);
    const size_t bottomAt = s.at(static_cast<int>(c.bottom));
    std::string changed;
    s.table.BeforeLock = [&](int64_t n) {
      EXPECT_EQ(n, c.bottom) << c.what;
      changed = s.now();
      c.change(changed, s.at(static_cast<int>(c.top)), bottomAt);
      writeBytes("T.DBF", changed);
    };
    int reports = 0;
    std::string bottomNow;
    const int status = deleteDuplicate(s.table, c.top, c.bottom, sameBytes, [&] {
      ++reports;
      return c.reportWritten;
    }, bottomNow, throughView ? &view : nullptr);
    EXPECT_EQ(status, c.status) << c.what;
    EXPECT_EQ(reports, status == Written || status == ReportFailed ? 1 : 0) << c.what;
    if (changed.empty()) changed = s.before;  // refused before the lock
    if (status == Written) changed[bottomAt] = '*';
    EXPECT_EQ(s.now(), changed) << c.what << ": at most the mark is written";
    if (status != NoRecordStart) EXPECT_EQ(bottomNow, s.now().substr(bottomAt, 19)) << c.what;
  }
}

// A pair is read under its locks as two reads of a record would read it,
// whether the records stand side by side, far apart or in either order,
// and whether another program cut the table inside or between them; so it
// is through a pass's view, which was mapped before the cut.
TEST(Writers, APairIsJudgedOnWhatTheTableHoldsOfEachRecord) {
  TableImage image;
  image.fields = {{"NAME", 'C', 10}, {"CITY", 'C', 8}};
  image.records.assign(1500, "SMITH     BOSTON  ");  // 19-byte records, 28 500 bytes
  image.endOfFile = false;
  struct Case {
    const char* what;
    int64_t top, bottom;
    int64_t cutInside;  // record the cut falls in, 0 none
    int64_t cutAt;      // bytes of it left
    int status;
  } cases[] = {
      {"side by side", 7, 8, 0, 0, Written},
      {"side by side, upwards", 8, 7, 0, 0, Written},
      {"a few apart", 3, 40, 0, 0, Written},
      {"far apart", 2, 1400, 0, 0, Written},
      {"far apart, upwards", 1400, 2, 0, 0, Written},
      {"the bottom cut short", 7, 8, 8, 18, NoRecordStart},
      {"the bottom cut after its mark", 7, 8, 8, 1, NoRecordStart},
      {"the bottom whole up to the end", 7, 8, 9, 0, Written},
      {"the top cut short, upwards", 8, 7, 8, 10, NoRecordStart},
      {"the bottom cut off between them", 3, 40, 20, 0, NoRecordStart},
      {"the top cut off, far apart", 1400, 2, 900, 5, NoRecordStart},
      {"the bottom cut short, far apart", 2, 1400, 1400, 18, NoRecordStart},
  };
  for (const bool throughView : {false, true})
  for (const Case& c : cases) {
    OpenSample s(image);
    // The pass's view, mapped before the cut.
    RecordView view(s.table);
    std::string cut;
    s.table.BeforeLock = [&](int64_t) {
      if (c.cutInside == 0) return;
      cut = s.now().substr(0, s.at(static_cast<int>(c.cutInside)) + static_cast<size_t>(c.cutAt));
      writeBytes("T.DBF", cut);
    };
    std::string bottomNow;
    int reports = 0;
    const int status = deleteDuplicate(s.table, c.top, c.bottom, sameBytes, [&] { return ++reports > 0; }, bottomNow,
                                       throughView ? &view : nullptr);
    EXPECT_EQ(status, c.status) << c.what << (throughView ? ", through the view" : "");
    std::string expected = cut.empty() ? s.before : cut;
    if (c.status == Written) {
      expected[s.at(static_cast<int>(c.bottom))] = '*';
      EXPECT_EQ(bottomNow, "*SMITH     BOSTON  ") << c.what;
    }
    EXPECT_EQ(reports, c.status == Written ? 1 : 0) << c.what;
    EXPECT_EQ(s.now(), expected) << c.what << ": at most the mark is written, never past the end";
    const int64_t length = s.table.RecordLength();
    for (int64_t n : {c.top, c.bottom, (c.top + c.bottom) / 2})
      EXPECT_TRUE(anotherProcessCanLock(static_cast<int64_t>(s.at(static_cast<int>(n))) + 1, length))
          << c.what << ", record " << n << " still locked";
  }
}

// Records 1 and 3 of sample() are the pair; NAME (field 1) is moved while
// another program, between the read that drew the pair and the locks,
// changes one of them.
TEST(Writers, AFieldIsMovedOnTheRecordsAsTheyStandUnderTheLocks) {
  struct Case {
    const char* what;
    FieldMove how;
    int changed;        // record another program changes, 0 none
    size_t offset;      // where in the record
    const char* bytes;  // what it writes there
    const char* top;         // record 1 afterwards
    const char* bottom;      // record 3 afterwards
  } cases[] = {
      {"a swap", FieldMove::Swap, 0, 0, "", " BROWN     BOSTON  ", " SMITH     MIAMI   "},
      {"a swap, the top's city changed", FieldMove::Swap, 1, 11, "TULSA   ",
       " BROWN     TULSA   ", " SMITH     MIAMI   "},
      {"a swap, the bottom's city changed", FieldMove::Swap, 3, 11, "DENVER  ",
       " BROWN     BOSTON  ", " SMITH     DENVER  "},
      {"a swap, the bottom deleted", FieldMove::Swap, 3, 0, "*", " BROWN     BOSTON  ", "*SMITH     MIAMI   "},
      {"to the bottom, the top's city changed", FieldMove::ToBottom, 1, 11, "TULSA   ",
       " SMITH     TULSA   ", " SMITH     MIAMI   "},
      {"to the bottom, the bottom's city changed", FieldMove::ToBottom, 3, 11, "DENVER  ",
       " SMITH     BOSTON  ", " SMITH     DENVER  "},
      {"to the bottom, the value moved changed", FieldMove::ToBottom, 1, 1, "WHITE",
       " WHITE     BOSTON  ", " WHITE     MIAMI   "},
      {"to the top, the top's city changed", FieldMove::ToTop, 1, 11, "TULSA   ",
       " BROWN     TULSA   ", " BROWN     MIAMI   "},
      {"to the top, the bottom's city changed", FieldMove::ToTop, 3, 11, "DENVER  ",
       " BROWN     BOSTON  ", " BROWN     DENVER  "},
      {"to the top, the top deleted", FieldMove::ToTop, 1, 0, "*", "*BROWN     BOSTON  ", " BROWN     MIAMI   "},
  };
  for (const Case& c : cases) {
    OpenSample s;
    std::vector<int64_t> locked;
    s.table.BeforeLock = [&](int64_t n) {
      locked.push_back(n);
      if (locked.size() > 1 || c.changed == 0) return;
      std::string image = s.now();
      image.replace(s.at(c.changed) + c.offset, std::strlen(c.bytes), c.bytes);
      writeBytes("T.DBF", image);
    };
    int64_t refused = -1;
    EXPECT_EQ(moveField(s.table, 1, 3, 1, c.how, refused), Written) << c.what;
    EXPECT_EQ(refused, 0) << c.what;
    EXPECT_EQ(locked, (std::vector<int64_t>{1, 3})) << c.what;
    EXPECT_EQ(s.now().substr(s.at(1), 19), c.top) << c.what;
    EXPECT_EQ(s.now().substr(s.at(3), 19), c.bottom) << c.what;
    EXPECT_EQ(s.now().substr(s.at(2), 19), s.before.substr(s.at(2), 19)) << c.what;
  }
}

TEST(Writers, AFieldMoveWithARecordItCannotLockWritesNothing) {
  struct Case {
    const char* what;
    FieldMove how;
    int64_t top, bottom, locked;
  } cases[] = {
      {"a swap, the top locked", FieldMove::Swap, 1, 3, 1},
      {"a swap, the bottom locked", FieldMove::Swap, 1, 3, 3},
      {"a swap upwards, the lower record locked", FieldMove::Swap, 3, 1, 1},
      {"to the bottom, the top it reads locked", FieldMove::ToBottom, 1, 3, 1},
      {"to the bottom, the bottom locked", FieldMove::ToBottom, 1, 3, 3},
      {"to the top, the top locked", FieldMove::ToTop, 1, 3, 1},
      {"to the top, the bottom it reads locked", FieldMove::ToTop, 1, 3, 3},
  };
  for (const Case& c : cases) {
    OpenSample s;
    const int64_t length = s.table.RecordLength();
    {
      LockHolder other(static_cast<int64_t>(s.at(static_cast<int>(c.locked))) + 1, length);
      int64_t refused = 0;
      EXPECT_EQ(moveField(s.table, c.top, c.bottom, 1, c.how, refused), RecordLocked) << c.what;
      EXPECT_EQ(refused, c.locked) << c.what;
      EXPECT_EQ(s.now(), s.before) << c.what;
    }
    for (int n = 1; n <= 3; ++n)
      EXPECT_TRUE(anotherProcessCanLock(static_cast<int64_t>(s.at(n)) + 1, length)) << c.what << ", record " << n;
  }
  // A record that holds no record start refuses the move as well.
  OpenSample s;
  std::string image = s.before;
  image[s.at(3)] = 'X';
  writeBytes("T.DBF", image);
  int64_t refused = 0;
  EXPECT_EQ(moveField(s.table, 1, 3, 1, FieldMove::Swap, refused), NoRecordStart);
  EXPECT_EQ(refused, 3);
  EXPECT_EQ(s.now(), image);
}

TEST(Writers, EveryWriterReleasesItsLocks) {
  struct Case {
    const char* what;
    std::function<int(OpenSample&)> write;
    int status;
  } cases[] = {
      {"a mark", [](OpenSample& s) { return MARKDELETED(s.table, 2); }, Written},
      {"a mark cleared", [](OpenSample& s) { return CLEARDELETED(s.table, 2); }, Written},
      {"a whole record", [](OpenSample& s) { return WRITERECORD(s.table, 2, " WHITE     DENVER  "); }, Written},
      {"a field swapped",
       [](OpenSample& s) {
         int64_t refused = 0;
         return moveField(s.table, 3, 2, 1, FieldMove::Swap, refused);
       },
       Written},
      {"a mark on a damaged record",
       [](OpenSample& s) {
         std::string image = s.now();
         image[s.at(2)] = 'X';
         writeBytes("T.DBF", image);
         return MARKDELETED(s.table, 2);
       },
       NoRecordStart},
      {"a duplicate deleted",
       [](OpenSample& s) {
         std::string now;
         return deleteDuplicate(s.table, 1, 2, sameBytes, [] { return true; }, now);
       },
       Written},
      {"a pair no longer equal",
       [](OpenSample& s) {
         std::string now;
         return deleteDuplicate(s.table, 3, 2, sameBytes, [] { return true; }, now);
       },
       NoLongerDuplicate},
      {"a report line not written",
       [](OpenSample& s) {
         std::string now;
         return deleteDuplicate(s.table, 1, 2, sameBytes, [] { return false; }, now);
       },
       ReportFailed},
      {"one record of a pair deleted, its partner below",
       [](OpenSample& s) { return markPairDeleted(s.table, 2, s.record(2), 3, s.record(3)); }, Written},
      {"one record of a pair deleted, its partner above",
       [](OpenSample& s) { return markPairDeleted(s.table, 3, s.record(3), 1, s.record(1)); }, Written},
      {"a pair whose partner changed",
       [](OpenSample& s) { return markPairDeleted(s.table, 3, s.record(3), 2, " SMITH     TULSA   "); },
       PartnerChanged},
  };
  for (const Case& c : cases) {
    OpenSample s(pairs());
    EXPECT_EQ(c.write(s), c.status) << c.what;
    const int64_t length = s.table.RecordLength();
    for (int n = 1; n <= 3; ++n)
      EXPECT_TRUE(anotherProcessCanLock(static_cast<int64_t>(s.at(n)) + 1, length)) << c.what << ", record " << n;
  }
}

// Another program replaces the table by renaming a new file over its name,
// as editors save, or removes it: this program's file is unlinked, and a
// change written there would be lost with a success reported. Every writer
// refuses from its next look at the name on, the reason where a journal's
// refusal stands; nothing reaches either file or the journal.
TEST(Writers, NothingIsWrittenIntoATableAnotherProgramReplaced) {
  struct Case {
    const char* what;
    std::function<int(OpenSample&)> write;
  } cases[] = {
      {"a mark", [](OpenSample& s) { return MARKDELETED(s.table, 2); }},
      {"a mark cleared", [](OpenSample& s) { return CLEARDELETED(s.table, 2); }},
      {"a mark of a record shown", [](OpenSample& s) { return markShownDeleted(s.table, 2, s.record(2)); }},
      {"one record of a pair", [](OpenSample& s) { return markPairDeleted(s.table, 2, s.record(2), 1, s.record(1)); }},
      {"a whole record", [](OpenSample& s) { return WRITERECORD(s.table, 2, " WHITE     DENVER  "); }},
      {"a field swapped",
       [](OpenSample& s) {
         int64_t refused = 0;
         return moveField(s.table, 3, 2, 1, FieldMove::Swap, refused);
       }},
      {"a recall",
       [](OpenSample& s) {
         beginAction(s.table, ActionKind::Recall, "");
         return recallDeleted(s.table, 2);
       }},
      {"a duplicate deleted",
       [](OpenSample& s) {
         beginAction(s.table, ActionKind::Automatic, "");
         std::string now;
         return deleteDuplicate(s.table, 1, 2, sameBytes, [] { return true; }, now);
       }},
      {"an undo's write",
       [](OpenSample& s) {
         beginAction(s.table, ActionKind::Undo, "");
         JournalChange c;
         c.record = 2;
         c.offset = static_cast<int64_t>(s.at(2));
         c.before = " ";
         c.after = "*";
         return RESTOREBYTES(s.table, c);
       }},
  };
  for (const bool removed : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (removed ? ", the table removed" : ", the table replaced"));
      OpenSample s(pairs());
      const std::string copy = s.before;
      if (removed) {
        ASSERT_EQ(::unlink("T.DBF"), 0);
      } else {
        writeBytes("new.tmp", copy);
        ASSERT_EQ(::rename("new.tmp", "T.DBF"), 0);
      }
      EXPECT_EQ(c.write(s), NotJournaled);
      EXPECT_NE(s.table.Journal.Failure.find("T.DBF was replaced or removed by another program"), std::string::npos)
          << s.table.Journal.Failure;
      std::string old(s.before.size(), '\0');
      EXPECT_EQ(s.table.TableFile.readAt(0, old.data(), static_cast<int64_t>(old.size())),
                static_cast<int64_t>(old.size()));
      EXPECT_EQ(old, s.before) << "the old file";
      if (!removed) EXPECT_EQ(s.now(), copy) << "the file now named";
      EXPECT_FALSE(platform::fileExists("T.TWJ"));
      // It stays refused, name looked up or not, until the table is opened
      // again.
      EXPECT_EQ(MARKDELETED(s.table, 3), NotJournaled);
      if (!removed) {
        EXPECT_EQ(OPENDBF(s.table), 0);
        EXPECT_EQ(MARKDELETED(s.table, 3), Written);
        EXPECT_EQ(s.now()[s.at(3)], '*');
      }
    }
  }
}

// Deletions gathered before another program replaced the table are given
// up at the next look at its name, as deletions the journal did not take.
TEST(Writers, GatheredDeletionsAreGivenUpWhenTheTableIsReplaced) {
  OpenSample s(pairs());
  beginAction(s.table, ActionKind::Automatic, "");
  RecordView view(s.table);
  gatherDeletions(s.table, true);
  std::string bottomNow;
  EXPECT_EQ(deleteDuplicate(s.table, 1, 2, sameBytes, [] { return true; }, bottomNow, &view), Written);
  writeBytes("new.tmp", s.before);
  ASSERT_EQ(::rename("new.tmp", "T.DBF"), 0);
  s.table.NameCheckDue = true;  // a look at the keyboard
  EXPECT_EQ(flushDeletions(s.table), 1);
  EXPECT_EQ(s.table.Pending.Dropped, 1);
  EXPECT_TRUE(s.table.Pending.List.empty());
  std::string old(s.before.size(), '\0');
  s.table.TableFile.readAt(0, old.data(), static_cast<int64_t>(old.size()));
  EXPECT_EQ(old, s.before);
  EXPECT_EQ(journaled(s.table), "") << "no change entry";
  gatherDeletions(s.table, false);
  const int64_t length = s.table.RecordLength();
  for (int n = 1; n <= 2; ++n)
    EXPECT_TRUE(anotherProcessCanLock(static_cast<int64_t>(s.at(n)) + 1, length)) << "record " << n;
}

// A table opened for reading only is never written: it needs no look.
TEST(Writers, AReadOnlyTableHoldsItsMarksWhateverTheNameLeadsTo) {
  TempDir dir;
  writeBytes("T.DBF", buildTable(pairs()));
  TableState table;
  table.TableName = "T.DBF";
  table.ReadOnly = true;
  ASSERT_EQ(OPENDBF(table), 0);
  ASSERT_EQ(::unlink("T.DBF"), 0);
  EXPECT_EQ(MARKDELETED(table, 2), Written);
  std::string record;
  EXPECT_TRUE(readRecord(table, 2, record));
  EXPECT_EQ(record[0], '*');
}

TEST(Writers, LockedByAnotherProcess) {
  OpenSample s;
  const int64_t p = static_cast<int64_t>(s.at(2)) + 1;  // 1-based position of record 2
  const int64_t length = s.table.RecordLength();
  struct Case {
    const char* what;
    int64_t offset, length;
  } cases[] = {
      {"the record's whole range", p, length},
      {"its last byte (the next record's first)", p + length - 1, 1},
      {"its second byte", p, 1},
  };
  for (const Case& c : cases) {
    LockHolder other(c.offset, c.length);
    bool reported = false;
    std::string now;
    const auto report = [&] { return reported = true; };
    EXPECT_EQ(MARKDELETED(s.table, 2), RecordLocked) << c.what;
    EXPECT_EQ(deleteDuplicate(s.table, 3, 2, sameBytes, report, now), RecordLocked) << c.what;
    EXPECT_EQ(deleteDuplicate(s.table, 2, 3, sameBytes, report, now), RecordLocked) << c.what << " (the top)";
    EXPECT_FALSE(reported) << "the report line is written only when the locks are held";
    EXPECT_EQ(CLEARDELETED(s.table, 2), RecordLocked) << c.what;
    EXPECT_EQ(recallDeleted(s.table, 2), RecordLocked) << c.what;
    EXPECT_EQ(WRITERECORD(s.table, 2, " WHITE     DENVER  "), RecordLocked) << c.what;
    // A record of a pair is not deleted while its partner is being written.
    EXPECT_EQ(markPairDeleted(s.table, 2, s.record(2), 3, s.record(3)), RecordLocked) << c.what;
    EXPECT_EQ(markPairDeleted(s.table, 3, s.record(3), 2, s.record(2)), RecordLocked) << c.what << " (the partner)";
    EXPECT_EQ(markPairDeleted(s.table, 1, s.record(1), 2, s.record(2)), RecordLocked) << c.what << " (the partner)";
    EXPECT_EQ(s.now(), s.before) << c.what;
  }
  // The range starts one byte past the record's first byte: a lock on that
  // byte alone does not stop the record's writers, but it lies in the range
  // of the record before.
  LockHolder firstByte(p - 1, 1);
  EXPECT_EQ(CLEARDELETED(s.table, 2), 0);
  EXPECT_EQ(MARKDELETED(s.table, 1), RecordLocked);
  std::string expected = s.before;
  expected[s.at(2)] = ' ';
  EXPECT_EQ(s.now(), expected);
}

}  // namespace
}  // namespace twinx

namespace twinx {
namespace {

TEST(ReadAhead, ServesWhatTheTableHoldsAfterWritesAndNeverAcrossPasses) {
  OpenSample s;
  std::string record;
  ASSERT_TRUE(readRecordAhead(s.table, 1, record));
  EXPECT_EQ(record, " SMITH     BOSTON  ");
  EXPECT_EQ(MARKDELETED(s.table, 3), 0);  // a write of this program patches the block
  ASSERT_TRUE(readRecordAhead(s.table, 3, record));
  EXPECT_EQ(record[0], '*');
  // Another program rewrites record 2; a new pass must see it.
  std::string changed = s.now();
  changed.replace(s.at(2), 19, " GREEN     DENVER  ");
  writeBytes("T.DBF", changed);
  forgetReadAhead(s.table);
  ASSERT_TRUE(readRecordAhead(s.table, 2, record));
  EXPECT_EQ(record, " GREEN     DENVER  ");
  // Another table opened in the same state never serves the old block.
  ASSERT_TRUE(readRecordAhead(s.table, 1, record));
  writeBytes("U.DBF", buildTable([] {
               TableImage t = sample();
               t.records[0] = "WHITE     TULSA   ";
               return t;
             }()));
  s.table.TableName = "U.DBF";
  ASSERT_EQ(OPENDBF(s.table), 0);
  ASSERT_TRUE(readRecordAhead(s.table, 1, record));
  EXPECT_EQ(record, " WHITE     TULSA   ");
}

}  // namespace
}  // namespace twinx
