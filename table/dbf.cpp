// The .DBF table: header checks, field table, records and locked writes.
//
// A table file is a header, its field descriptors, then the records. All
// numbers are little-endian and unsigned.
//
// The header (its first 32 bytes):
//   offset size meaning
//    0      1   version byte. Any value opens; it only chooses the memo
//               file (table/memo.cpp): F5 hex a .FPT, 8B a dBASE IV .DBT,
//               83 a dBASE III .DBT, any other a .DBT whose blocks tell
//               their layout.
//    1      1   year of the last update: writers store years since 1900 or
//               the year modulo 100; any value (see updateDate)
//    2      1   month of the last update: above 12 it is no table
//    3      1   day of the last update, shown as it stands
//    4      4   the writer's record count: the table holds the whole
//               records after the header, fewer only when this count is
//               smaller and a byte 1A hex follows its last record
//    8      2   header length: the offset of record 1; the header must lie
//               inside the file
//   10      2   record length, the delete mark included: at least 1
//   29      1   language driver: the table's code page (table/codepage.cpp)
// The other bytes up to 31 are not read. The first 512 header bytes are
// kept with the open table (TableHeader).
//
// The field descriptors, 32 bytes each, the first at offset 32: those
// that stand before a descriptor starting with the terminator 0D hex, and
// no more than the header length holds ((header length - 32) / 32); the
// bytes after the terminator are no fields. 1 to 128 fields; 129 make it
// no table. Of each descriptor the first 18 bytes are kept:
//   offset size meaning
//    0     11   field name, zero filled; its first 10 bytes name the field
//   11      1   field type: C, N, D, L, M (memo), ...
//   16      1   length, or its low byte for a C field (below)
//   17      1   decimals; for a C field the high byte of its length when
//               the lengths read so add up to the record length less the
//               delete mark, otherwise nothing (a C field then is as long
//               as byte 16 says, and has no decimals)
// The fields' lengths must not add up to more than the record length less
// the delete mark.
//
// Record n (1-based) starts at header length + (n - 1) * record length:
// the delete mark (blank live, "*" deleted), then the fields in descriptor
// order, without separators. A byte 1A hex may end the records.
#include "table/dbf.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <utility>

#include "platform/console.hpp"
#include "platform/text.hpp"
#include "table/view.hpp"

namespace twinx {

namespace {

// Offsets of the header.
constexpr size_t kVersionAt = 0;
constexpr size_t kMonthAt = 2;
constexpr size_t kRecordCountAt = 4;
constexpr size_t kHeaderLengthAt = 8;
constexpr size_t kRecordLengthAt = 10;
// The header's fixed part and each field descriptor are this long.
constexpr int kHeaderPart = 32;
constexpr int kDescriptorSize = 32;
constexpr unsigned kMostMonth = 12;
// Enough header bytes for 128 descriptors and one more, to tell a 129th.
constexpr int64_t kHeaderBytesRead = kHeaderPart + kDescriptorSize * (kMostFields + 1);
constexpr uint8_t kDescriptorEnd = 0x0D;
constexpr uint8_t kEndOfFile = 0x1A;

// The offset of field descriptor f (1-based) in the header.
size_t descriptorAt(int f) { return static_cast<size_t>(kHeaderPart + kDescriptorSize * (f - 1)); }

unsigned byteAt(const std::string& s, size_t i) { return static_cast<uint8_t>(s[i]); }
unsigned word16(const std::string& s, size_t i) { return byteAt(s, i) | (byteAt(s, i + 1) << 8); }
uint32_t word32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

[[noreturn]] void writeFailed(const platform::File& file) {
  throw platform::IoFailure(file.lastError() ? file.lastError() : 61, "table write failed");
}

// Lock the range that every copy of the program locks for record position
// P: it starts at the 0-based offset P (the byte after the record's first
// byte) and is one record long. Only a lock violation stops a write.
bool lockRecord(TableState& table, int64_t p) {
  return table.TableFile.lockRange(p, table.RecordLength()) != platform::LockResult::Violation;
}

// True when the table may no longer be written: its name leads to another
// file, or to none, since another program removed it or renamed a new file
// over it; a write would go into the unlinked file and be lost. The name is
// looked up only when a look is due (NameCheckDue), once per action or per
// look at the keyboard of a pass, never per record. Once it failed, every
// writer refuses until the table is opened again; the reason is left where
// the callers look for why a change was refused, as for a journal that
// cannot be written. A table opened for reading only is never written.
bool tableReplaced(TableState& table) {
  if (table.ReadOnly) return false;
  if (!table.Replaced && table.NameCheckDue) {
    table.NameCheckDue = false;
    table.Replaced = !table.TableFile.isNamed(table.TableName);
  }
  if (table.Replaced)
    table.Journal.Failure = "The table " + table.TableName +
                            " was replaced or removed by another program; it must be opened again.";
  return table.Replaced;
}

// Keeps the records read ahead what the file holds after a write of
// `size` bytes at the start of record n.
void patchReadAhead(TableState& table, int64_t n, const char* bytes, size_t size) {
  if (n < table.ReadAheadFirst || n >= table.ReadAheadFirst + table.ReadAheadCount) return;
  size_t offset = static_cast<size_t>(n - table.ReadAheadFirst) * static_cast<size_t>(table.RecordLength());
  std::memcpy(table.ReadAhead.data() + offset, bytes, size);
}

constexpr int64_t kReadAheadBytes = 64 * 1024;


bool fillReadAhead(TableState& table, int64_t n) {
  const int64_t length = table.RecordLength();
  int64_t count = std::max<int64_t>(1, kReadAheadBytes / length);
  count = std::min(count, std::max<int64_t>(1, table.RecCount - n + 1));
  table.ReadAhead.resize(static_cast<size_t>(count * length));
  int64_t got = table.TableFile.readAt(SEEKRECORD(table, n) - 1, table.ReadAhead.data(), count * length);
  table.ReadAheadFirst = n;
  table.ReadAheadCount = got > 0 ? got / length : 0;
  overlayUnwrittenMarks(table, n, table.ReadAhead.data(), table.ReadAheadCount);
  return table.ReadAheadCount > 0;
}

uint32_t recordCrc(const std::string& record) { return journal::crc32(record.data(), record.size()); }

// The CRC of `record` as it stands once its delete mark is `mark`.
uint32_t markedCrc(std::string& record, char mark) {
  const char was = record[0];
  record[0] = mark;
  const uint32_t crc = recordCrc(record);
  record[0] = was;
  return crc;
}

// Two records lying at most this many bytes apart (from the first's start
// to the second's end) are read with one positioned read.
constexpr int64_t kPairSpanBytes = 16 * 1024;

// Records `top` and `bottom` (distinct, both 1 or more) into `topNow` and
// `bottomNow`, each exactly as readRecord reads it; true when both were
// read whole. Close together they come from one read of the span from the
// first to the last: a file hands out its bytes up to its end, so each
// record gets the bytes its own read would have got.
bool readPair(TableState& table, int64_t top, int64_t bottom, std::string& topNow, std::string& bottomNow) {
  const int64_t length = table.RecordLength();
  const int64_t first = std::min(top, bottom);
  const int64_t span = (std::max(top, bottom) - first + 1) * length;
  if (span > kPairSpanBytes) return readRecord(table, top, topNow) && readRecord(table, bottom, bottomNow);
  std::string bytes(static_cast<size_t>(span), ' ');
  int64_t got = table.TableFile.readAt(SEEKRECORD(table, first) - 1, bytes.data(), span);
  if (got < 0) got = 0;
  bool whole = true;
  for (auto [n, now] : {std::pair<int64_t, std::string*>{top, &topNow}, {bottom, &bottomNow}}) {
    const int64_t at = (n - first) * length;
    const int64_t part = std::clamp<int64_t>(got - at, 0, length);
    now->assign(static_cast<size_t>(length), ' ');
    std::copy_n(bytes.data() + at, part, now->data());
    if (part == length)
      overlayUnwrittenMarks(table, n, now->data(), 1);
    else
      whole = false;
  }
  return whole;
}

// The same through the view of a pass, which first takes the file's length
// as it is now (under the locks): a record the file holds whole is copied
// from the view's mapping, which shows the file's bytes as they are; one
// it does not hold is read as readRecord reads it.
bool readPairThrough(RecordView& view, int64_t top, int64_t bottom, std::string& topNow, std::string& bottomNow) {
  view.refresh();
  return view.read(top, topNow) && view.read(bottom, bottomNow);
}

// Releases the locks of records at positions `a` and `b` with one request
// over the span from the first to the last. The span holds no other lock
// of this program: a writer holds its locks for one write, and the program
// has one thread; another program's locks are not touched by an unlock.
void unlockPair(TableState& table, int64_t a, int64_t b) {
  const int64_t length = table.RecordLength();
  table.TableFile.unlockRange(std::min(a, b), std::max(a, b) - std::min(a, b) + length);
}

// Write the delete mark of record n, checking under the record lock that
// A read-only table keeps the mark it would write in memory, and no
// journal entry: nothing is changed.
int holdMark(TableState& table, int64_t n, char mark) {
  char current = 0;
  if (table.TableFile.readAt(SEEKRECORD(table, n) - 1, &current, 1) != 1) return NoRecordStart;
  overlayUnwrittenMarks(table, n, &current, 1);
  if (current != '*' && current != ' ') return NoRecordStart;
  table.HeldMarks[n] = mark;
  patchReadAhead(table, n, &mark, 1);
  return Written;
}

// The other record of a pair under review, as the screen shows it.
struct ShownPartner {
  int64_t n;
  const std::string& shown;
};

// Whether `now`, a record read under its lock, holds the bytes `shown`
// after its delete mark.
bool holdsShown(const std::string& shown, const std::string& now) {
  return shown.size() == now.size() && shown.compare(1, std::string::npos, now, 1) == 0;
}

// Write the delete mark of record n, checking under the record lock that
// the record still starts with a mark; the mark's journal entry is written
// under the lock too, before the mark. With `onlyAChange`, a record that
// carries `mark` already is left alone (NotDeleted). With `partner`, a
// read lock on the partner is held as well (the lower record is locked
// first, as moveField does) and the mark is written only while the partner
// holds the bytes shown, its mark included (else PartnerChanged): one that
// another program deleted or changed since is not what the user judged.
int writeMark(TableState& table, int64_t n, char mark, bool onlyAChange = false, const std::string* shown = nullptr,
              const ShownPartner* partner = nullptr) {
  if (n < 1 || !table.TableFile.isOpen() || (partner && (partner->n < 1 || partner->n == n))) return NoRecordStart;
  if (tableReplaced(table)) return NotJournaled;
  flushDeletions(table);
  if (table.ReadOnly) return holdMark(table, n, mark);
  if (table.BeforeLock) table.BeforeLock(n);
  const int64_t length = table.RecordLength();
  const int64_t p = SEEKRECORD(table, n);
  const int64_t q = partner ? SEEKRECORD(table, partner->n) : 0;
  const auto lockPartner = [&] {
    return table.TableFile.lockRangeShared(q, length) != platform::LockResult::Violation;
  };
  if (partner && partner->n < n) {
    if (!lockPartner()) return RecordLocked;
    if (!lockRecord(table, p)) {
      table.TableFile.unlockRange(q, length);
      return RecordLocked;
    }
  } else {
    if (!lockRecord(table, p)) return RecordLocked;
    if (partner && !lockPartner()) {
      table.TableFile.unlockRange(p, length);
      return RecordLocked;
    }
  }
  std::string record, other;
  int status = Written;
  if (!(partner ? readPair(table, n, partner->n, record, other) : readRecord(table, n, record)) ||
      (record[0] != '*' && record[0] != ' ')) {
    status = NoRecordStart;
  } else if (shown && !holdsShown(*shown, record)) {
    status = RecordChanged;
  } else if (partner && other != partner->shown) {
    status = PartnerChanged;
  } else if (onlyAChange && record[0] == mark) {
    status = NotDeleted;
  } else {
    const std::string before(1, record[0]);
    record[0] = mark;
    if (!journalChange(table, mark == '*' ? ChangeKind::Delete : ChangeKind::Undelete, n, p - 1, before,
                       std::string(1, mark), journaling(table.Journal) ? recordCrc(record) : 0))
      status = NotJournaled;
  }
  const int64_t written = status == Written ? table.TableFile.writeAt(p - 1, &mark, 1) : 1;
  if (partner)
    unlockPair(table, p, q);
  else
    table.TableFile.unlockRange(p, length);
  if (status != Written) return status;
  if (written != 1) writeFailed(table.TableFile);
  patchReadAhead(table, n, &mark, 1);
  return Written;
}

// The place of a journaled change inside its record, or -1 when it does not
// lie inside record n of this table.
int64_t placeInRecord(const TableState& table, const JournalChange& c) {
  if (c.record < 1 || c.record > table.RecCount || c.after.empty() || c.after.size() != c.before.size()) return -1;
  int64_t start = SEEKRECORD(table, c.record) - 1;
  if (c.offset < start || c.offset + static_cast<int64_t>(c.after.size()) > start + table.RecordLength()) return -1;
  return c.offset - start;
}

}  // namespace

bool readHeader(TableState& table, const std::string& header, int64_t fileSize) {
  if (header.size() < static_cast<size_t>(kHeaderPart)) return false;
  int recordLength = static_cast<int>(word16(header, kRecordLengthAt));
  int headerLength = static_cast<int>(word16(header, kHeaderLengthAt));
  if (recordLength < 1) return false;
  // Any year byte: writers store years since 1900 or the year modulo 100.
  if (byteAt(header, kMonthAt) > kMostMonth) return false;
  // The header, with its descriptors, must lie inside the file.
  if (headerLength > fileSize) return false;

  // The descriptors that stand before the terminator, at most as many as
  // the header length holds: bytes after the terminator are no fields.
  int most = headerLength >= kHeaderPart ? (headerLength - kHeaderPart) / kDescriptorSize : 0;
  most = std::min(most, kMostFields + 1);
  int count = 0;
  while (count < most) {
    size_t at = descriptorAt(count + 1);
    if (at + kDescriptorSize > header.size() || byteAt(header, at) == kDescriptorEnd) break;
    ++count;
  }
  if (count < 1 || count > kMostFields) return false;

  // The fields must fit in the record after its delete mark. A character
  // field's decimals byte is the high byte of its length only when the
  // lengths read so add up to the record: a dBASE III C(10) may carry a
  // decimals byte of 2, and is ten bytes long all the same.
  int lowSum = 0;
  int wideSum = 0;
  for (int i = 1; i <= count; ++i) {
    const size_t at = descriptorAt(i);
    const int low = static_cast<int>(byteAt(header, at + kFieldLengthAt));
    lowSum += low;
    wideSum += low + (byteAt(header, at + kFieldTypeAt) == 'C'
                          ? 256 * static_cast<int>(byteAt(header, at + kFieldDecimalsAt))
                          : 0);
  }
  const bool wide = wideSum == recordLength - 1;
  if ((wide ? wideSum : lowSum) > recordLength - 1) return false;

  table.TableVersion = static_cast<int>(byteAt(header, kVersionAt));
  table.FieldCount = count;
  table.FieldTable = {};
  for (int i = 1; i <= count; ++i) {
    std::memcpy(table.FieldTable[i].bytes.data(), header.data() + descriptorAt(i), kDescriptorBytesKept);
    table.FieldTable[i].lowByteLength = !wide;
  }
  table.RecordSize = recordLength;
  table.HeaderLength = headerLength;
  return true;
}

int64_t countRecords(int64_t fileSize, int64_t headerLength, int recordLength,
                     uint32_t headerCount, bool eofAfterHeaderCount) {
  if (recordLength < 1 || fileSize <= headerLength) return 0;
  int64_t whole = (fileSize - headerLength) / recordLength;
  if (headerCount < whole && eofAfterHeaderCount) return headerCount;
  return whole;
}

uint32_t headerRecordCount(const TableState& table) {
  if (table.TableHeader.size() < kRecordCountAt + 4) return 0;
  return word32(table.TableHeader.data() + kRecordCountAt);
}

std::string updateDate(int yearByte, int month, int day) {
  // Writers store years since 1900 or the year modulo 100.
  std::string year = yearByte >= 80 && yearByte <= 99 ? std::to_string(yearByte)
                     : yearByte >= 100                ? std::to_string(1900 + yearByte)
                                                      : std::to_string(2000 + yearByte);
  return std::to_string(month) + "/" + std::to_string(day) + "/" + year;
}

std::string DIRPART(const std::string& path) {
  size_t sep = path.find_last_of("\\/");
  // The case is kept: upper-casing a directory could name another one on a
  // case-sensitive file system.
  return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

bool lacksExtension(const std::string& path) {
  return path.substr(DIRPART(path).size()).find('.') == std::string::npos;
}

// The records of the table as the file holds it now (`fileSize` bytes):
// nothing is scanned, the count comes from the file length and, at most,
// one byte where the header's own count says the table ends.
static int64_t recordsNow(TableState& table, int64_t fileSize) {
  uint32_t headerCount = headerRecordCount(table);
  int64_t eofAt = table.HeaderLength + static_cast<int64_t>(headerCount) * table.RecordSize;
  char eof = 0;
  bool eofThere = eofAt < fileSize && table.TableFile.readAt(eofAt, &eof, 1) == 1 &&
                  static_cast<uint8_t>(eof) == kEndOfFile;
  return countRecords(fileSize, table.HeaderLength, table.RecordSize, headerCount, eofThere);
}

int OPENDBF(TableState& table) {
  table.TableFile.close();
  forgetReadAhead(table);
  resetJournal(table);
  table.HeldMarks.clear();
  table.Replaced = false;
  table.NameCheckDue = true;
  const auto mode = table.ReadOnly ? platform::File::Mode::Read : platform::File::Mode::ReadWrite;
  if (!table.ReadOnly && platform::CANOPEN(table.TableName)) return CannotOpen;
  if (!table.TableFile.open(table.TableName, mode)) return CannotOpen;

  std::string header(kHeaderBytesRead, '\0');
  int64_t got = table.TableFile.readAt(0, header.data(), kHeaderBytesRead);
  header.resize(got > 0 ? static_cast<size_t>(got) : 0);
  int64_t fileSize = table.TableFile.size();
  table.TableHeader.assign(kHeaderBytesKept, 0);
  std::copy_n(header.begin(), std::min<size_t>(header.size(), kHeaderBytesKept), table.TableHeader.begin());
  if (!readHeader(table, header, fileSize)) {
    table.TableFile.close();
    return NotATable;
  }

  table.RecordBuffer.assign(table.RecordSize, ' ');
  table.DataStart = table.HeaderLength + 1;
  table.TopFields.assign(table.FieldCount + 1, std::string());

  table.RecCount = recordsNow(table, fileSize);
  return TableOpened;
}

void recountRecords(TableState& table) {
  if (!table.TableFile.isOpen() || table.TableHeader.size() < 8) return;
  uint8_t count[4];
  if (table.TableFile.readAt(4, count, 4) != 4) return;
  std::copy_n(count, 4, table.TableHeader.begin() + 4);
  table.RecCount = recordsNow(table, table.TableFile.size());
}

int64_t SEEKRECORD(const TableState& table, int64_t n) {
  return (n - 1) * table.RecordLength() + table.DataStart;
}

int fieldPosition(const TableState& table, int f) {
  int p = 2;
  for (int i = 1; i < f && i <= table.FieldCount; ++i) p += table.FieldTable[i].length();
  return p;
}

void forgetReadAhead(TableState& table) {
  table.ReadAheadFirst = 0;
  table.ReadAheadCount = 0;
}

bool readRecordAhead(TableState& table, int64_t n, std::string& buffer) {
  if (n < 1 || !table.TableFile.isOpen()) return readRecord(table, n, buffer);
  if ((n < table.ReadAheadFirst || n >= table.ReadAheadFirst + table.ReadAheadCount) && !fillReadAhead(table, n))
    return readRecord(table, n, buffer);
  const size_t length = static_cast<size_t>(table.RecordLength());
  buffer.assign(table.ReadAhead, static_cast<size_t>(n - table.ReadAheadFirst) * length, length);
  return true;
}

bool readRecord(TableState& table, int64_t n, std::string& buffer) {
  size_t length = static_cast<size_t>(table.RecordLength());
  buffer.resize(length);
  int64_t got = 0;
  if (n >= 1 && table.TableFile.isOpen())
    got = table.TableFile.readAt(SEEKRECORD(table, n) - 1, buffer.data(), static_cast<int64_t>(length));
  if (got < 0) got = 0;
  if (static_cast<size_t>(got) == length) {
    overlayUnwrittenMarks(table, n, buffer.data(), 1);
    return true;
  }
  std::fill(buffer.begin() + got, buffer.end(), ' ');
  return false;
}

void SPLITRECORD(const TableState& table, const std::string& record, std::vector<std::string>& values) {
  values.resize(table.FieldCount + 1);
  values[0].assign(1, record.empty() ? ' ' : record[0]);
  size_t p = 1;
  for (int i = 1; i <= table.FieldCount; ++i) {
    size_t length = static_cast<size_t>(table.FieldTable[i].length());
    if (p >= record.size())
      values[i].clear();
    else
      values[i].assign(record, p, length);
    p += length;
  }
}

void JOINRECORD(const TableState& table, std::string& record, const std::vector<std::string>& values) {
  if (record.empty() || values.empty()) return;
  if (!values[0].empty()) record[0] = values[0][0];
  size_t p = 1;
  for (int i = 1; i <= table.FieldCount && i < static_cast<int>(values.size()) && p < record.size(); ++i) {
    size_t length = static_cast<size_t>(table.FieldTable[i].length());
    size_t count = std::min({values[i].size(), length, record.size() - p});
    record.replace(p, count, values[i], 0, count);
    p += length;
  }
}

int WRITERECORD(TableState& table, int64_t n, const std::string& record) {
  // A record of another length would overwrite its neighbours.
  if (n < 1 || !table.TableFile.isOpen() || static_cast<int>(record.size()) != table.RecordLength())
    return NoRecordStart;
  if (tableReplaced(table)) return NotJournaled;
  flushDeletions(table);
  if (table.BeforeLock) table.BeforeLock(n);
  int64_t p = SEEKRECORD(table, n);
  if (!lockRecord(table, p)) return RecordLocked;
  std::string before(record.size(), ' ');
  bool whole = table.TableFile.readAt(p - 1, before.data(), static_cast<int64_t>(before.size())) ==
               static_cast<int64_t>(before.size());
  if (!whole || !journalChange(table, ChangeKind::Rewrite, n, p - 1, before, record, recordCrc(record))) {
    table.TableFile.unlockRange(p, table.RecordLength());
    return whole ? NotJournaled : NoRecordStart;
  }
  int64_t written = table.TableFile.writeAt(p - 1, record.data(), static_cast<int64_t>(record.size()));
  table.TableFile.unlockRange(p, table.RecordLength());
  if (written != static_cast<int64_t>(record.size())) writeFailed(table.TableFile);
  patchReadAhead(table, n, record.data(), record.size());
  return Written;
}

int judgeChange(const TableState& table, const JournalChange& c, const std::string& record) {
  const int64_t at = placeInRecord(table, c);
  if (at < 0 || static_cast<int64_t>(record.size()) != table.RecordLength()) return NoRecordStart;
  const std::string now = record.substr(static_cast<size_t>(at), c.after.size());
  if (now == c.after && recordCrc(record) == c.recordCrc) return Written;
  return now == c.before ? AlreadyBefore : RecordChanged;
}

int RESTOREBYTES(TableState& table, const JournalChange& c, const std::function<bool(int64_t)>& changedElsewhere) {
  const int64_t at = placeInRecord(table, c);
  if (!table.TableFile.isOpen() || at < 0) return NoRecordStart;
  if (tableReplaced(table)) return NotJournaled;
  flushDeletions(table);
  if (table.BeforeLock) table.BeforeLock(c.record);
  int64_t p = SEEKRECORD(table, c.record);
  if (!lockRecord(table, p)) return RecordLocked;
  if (changedElsewhere && changedElsewhere(c.record)) {
    table.TableFile.unlockRange(p, table.RecordLength());
    return ChangedLater;
  }
  std::string record;
  int status = readRecord(table, c.record, record) ? judgeChange(table, c, record) : NoRecordStart;
  if (status == Written) {
    record.replace(static_cast<size_t>(at), c.before.size(), c.before);
    if (!journalChange(table, ChangeKind::Restore, c.record, c.offset, c.after, c.before, recordCrc(record)))
      status = NotJournaled;
  }
  int64_t written = status == Written
                        ? table.TableFile.writeAt(c.offset, c.before.data(), static_cast<int64_t>(c.before.size()))
                        : static_cast<int64_t>(c.before.size());
  table.TableFile.unlockRange(p, table.RecordLength());
  if (written != static_cast<int64_t>(c.before.size())) writeFailed(table.TableFile);
  if (status == Written) patchReadAhead(table, c.record, record.data(), record.size());
  return status;
}

// Each of these is an action of its own: the table's name is looked up
// before it writes.
int MARKDELETED(TableState& table, int64_t n) {
  table.NameCheckDue = true;
  return writeMark(table, n, '*');
}

int markShownDeleted(TableState& table, int64_t n, const std::string& shown) {
  table.NameCheckDue = true;
  return writeMark(table, n, '*', false, &shown);
}

int markPairDeleted(TableState& table, int64_t n, const std::string& shown, int64_t partner,
                    const std::string& partnerShown) {
  table.NameCheckDue = true;
  const ShownPartner other{partner, partnerShown};
  return writeMark(table, n, '*', false, &shown, &other);
}

int CLEARDELETED(TableState& table, int64_t n) {
  table.NameCheckDue = true;
  return writeMark(table, n, ' ');
}

int recallDeleted(TableState& table, int64_t n) { return writeMark(table, n, ' ', true); }

void overlayMarksHeld(const TableState& table, int64_t n, char* bytes, int64_t count) {
  const PendingDeletions& pending = table.Pending;
  if (!pending.List.empty()) {
    for (int64_t k = 0; k < count; ++k) {
      if (!pending.mayHold(n + k)) continue;
      for (const PendingDeletions::Deletion& d : pending.List)
        if (d.bottom == n + k) bytes[k * table.RecordLength()] = '*';
    }
  }
  if (table.HeldMarks.empty()) return;
  for (int64_t k = 0; k < count; ++k) {
    auto held = table.HeldMarks.find(n + k);
    if (held != table.HeldMarks.end()) bytes[k * table.RecordLength()] = held->second;
  }
}

namespace {

int64_t steadyNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

uint64_t filterBit(int64_t n) { return static_cast<uint64_t>(n) % PendingDeletions::kFilterBits; }

bool gatheredAsBottom(const PendingDeletions& pending, int64_t n) {
  if (!pending.mayHold(n)) return false;
  for (const PendingDeletions::Deletion& d : pending.List)
    if (d.bottom == n) return true;
  return false;
}

bool gatheredAsTop(const PendingDeletions& pending, int64_t n) {
  for (const PendingDeletions::Deletion& d : pending.List)
    if (d.top == n) return true;
  return false;
}

// A deletion decided and journaled into table.Pending waits there, with
// the locks of its pair, to be written with the others.
void gather1(TableState& table, RecordView* records, int64_t top, int64_t bottom, int64_t topAt, int64_t bottomAt,
             const std::string& judged) {
  PendingDeletions& pending = table.Pending;
  pending.Judged += judged;
  if (pending.List.empty()) {
    pending.Since = steadyNanos();
    pending.View = records;
    pending.LowestLock = std::min(topAt, bottomAt);
    pending.HighestLock = std::max(topAt, bottomAt);
  }
  pending.List.push_back({top, bottom, pending.Entries.size()});
  const uint64_t bit = filterBit(bottom);
  pending.Filter[bit / 64] |= uint64_t{1} << (bit % 64);
  pending.LowestLock = std::min({pending.LowestLock, topAt, bottomAt});
  pending.HighestLock = std::max({pending.HighestLock, topAt, bottomAt});
}

// Forgets the deletions gathered and releases their locks with one
// request; `written` tells for each whether its mark was written.
void releaseGathered(TableState& table, const std::vector<bool>& written) {
  PendingDeletions& pending = table.Pending;
  if (pending.List.empty()) return;
  // This program's locks in the span are all the gathered ones: a writer
  // holds its own only for its write, and the program has one thread;
  // another program's locks are not touched by an unlock.
  if (table.TableFile.isOpen())
    table.TableFile.unlockRange(pending.LowestLock, pending.HighestLock - pending.LowestLock + table.RecordLength());
  bool unmarked = false;
  for (size_t i = 0; i < pending.List.size(); ++i) {
    const uint64_t bit = filterBit(pending.List[i].bottom);
    pending.Filter[bit / 64] &= ~(uint64_t{1} << (bit % 64));
    unmarked = unmarked || !written[i];
  }
  pending.List.clear();
  pending.Entries.clear();
  pending.Judged.clear();
  pending.View = nullptr;
  // The records read ahead showed their marks: they are read again.
  if (unmarked) forgetReadAhead(table);
}

}  // namespace

void gatherDeletions(TableState& table, bool on) {
  // What is still gathered when gathering ends was never written: it is
  // let go, and its records stay as the file holds them.
  if (!on) releaseGathered(table, std::vector<bool>(table.Pending.List.size(), false));
  table.Pending.Gathering = on;
}

bool deletionsWaiting(const TableState& table, int64_t nanos) {
  return !table.Pending.List.empty() && steadyNanos() - table.Pending.Since >= nanos;
}

int64_t flushDeletions(TableState& table) {
  PendingDeletions& pending = table.Pending;
  if (pending.List.empty()) return 0;
  // Nothing goes into a table file that another has replaced: every
  // deletion gathered is given up, as when the journal takes none of them.
  if (tableReplaced(table)) {
    const int64_t dropped = static_cast<int64_t>(pending.List.size());
    releaseGathered(table, std::vector<bool>(pending.List.size(), false));
    pending.Dropped += dropped;
    return dropped;
  }
  // The entries first: a mark is written only once its entry is in the
  // journal.
  const size_t journaled = writeJournalEntries(table, pending.Entries);
  std::vector<bool> written(pending.List.size(), false);
  bool markLost = false;
  int64_t dropped = 0;
  // The locks are held, but a program that ignores them may have cut the
  // table short or rewritten it since: a mark goes only onto the record
  // judged, and never past the file's end.
  if (pending.View) pending.View->refresh();
  const size_t length = static_cast<size_t>(table.RecordLength());
  std::string now;
  for (size_t i = 0; i < pending.List.size(); ++i) {
    const PendingDeletions::Deletion& d = pending.List[i];
    if (d.entryEnd > journaled) {
      ++dropped;
      continue;
    }
    const char* judged = pending.Judged.data() + i * length;
    RecordView::Mark mark;
    if (pending.View) {
      mark = pending.View->writeMarkOver(d.bottom, '*', judged);
    } else if (!readRecord(table, d.bottom, now)) {
      mark = RecordView::Mark::Gone;
    } else if (now.compare(1, std::string::npos, judged + 1, length - 1) != 0) {
      mark = RecordView::Mark::Changed;
    } else {
      mark = table.TableFile.writeAt(SEEKRECORD(table, d.bottom) - 1, "*", 1) == 1 ? RecordView::Mark::Made
                                                                                   : RecordView::Mark::Failed;
    }
    if (mark == RecordView::Mark::Changed) {
      ++pending.Changed;
      continue;
    }
    written[i] = true;
    markLost = markLost || mark == RecordView::Mark::Failed;
  }
  releaseGathered(table, written);
  pending.Dropped += dropped;
  if (markLost) writeFailed(table.TableFile);
  return dropped;
}

int deleteDuplicate(TableState& table, int64_t top, int64_t bottom,
                    const std::function<bool(const std::string&, const std::string&)>& stillDuplicate,
                    const std::function<bool()>& report, std::string& bottomNow, RecordView* records) {
  // A record is never deleted as a duplicate of itself.
  if (top < 1 || bottom < 1 || top == bottom || !table.TableFile.isOpen()) return NoRecordStart;
  if (tableReplaced(table)) return NotJournaled;
  // A read-only table takes no locks: it holds its marks in memory.
  const bool locks = !table.ReadOnly;
  PendingDeletions& pending = table.Pending;
  const bool gather = pending.Gathering && records && locks;
  // The deletions gathered are written first unless this one joins them:
  // a record of theirs is locked again only once they are written (the top
  // of one may be the top of the next, whose read lock it already holds).
  if (!pending.List.empty() &&
      (!gather || records != pending.View || pending.List.size() >= kMostGathered ||
       gatheredAsBottom(pending, top) || gatheredAsBottom(pending, bottom) || gatheredAsTop(pending, bottom)) &&
      flushDeletions(table) > 0)
    return NotJournaled;
  if (table.BeforeLock) table.BeforeLock(bottom);
  const int64_t length = table.RecordLength();
  const int64_t bottomAt = SEEKRECORD(table, bottom), topAt = SEEKRECORD(table, top);
  // The top's read lock, when a gathered deletion holds it too, stays.
  const bool topHeld = gather && gatheredAsTop(pending, top);
  if (locks && !lockRecord(table, bottomAt)) return RecordLocked;
  // The read lock keeps other programs from changing the top record while
  // the pair is judged; other readers may share it.
  if (locks && !topHeld && table.TableFile.lockRangeShared(topAt, length) == platform::LockResult::Violation) {
    table.TableFile.unlockRange(bottomAt, length);
    return RecordLocked;
  }
  std::string topNow;
  int status = Written;
  bool markLost = false;
  if (!(records ? readPairThrough(*records, top, bottom, topNow, bottomNow)
                : readPair(table, top, bottom, topNow, bottomNow)))
    status = NoRecordStart;
  else if (bottomNow[0] != ' ' && bottomNow[0] != '*')
    status = NoRecordStart;
  else if (bottomNow[0] == '*' || topNow[0] != ' ' || !stillDuplicate(topNow, bottomNow))
    status = NoLongerDuplicate;
  else if (gather) {
    const uint32_t crc = journaling(table.Journal) ? markedCrc(bottomNow, '*') : 0;
    if (!journalChangeInto(table, pending.Entries, ChangeKind::Delete, bottom, bottomAt - 1, " ", "*", crc))
      status = NotJournaled;
    else if (!report())
      status = ReportFailed;
  } else if (locks && !journalChange(table, ChangeKind::Delete, bottom, bottomAt - 1, " ", "*",
                                     journaling(table.Journal) ? markedCrc(bottomNow, '*') : 0))
    status = NotJournaled;
  else if (!report())
    status = ReportFailed;
  else if (!locks)
    table.HeldMarks[bottom] = '*';
  else
    markLost = table.TableFile.writeAt(bottomAt - 1, "*", 1) != 1;
  if (gather && status == Written) {
    gather1(table, records, top, bottom, topAt, bottomAt, bottomNow);
  } else if (gather && !pending.List.empty()) {
    // Gathered deletions hold locks inside this pair's span: each of its
    // own is released by itself.
    table.TableFile.unlockRange(bottomAt, length);
    if (!topHeld) table.TableFile.unlockRange(topAt, length);
  } else if (locks) {
    unlockPair(table, topAt, bottomAt);
  }
  if (markLost) writeFailed(table.TableFile);
  if (status == Written) bottomNow[0] = '*';
  // What was read under the locks is what the table holds.
  if (status != NoRecordStart) {
    patchReadAhead(table, top, topNow.data(), topNow.size());
    patchReadAhead(table, bottom, bottomNow.data(), bottomNow.size());
  }
  return status;
}

int moveField(TableState& table, int64_t top, int64_t bottom, int f, FieldMove how, int64_t& refused) {
  refused = 0;
  if (top < 1 || bottom < 1 || top == bottom || f < 1 || f > table.FieldCount || !table.TableFile.isOpen())
    return NoRecordStart;
  // An action of its own: the table's name is looked up before it writes.
  table.NameCheckDue = true;
  if (tableReplaced(table)) return NotJournaled;
  flushDeletions(table);
  const bool writeTop = how != FieldMove::ToBottom, writeBottom = how != FieldMove::ToTop;
  const int64_t length = table.RecordLength();
  // The lower record is locked first, so that two copies of the program
  // working on one pair always lock it in the same order.
  struct Held {
    int64_t n;
    bool written;
  } order[2] = {{top, writeTop}, {bottom, writeBottom}};
  if (bottom < top) std::swap(order[0], order[1]);
  int held = 0;
  const auto release = [&] {
    while (held > 0) table.TableFile.unlockRange(SEEKRECORD(table, order[--held].n), length);
  };
  for (const Held& h : order) {
    if (table.BeforeLock) table.BeforeLock(h.n);
    const int64_t p = SEEKRECORD(table, h.n);
    // A record only read gets a read lock: nobody changes the value moved
    // out of it meanwhile, and other readers may share it.
    const platform::LockResult lock =
        h.written ? table.TableFile.lockRange(p, length) : table.TableFile.lockRangeShared(p, length);
    if (lock == platform::LockResult::Violation) {
      refused = h.n;
      release();
      return RecordLocked;
    }
    ++held;
  }

  std::string topNow, bottomNow;
  const bool topRead = readRecord(table, top, topNow), bottomRead = readRecord(table, bottom, bottomNow);
  const auto recordStart = [](bool read, const std::string& r) { return read && (r[0] == ' ' || r[0] == '*'); };
  if (!recordStart(topRead, topNow) || !recordStart(bottomRead, bottomNow)) {
    refused = recordStart(topRead, topNow) ? bottom : top;
    release();
    return NoRecordStart;
  }
  const size_t at = static_cast<size_t>(fieldPosition(table, f) - 1);
  const size_t width = static_cast<size_t>(table.FieldTable[f].length());
  const std::string topField = topNow.substr(at, width), bottomField = bottomNow.substr(at, width);
  std::string topAfter = topNow, bottomAfter = bottomNow;
  if (writeTop) topAfter.replace(at, width, bottomField);
  if (writeBottom) bottomAfter.replace(at, width, topField);
  // Only field f's bytes are written; the records' other bytes are what
  // the table holds under the locks anyway.
  const auto fieldAt = [&](int64_t n) { return SEEKRECORD(table, n) - 1 + static_cast<int64_t>(at); };
  const auto journal = [&](int64_t n, const std::string& before, const std::string& after, const std::string& record) {
    return journalChange(table, ChangeKind::Rewrite, n, fieldAt(n), before, after, recordCrc(record));
  };
  const auto writeField = [&](int64_t n, const std::string& bytes) {
    const int64_t size = static_cast<int64_t>(bytes.size());
    return table.TableFile.writeAt(fieldAt(n), bytes.data(), size) == size;
  };
  // Both entries come before either write, so that a journal that takes no
  // more refuses the move before anything is written.
  if ((writeTop && !journal(top, topField, bottomField, topAfter)) ||
      (writeBottom && !journal(bottom, bottomField, topField, bottomAfter))) {
    release();
    return NotJournaled;
  }
  if (writeTop && !writeField(top, bottomField)) {
    release();
    writeFailed(table.TableFile);
  }
  if (writeBottom && !writeField(bottom, topField)) {
    // Both records or neither: the top is taken back, journaled where the
    // journal still takes it, written back in any case.
    if (writeTop) {
      journal(top, bottomField, topField, topNow);
      writeField(top, topField);
    }
    release();
    writeFailed(table.TableFile);
  }
  release();
  topNow = topAfter;
  bottomNow = bottomAfter;
  patchReadAhead(table, top, topNow.data(), topNow.size());
  patchReadAhead(table, bottom, bottomNow.data(), bottomNow.size());
  return Written;
}

std::string FIELDNUMBER(const TableState& table, std::string& name) {
  if (name.size() < 10) name.append(10 - name.size(), '\0');
  if (name.size() > 10) return "0";
  const int f = fieldNumberOfName(table, upperAscii(name));
  return f == 0 ? "0" : numText(f);
}

int fieldNumberOfName(const TableState& table, const std::string& name10) {
  for (int f = 1; f <= table.FieldCount; ++f) {
    if (table.FieldTable[f].name() == name10) return f;
  }
  return 0;
}

void FIRSTMEMOFIELD(TableState& table) {
  table.MemoField = 0;
  for (int i = 1; i <= table.FieldCount; ++i) {
    if (table.FieldTable[i].type() == 'M') {
      table.MemoField = i;
      return;
    }
  }
}

void readTop(TableState& table) {
  readRecord(table, table.CurRec, table.RecordBuffer);
  SPLITRECORD(table, table.RecordBuffer, table.TopFields);
}

void readBottom(TableState& table) {
  readRecord(table, table.BottomRec, table.BottomBuffer);
  SPLITRECORD(table, table.BottomBuffer, table.BottomFields);
}

}  // namespace twinx
