// The record writers: exactly the bytes they own, and nothing while another
// process holds a lock over the record's range.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "table/dbf.hpp"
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
  OpenSample() {
    before = buildTable(sample());
    writeBytes("T.DBF", before);
    table.TableName = "T.DBF";
    EXPECT_EQ(OPENDBF(table), 0);
  }
  // Offset of record n's first byte.
  size_t at(int n) const { return static_cast<size_t>(table.HeaderLength + (n - 1) * table.RecordLength()); }
  std::string now() const { return readBytes("T.DBF"); }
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
  };
  for (const Case& c : cases) {
    OpenSample s;
    EXPECT_EQ(c.write(s.table, c.record), 0) << c.what;
    std::string expected = s.before;
    expected[s.at(c.record)] = c.mark;
    EXPECT_EQ(s.now(), expected) << c.what;
  }
  OpenSample s;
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
      int fd = ::open("T.DBF", O_RDWR);
      struct flock fl;
      std::memset(&fl, 0, sizeof fl);
      fl.l_type = F_WRLCK;
      fl.l_whence = SEEK_SET;
      fl.l_start = offset;
      fl.l_len = length;
      char ok = (fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &fl) == 0) ? 'y' : 'n';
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

TEST(Writers, TheStepUnderTheLockRunsBeforeTheMarkIsWritten) {
  OpenSample s;
  char markSeen = 0;
  EXPECT_EQ(MARKDELETED(s.table, 1, [&] { markSeen = s.now()[s.at(1)]; }), 0);
  EXPECT_EQ(markSeen, ' ');
  EXPECT_EQ(s.now()[s.at(1)], '*');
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
    EXPECT_EQ(MARKDELETED(s.table, 2, [&] { reported = true; }), RecordLocked) << c.what;
    EXPECT_FALSE(reported) << "the step under the lock runs only when the lock is held";
    EXPECT_EQ(CLEARDELETED(s.table, 2), RecordLocked) << c.what;
    EXPECT_EQ(WRITERECORD(s.table, 2, " WHITE     DENVER  "), RecordLocked) << c.what;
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
