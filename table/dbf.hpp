#pragma once
// The .DBF table: header checks, field table, record positions, splitting
// and joining records, and the locked record writers.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "table/state.hpp"

namespace twinx {

struct Twinx;

// Table statuses of OPENDBF.
constexpr int TableOpened = 0;
constexpr int NotATable = 1;
constexpr int CannotOpen = 10;

// Statuses of the record writers.
constexpr int Written = 0;
constexpr int RecordLocked = 85;
constexpr int NoRecordStart = -98;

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
// 85 locked by another program, -98 not a record start.
int WRITERECORD(TableState& table, int64_t n, const std::string& record);
// `underLock`, when given, runs once the lock is held and before the mark is
// written: a deletion's report line is written there, so that a program
// killed at any moment never leaves a deletion unreported.
int MARKDELETED(TableState& table, int64_t n, const std::function<void()>& underLock = {});
int CLEARDELETED(TableState& table, int64_t n);

// " 3" for the field named `name` (padded in place with zero bytes to 10
// characters when shorter), "0" when no field has that name.
std::string FIELDNUMBER(const TableState& table, std::string& name);
void FIRSTMEMOFIELD(TableState& table);

// Read CurRec into RecordBuffer / BottomRec into BottomBuffer and split
// them into TopFields / BottomFields. A record that cannot be read is
// blank.
void readTop(Twinx& t);
void readBottom(Twinx& t);

}  // namespace twinx
