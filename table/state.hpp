#pragma once
// The open table and the pair of records under review.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/codepage.hpp"
#include "platform/files.hpp"
#include "table/journal.hpp"

namespace twinx {

// The most fields a table has: a header with one descriptor more is no
// table.
constexpr int kMostFields = 128;
// The bytes of the header kept with the open table (its first ones).
constexpr size_t kHeaderBytesKept = 512;
// The bytes of a field descriptor kept, and those of its name compared.
constexpr size_t kDescriptorBytesKept = 18;
constexpr size_t kFieldNameBytes = 10;
// Offsets inside a field descriptor (its layout is described where the
// header is read, in table/dbf.cpp).
constexpr size_t kFieldTypeAt = 11;
constexpr size_t kFieldLengthAt = 16;
constexpr size_t kFieldDecimalsAt = 17;

// The first 18 bytes of a field descriptor, as stored.
struct FieldDescriptor {
  std::array<uint8_t, kDescriptorBytesKept> bytes{};
  // The first 10 bytes of the name (zero fill kept).
  std::string name() const { return std::string(reinterpret_cast<const char*>(bytes.data()), kFieldNameBytes); }
  char type() const { return static_cast<char>(bytes[kFieldTypeAt]); }
  // Character fields longer than 255 bytes keep the high byte of their
  // length in the decimals byte. Writers of short character fields may
  // leave any value there; the table's opener then sets lowByteLength.
  bool lowByteLength = false;
  int length() const {
    return type() == 'C' && !lowByteLength ? bytes[kFieldLengthAt] + 256 * bytes[kFieldDecimalsAt]
                                           : bytes[kFieldLengthAt];
  }
  int decimals() const { return type() == 'C' ? 0 : bytes[kFieldDecimalsAt]; }
};

class RecordView;

// Deletions an automatic pass has decided under their locks and not yet
// written: their journal entries are gathered here and the locks of their
// pairs stay held, so that one write journals them all and one request
// releases every lock (see gatherDeletions in table/dbf.hpp).
struct PendingDeletions {
  struct Deletion {
    int64_t top = 0, bottom = 0;
    size_t entryEnd = 0;  // the end of its journal entry in Entries
  };
  // The bottom records as they were judged, one after the other.
  std::string Judged;
  // Records n with bit n % kFilterBits set may be pending (a bottom):
  // most reads are told they are not without a search of List.
  static constexpr size_t kFilterBits = 4096;
  bool Gathering = false;  // deletions through a pass's view are gathered
  std::vector<Deletion> List;
  std::string Entries;
  std::array<uint64_t, kFilterBits / 64> Filter{};
  int64_t LowestLock = 0, HighestLock = 0;  // positions of the locks held
  int64_t Since = 0;  // when the first was gathered (steady clock, ns)
  RecordView* View = nullptr;  // the view their records are read again through
  // Deletions given up since the pass last asked: Dropped, because their
  // entries did not reach the journal whole; Changed, because a program
  // that ignores the locks had changed the record. Nothing was marked.
  int64_t Dropped = 0;
  int64_t Changed = 0;
  bool mayHold(int64_t n) const {
    const uint64_t bit = static_cast<uint64_t>(n) % kFilterBits;
    return !List.empty() && ((Filter[bit / 64] >> (bit % 64)) & 1) != 0;
  }
};

struct TableState {
  // The open table.
  platform::File TableFile;
  std::string TableName;  // as typed or picked, with its extension
  // Another program removed the table or renamed another file over its
  // name: TableFile is a file nobody else reads, and every writer refuses
  // until the table is opened again. The name is looked up again before
  // the first write after NameCheckDue is set (each action begins so, and
  // an automatic pass sets it at its looks at the keyboard).
  bool Replaced = false;
  bool NameCheckDue = true;
  std::vector<uint8_t> TableHeader;  // the first kHeaderBytesKept bytes
  int TableVersion = 0;
  int FieldCount = 0;
  std::array<FieldDescriptor, kMostFields + 1> FieldTable{};  // 1..FieldCount
  int64_t DataStart = 0;  // 1-based position of record 1's first byte
  int64_t RecCount = 0;
  int RecordSize = 0;   // record length of the header, delete mark included
  int HeaderLength = 0;  // header length of the header = offset of record 1
  int RecordLength() const { return RecordSize; }
  int MemoField = 0;
  int NoTableOpen = 1;
  // The code page the table's text is shown in; the bytes themselves are
  // never converted. CommandCodePage (the /CP: option) holds for every
  // table opened.
  platform::CodePage TableCodePage = platform::CodePage::Cp437;
  std::optional<platform::CodePage> CommandCodePage;
  // Opened for reading only (a preview): the delete marks the writers
  // would write are held here instead, record number to mark, and every
  // read of a record shows them, so the pass runs as it would on the file.
  bool ReadOnly = false;
  std::unordered_map<int64_t, char> HeldMarks;
  int FieldListShown = 0;

  // The pair under review.
  int64_t CurRec = 0;
  std::string RecordBuffer;
  std::vector<std::string> TopFields;
  int64_t BottomRec = 0;
  std::string BottomBuffer;
  std::vector<std::string> BottomFields;
  int64_t TopShown = 0;
  int64_t BottomShown = 0;
  int ShownRows = 0;

  // Records read ahead by readRecordAhead: ReadAheadCount records from
  // record ReadAheadFirst on; every write through this table patches them.
  std::string ReadAhead;
  int64_t ReadAheadFirst = 0;
  int64_t ReadAheadCount = 0;

  // Runs right before a write takes its record lock, with the number of
  // the record to be written. Empty in the program; a test plays another
  // program there, one that changes the record after it was read.
  std::function<void(int64_t)> BeforeLock;

  // The memo file of the last memo shown: it stays open between views and
  // belongs to the table named MemoTableName.
  platform::File MemoFile;
  std::string MemoTableName;
  int MemoLayoutKind = 0;  // a MemoLayout of table/memo.hpp

  // The journal of every change written into the table.
  JournalState Journal;
  PendingDeletions Pending;
};

}  // namespace twinx
