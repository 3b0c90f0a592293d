#pragma once
// The .DBF table: header checks, field table, record positions, splitting
// and joining records, and the locked record writers.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "table/state.hpp"

namespace twinx {

class RecordView;

// Table statuses of OPENDBF.
constexpr int TableOpened = 0;
constexpr int NotATable = 1;
constexpr int CannotOpen = 10;

// Statuses of the record writers.
constexpr int Written = 0;
constexpr int RecordLocked = 85;
constexpr int NoRecordStart = -98;
// Further statuses of deleteDuplicate: the pair, read again under its
// locks, is no longer a live duplicate; the report line was not written.
constexpr int NoLongerDuplicate = 1;
constexpr int ReportFailed = -99;
// Not written because its journal entry could not be written, or because
// another program replaced or removed the table since it was opened (the
// reason is in table.Journal.Failure; see TableState::Replaced).
constexpr int NotJournaled = -97;
// Statuses of an undo's write: the record no longer holds the bytes the
// change wrote, or already holds the bytes from before it.
constexpr int RecordChanged = -96;
constexpr int AlreadyBefore = -95;
// Not written: under the record's lock, the journal shows that another
// action changed the record since the undo read it.
constexpr int ChangedLater = -94;
// Status of recallDeleted: the record is not deleted under its lock.
constexpr int NotDeleted = 2;
// Status of markPairDeleted: the other record of the pair is deleted, or
// no longer holds the bytes shown.
constexpr int PartnerChanged = -93;

// Opens TableName and fills the header, FieldTable, FieldCount, DataStart,
// RecordBuffer (record-length blanks), TopFields and RecCount. Returns 0,
// 1 (not a dBASE table) or 10 (cannot be opened); on 1 and 10 the file is
// closed again.
int OPENDBF(TableState& table);

// Checks a table header (at least its first 32 bytes, then as many bytes of
// the descriptors as the file holds) of a file of `fileSize` bytes; on
// success fills FieldCount, FieldTable, the record and header lengths and
// TableVersion. False when it is not a dBASE table.
bool readHeader(TableState& table, const std::string& header, int64_t fileSize);

// The records of a table: the whole records after the header, ending at an
// end-of-file byte that stands right after the header's own count when
// that count is smaller. `eofAfterHeaderCount` tells whether byte
// header length + headerCount * record length is 1A hex.
int64_t countRecords(int64_t fileSize, int64_t headerLength, int recordLength,
                     uint32_t headerCount, bool eofAfterHeaderCount);

// The header's own record count (offset 4), unsigned.
uint32_t headerRecordCount(const TableState& table);
// Counts the records again, from the header's count and the file's length
// as they are now (another program may have appended records).
void recountRecords(TableState& table);
// The date of the last update (header bytes 1..3) as the Info box shows
// it: m/d/yy for the year bytes 80..99, m/d/yyyy for the others.
std::string updateDate(int yearByte, int month, int day);
// Everything of `path` up to and including its last "\" or "/"; empty when
// it has none.
std::string DIRPART(const std::string& path);
// True when the last part of `path` has no "." (a table named without its
// extension).
bool lacksExtension(const std::string& path);

// 1-based position of record n's first byte in the file.
int64_t SEEKRECORD(const TableState& table, int64_t n);
// 1-based position of field f inside a record (2 for field 1).
int fieldPosition(const TableState& table, int f);

// Reads record n into `buffer` with one positioned read; the buffer is
// record-length long afterwards. False when the record cannot be read
// whole (the buffer then holds blanks where nothing was read).
bool readRecord(TableState& table, int64_t n, std::string& buffer);
// readRecord through a block of about 64 KiB of records read in one read,
// for passes that visit the table in record order. A pass starts with
// forgetReadAhead, so that it never sees bytes read before it began.
bool readRecordAhead(TableState& table, int64_t n, std::string& buffer);
void forgetReadAhead(TableState& table);

void SPLITRECORD(const TableState& table, const std::string& record, std::vector<std::string>& values);
void JOINRECORD(const TableState& table, std::string& record, const std::vector<std::string>& values);

// The writers, each under a lock of the record's range: 0 written,
// 85 locked by another program, -98 not a record start (the delete mark
// is read under the lock), -97 its journal entry could not be written or
// the table was replaced by another program (NotJournaled). Each change is
// journaled under the lock, before the table write.
int WRITERECORD(TableState& table, int64_t n, const std::string& record);
int MARKDELETED(TableState& table, int64_t n);
// MARKDELETED of a record the screen shows as `shown` (its bytes as they
// were read to be drawn): only while the record still holds them after its
// delete mark, RecordChanged when another program changed it since.
int markShownDeleted(TableState& table, int64_t n, const std::string& shown);
// markShownDeleted of one record of the pair under review, `partner` the
// other record of the pair as the screen shows it (`partnerShown`). As
// deleteDuplicate does, it holds a read lock on the partner while it
// decides (the lower record locked first, so that two copies of the
// program never refuse each other forever) and reads both again under the
// locks: the record is deleted only while it holds `shown` and the partner
// is live and holds `partnerShown` after its delete mark, else nothing is
// written or journaled (RecordChanged, PartnerChanged).
int markPairDeleted(TableState& table, int64_t n, const std::string& shown, int64_t partner,
                    const std::string& partnerShown);
int CLEARDELETED(TableState& table, int64_t n);
// An undo's write of one journaled change: under the record lock, puts the
// change's bytes before back when the record still is what the change left
// (its bytes after and the CRC of the whole record), journaled as a change
// of its own; RecordChanged when the record holds anything else,
// AlreadyBefore when it already holds the bytes before.
// `changedElsewhere`, when given, is asked under the lock whether another
// action changed the record since (then nothing is written: ChangedLater).
int RESTOREBYTES(TableState& table, const JournalChange& change,
                 const std::function<bool(int64_t)>& changedElsewhere = {});
// The same judgement on `record`, the change's record as it stands, without
// lock or write (for a dry run).
int judgeChange(const TableState& table, const JournalChange& change, const std::string& record);
// CLEARDELETED for a record found deleted earlier: when, under its lock,
// the record carries no delete mark any more (another program recalled
// it), nothing is written and the status is NotDeleted.
int recallDeleted(TableState& table, int64_t n);

// Deletes record `bottom` as a duplicate of record `top`, everything
// decided under the locks: with the write lock of `bottom` and a read lock
// on `top` held, both records are read again; unless both are live and
// `stillDuplicate(top, bottom)` holds for the bytes read, nothing is
// written (NoLongerDuplicate). Then the deletion's journal entry is
// written (else NotJournaled), `report` writes its report line, and the
// mark is written only when it returned true (else ReportFailed), so that
// no deletion is ever left unreported or unjournaled. Both locks are
// released before the return. After 0, 1, -97 and -99, `bottomNow` holds
// the bottom record as the table holds it. Returns 0 (deleted), 1, 85,
// -97, -98 or -99. With `records`, the view of the pass, the file's length
// is measured once both locks are held and the pair read through the view
// (from its mapping, without a read call, where the file holds both
// whole).
int deleteDuplicate(TableState& table, int64_t top, int64_t bottom,
                    const std::function<bool(const std::string&, const std::string&)>& stillDuplicate,
                    const std::function<bool()>& report, std::string& bottomNow, RecordView* records = nullptr);

// Gathered deletions. While an automatic pass gathers them, a deletion that
// deleteDuplicate makes through the pass's view is decided under its locks
// as always, but its journal entry is kept in table.Pending and its mark
// and locks wait: flushDeletions writes the entries gathered with one
// write, then their marks, then releases all their locks with one request.
// Every read of the table in this program shows a gathered deletion's mark
// meanwhile; other programs cannot lock its records. A deletion is written
// before anything else is written into the table, before either of its
// records is locked again, and once kMostGathered are waiting. Report lines
// are never gathered: a pass that writes them does not gather.
constexpr size_t kMostGathered = 32;
void gatherDeletions(TableState& table, bool on);
// Writes the deletions gathered. Returns how many were given up because
// their journal entries did not reach the journal whole (its Failure says
// why; the records stay as they were); they are added to
// table.Pending.Dropped too, and those whose records another program
// changed meanwhile to table.Pending.Changed.
int64_t flushDeletions(TableState& table);
// True when deletions have been waiting for `nanos` nanoseconds or more.
bool deletionsWaiting(const TableState& table, int64_t nanos);
// The marks this program holds for records the file does not show yet:
// those of a read-only table and the gathered deletions, over `count`
// records of record n on at `bytes` (each record-length long).
void overlayMarksHeld(const TableState& table, int64_t n, char* bytes, int64_t count);
inline void overlayUnwrittenMarks(const TableState& table, int64_t n, char* bytes, int64_t count) {
  if (!table.Pending.List.empty() || !table.HeldMarks.empty()) overlayMarksHeld(table, n, bytes, count);
}

// How moveField moves field f between a pair of records.
enum class FieldMove { ToBottom = 1, ToTop, Swap };

// Copies field f of record `top` into record `bottom` (ToBottom), of
// `bottom` into `top` (ToTop) or exchanges the two (Swap), everything
// decided under the locks: the write locks of the records written and a
// read lock on a record only read are taken in record order, then both
// records are read again and only field f's bytes of the records written
// change, so that what other programs wrote into the other fields and the
// delete marks stays. The value moved is the one read under the locks.
// Both records are written or neither: a refused lock comes before any
// write, and when the second write of a swap fails the first is taken
// back. Each field written is journaled under the locks, both entries
// before either write. Returns 0, 85, -98 or -97 (NotJournaled); on 85 and
// -98 `refused` is the record that could not be locked or holds no record
// start. Nothing is written unless it returns 0.
int moveField(TableState& table, int64_t top, int64_t bottom, int f, FieldMove how, int64_t& refused);

// Number of the first field whose 10-byte stored name equals `name10` byte
// for byte (no case folding, no padding: the parameter file keeps names as
// stored), 0 when none does.
int fieldNumberOfName(const TableState& table, const std::string& name10);
// " 3" for the field named `name` in any case (padded in place with zero
// bytes to 10 characters when shorter, then compared in upper case), "0"
// when no field has that name.
std::string FIELDNUMBER(const TableState& table, std::string& name);
void FIRSTMEMOFIELD(TableState& table);

// Read the table's CurRec into RecordBuffer / BottomRec into BottomBuffer
// and split them into TopFields / BottomFields. A record that cannot be
// read is blank.
void readTop(TableState& table);
void readBottom(TableState& table);

}  // namespace twinx
