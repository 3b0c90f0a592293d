// The journal of a table and the undo of its actions.
//
// Layout of a .TWJ file (all numbers little-endian, offsets 0-based):
//
//   Header, 64 bytes, written once when the file is created:
//     0   8  "TWINXJNL"
//     8   2  layout version (1)
//    10   2  header size (64)
//    12   2  the table's header length      \  the table's identity: a
//    14   2  the table's record length       |  journal whose values differ
//    16   2  the table's number of fields    |  belongs to another table
//    18   2  0                               |  and is refused
//    20   4  CRC-32 of the fields' names, types, lengths and decimals  /
//    24  32  the table's file name without directory, zero-padded (shown;
//              a journal naming another file, in any case of letters,
//              belongs to another table and is refused)
//    56   4  time the journal was created (seconds since 1970, low 32 bits)
//    60   4  CRC-32 of bytes 0..59
//
//   Entries, one after the other, each appended whole with one write:
//     0   4  L, the entry's length in bytes, these four included
//     4   1  type: 'A' an action, 'C' a change
//     5   4  the action's number (1, 2, ...)
//     9      the entry's own bytes
//   L-4   4  CRC-32 of bytes 0..L-5
//
//   An action ('A'), written right before its first change:
//     9   8  time (seconds since 1970)
//    17   1  kind: 1 session, 2 interactive search, 3 automatic search,
//              4 recall, 5 undo
//    18   4  for an undo, the number of the action undone; else 0
//    22   2  P, the length of the parameter text
//    24   P  the parameters it ran with, "Name=value" lines joined by "; "
//
//   A change ('C'), written under the record lock before the table write:
//     9   8  time (seconds since 1970)
//    17   1  kind: 1 delete mark, 2 mark cleared, 3 record rewritten,
//              4 bytes put back by an undo
//    18   8  record number (1-based)
//    26   8  byte offset in the table (0-based)
//    34   4  CRC-32 of the whole record as the change left it
//    38   4  N, the number of bytes changed
//    42   N  the bytes before
//  42+N   N  the bytes after
//
// A delete mark or its removal costs 48 bytes (13 + 33 + 2), a rewritten
// record 46 + 2 x its record length; an action entry 28 bytes and its
// parameter text. An undo puts the bytes before back only while the record
// still is, whole, what the change left (its CRC), so a record that anyone
// changed since, in any byte, is left alone.
//
// The entry is in the file (write(2) returned) before the table is
// written, so a process killed at any moment leaves a journal that covers
// every change the table holds: the system has the bytes and writes them
// out whatever becomes of the process. The journal is not synced entry by
// entry: the table writes are not synced either, and a sync per change (or
// even one at the end of a large search) costs more than the search itself
// spends on its marks. When an action ends its pages are handed to the
// disk without waiting, and the journal is synced when another table is
// opened. After a power cut the journal may lack the last changes that
// reached the disk before it; after a kill it never does.
#include "table/journal.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <thread>
#include <tuple>
#include <utility>

#include "platform/files.hpp"
#include "platform/text.hpp"
#include "table/dbf.hpp"
#include "table/state.hpp"

namespace twinx {

namespace journal {

// Eight bytes a step (slicing by 8): table k holds the CRC of a byte
// followed by k zero bytes, so that the eight lookups of one step can be
// made side by side. The result is the one of the byte-at-a-time loop.
uint32_t crc32(const void* data, size_t size) {
  using Tables = std::array<std::array<uint32_t, 256>, 8>;
  static const Tables t = [] {
    Tables s{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      s[0][i] = c;
    }
    for (size_t k = 1; k < 8; ++k)
      for (size_t i = 0; i < 256; ++i) s[k][i] = (s[k - 1][i] >> 8) ^ s[0][s[k - 1][i] & 0xFF];
    return s;
  }();
  const auto* p = static_cast<const uint8_t*>(data);
  const auto le32 = [](const uint8_t* q) {
    return static_cast<uint32_t>(q[0]) | static_cast<uint32_t>(q[1]) << 8 | static_cast<uint32_t>(q[2]) << 16 |
           static_cast<uint32_t>(q[3]) << 24;
  };
  uint32_t c = 0xFFFFFFFFu;
  for (; size >= 8; size -= 8, p += 8) {
    const uint32_t lo = le32(p) ^ c, hi = le32(p + 4);
    c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^ t[3][hi & 0xFF] ^
        t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
  }
  for (; size > 0; --size) c = t[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

}  // namespace journal

namespace {

using journal::crc32;
using journal::kChangeFixed;
using journal::kEntryFixed;
using journal::kHeaderSize;

constexpr char kMagic[8] = {'T', 'W', 'I', 'N', 'X', 'J', 'N', 'L'};
constexpr uint16_t kVersion = 1;
constexpr int kNameBytes = 32;
constexpr int64_t kLongestEntry = kEntryFixed + kChangeFixed + 2 * 65536;
constexpr int kLockTries = 2000;  // of 1 ms: another copy holds the lock only to number an action

void put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}
void put64(std::string& s, int64_t v) {
  put32(s, static_cast<uint32_t>(static_cast<uint64_t>(v) & 0xFFFFFFFFu));
  put32(s, static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32));
}
uint32_t get16(const char* p) {
  return static_cast<uint8_t>(p[0]) | (static_cast<uint32_t>(static_cast<uint8_t>(p[1])) << 8);
}
uint32_t get32(const char* p) { return get16(p) | (get16(p + 2) << 16); }
int64_t get64(const char* p) {
  return static_cast<int64_t>(static_cast<uint64_t>(get32(p)) | (static_cast<uint64_t>(get32(p + 4)) << 32));
}

int64_t now() { return static_cast<int64_t>(std::time(nullptr)); }

std::string baseName(const std::string& path) {
  size_t sep = path.find_last_of("/\\");
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

// The CRC of what makes a table's records what they are: the field names,
// types, lengths and decimals (not the reserved bytes, which other writers
// change freely).
uint32_t structureCrc(const TableState& table) {
  std::string s;
  for (int i = 1; i <= table.FieldCount; ++i) {
    const auto& b = table.FieldTable[i].bytes;
    s.append(reinterpret_cast<const char*>(b.data()), kFieldTypeAt + 1);  // the name and the type
    s += static_cast<char>(b[kFieldLengthAt]);
    s += static_cast<char>(b[kFieldDecimalsAt]);
  }
  return crc32(s.data(), s.size());
}

// The table's file name as it stands in its folder (the name the user
// typed may differ in letter case).
std::string tableFileName(const TableState& table) {
  const std::string onDisk = platform::osPath(table.TableName);
  return baseName(onDisk.empty() ? table.TableName : onDisk);
}

// The table's name as the header keeps it: its first kNameBytes bytes,
// cut before a UTF-8 character that would not fit whole.
std::string storedName(const std::string& name) {
  if (name.size() <= static_cast<size_t>(kNameBytes)) return name;
  size_t cut = kNameBytes;
  if (platform::isUtf8(name))
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return name.substr(0, cut);
}

// Whether the journal file `path` (its exact name) is one whose header
// names the table `tableFile` in its exact case.
bool journalNames(const std::string& path, const std::string& tableFile) {
  platform::File file;
  std::string header(kHeaderSize, '\0');
  if (!file.open(path, platform::File::Mode::Read, true) || file.readAt(0, header.data(), kHeaderSize) != kHeaderSize ||
      std::memcmp(header.data(), kMagic, 8) != 0)
    return false;
  const std::string stored(header.data() + 24, strnlen(header.data() + 24, kNameBytes));
  return stored == storedName(tableFile) || stored == tableFile.substr(0, kNameBytes);
}

// The journal's name, and whether it is matched in its own case only.
// Looked at afresh each time, since the other table may have come since.
std::pair<std::string, bool> journalPlace(const TableState& table) {
  const std::string onDisk = platform::osPath(table.TableName);
  // Tables whose names differ in letter case only each keep a journal under
  // their own exact name; otherwise the journal is found in any case, as
  // the table is.
  const std::vector<std::string> twins = onDisk.empty() ? std::vector<std::string>() : platform::caseTwins(onDisk);
  if (twins.empty()) return {journalName(table.TableName), false};
  // Names that differ in the case of .DBF alone (Cust.dbf, Cust.DBF) would
  // meet in one journal: theirs keep the whole name (Cust.dbf.TWJ), except
  // the table the journal under the shared name was written for, which
  // keeps it.
  std::string name = journalName(onDisk);
  const std::string folder = onDisk.substr(0, onDisk.size() - baseName(onDisk).size());
  for (const std::string& twin : twins)
    if (journalName(folder + twin) == name) {
      if (!journalNames(name, baseName(onDisk))) name = onDisk + ".TWJ";
      break;
    }
  return {name, true};
}

std::string headerImage(const TableState& table) {
  std::string h(kMagic, sizeof kMagic);
  put16(h, kVersion);
  put16(h, kHeaderSize);
  put16(h, static_cast<uint32_t>(table.HeaderLength));
  put16(h, static_cast<uint32_t>(table.RecordSize));
  put16(h, static_cast<uint32_t>(table.FieldCount));
  put16(h, 0);
  put32(h, structureCrc(table));
  std::string name = storedName(tableFileName(table));
  name.resize(kNameBytes, '\0');
  h += name;
  put32(h, static_cast<uint32_t>(now() & 0xFFFFFFFF));
  put32(h, crc32(h.data(), h.size()));
  return h;
}

// Empty when `header` is the header of a journal of `table`, else why not.
std::string headerProblem(const TableState& table, const std::string& header) {
  if (header.size() < static_cast<size_t>(kHeaderSize) || std::memcmp(header.data(), kMagic, 8) != 0)
    return "it is not a journal of this program";
  if (get32(header.data() + 60) != crc32(header.data(), 60)) return "its header is damaged";
  if (get16(header.data() + 8) != kVersion) return "it has a layout this program does not know";
  if (get16(header.data() + 12) != static_cast<uint32_t>(table.HeaderLength) ||
      get16(header.data() + 14) != static_cast<uint32_t>(table.RecordSize) ||
      get16(header.data() + 16) != static_cast<uint32_t>(table.FieldCount) ||
      get32(header.data() + 20) != structureCrc(table))
    return "it was written for another table (other fields or record length)";
  // Two tables of one structure (a table and its copy under another name)
  // must not take each other's changes back.
  // Beside a table whose name differs in case only, the case counts too.
  const std::string stored(header.data() + 24, strnlen(header.data() + 24, kNameBytes));
  // (Journals written before names were cut whole hold the first 32 bytes.)
  const std::string name = tableFileName(table);
  const bool exact = journalPlace(table).second;
  auto same = [&](const std::string& own) { return exact ? stored == own : upperAscii(stored) == upperAscii(own); };
  if (!stored.empty() && !same(storedName(name)) && !same(name.substr(0, kNameBytes)))
    return "it was written for another table (" + stored + ")";
  return {};
}

// Fills in the entry's length and appends its checksum.
void seal(std::string& entry) {
  uint32_t length = static_cast<uint32_t>(entry.size() + 4);
  entry[0] = static_cast<char>(length & 0xFF);
  entry[1] = static_cast<char>((length >> 8) & 0xFF);
  entry[2] = static_cast<char>((length >> 16) & 0xFF);
  entry[3] = static_cast<char>((length >> 24) & 0xFF);
  put32(entry, crc32(entry.data(), entry.size()));
}

void startEntry(std::string& e, char type, uint32_t action) {
  e.assign(4, '\0');
  e += type;
  put32(e, action);
}

std::string failureText(const JournalState& j, int error) {
  return "The journal " + j.Name + " cannot be written: " + platform::errorText(error);
}

// Reads entries of a journal file block by block. `visit` gets each whole,
// checked entry; reading stops at the end, at a cut last entry or at damage.
struct EntryScan {
  int64_t end = kHeaderSize;  // offset after the last good entry
  int64_t cutAt = -1;
  // The first entry cut short with whole entries after it (a writer that
  // stopped in the middle of its entry, then another that appended); -1
  // none.
  int64_t skippedAt = -1;
  std::string damage;
};

template <class Visit>
EntryScan scanEntries(platform::File& file, int64_t from, Visit&& visit) {
  EntryScan scan;
  scan.end = from;
  const int64_t size = file.size();
  std::string block;
  int64_t blockAt = from;
  auto need = [&](int64_t at, int64_t count) -> const char* {
    if (at < blockAt || at + count > blockAt + static_cast<int64_t>(block.size())) {
      int64_t want = std::max<int64_t>(count, 1 << 20);
      want = std::min(want, size - at);
      block.resize(static_cast<size_t>(std::max<int64_t>(want, 0)));
      int64_t got = file.readAt(at, block.data(), want);
      block.resize(got > 0 ? static_cast<size_t>(got) : 0);
      blockAt = at;
      if (got < count) return nullptr;
    }
    return block.data() + (at - blockAt);
  };
  // The length of the whole, checked entry at `pos`; 0 when none starts there.
  auto wholeEntryAt = [&](int64_t pos) -> int64_t {
    if (size - pos < 4) return 0;
    const char* q = need(pos, 4);
    if (!q) return 0;
    const int64_t n = get32(q);
    if (n < kEntryFixed || n > kLongestEntry || pos + n > size) return 0;
    q = need(pos, n);
    return q && get32(q + n - 4) == crc32(q, static_cast<size_t>(n - 4)) ? n : 0;
  };
  // After an entry that does not check at `at`: where the next whole entry
  // starts when this one was cut short, 0 when it is damage. A cut entry is
  // the last its writer wrote (the power failed, say) and what follows it
  // was appended later, beginning with an action: a whole action entry
  // starts before the cut one's declared end (`declared`, 0 when its length
  // is impossible: then the cut fell within its four length bytes).
  auto afterCutEntry = [&](int64_t at, int64_t declared) -> int64_t {
    const int64_t last = std::min(size, at + (declared > 0 ? declared : 4)) - 1;
    for (int64_t pos = at + 1; pos <= last; ++pos)
      if (wholeEntryAt(pos) > 0 && need(pos, 5)[4] == 'A') return pos;
    return 0;
  };
  int64_t at = from;
  while (at < size) {
    if (size - at < 4) {
      scan.cutAt = at;
      break;
    }
    const char* p = need(at, 4);
    if (!p) {
      scan.damage = "cannot be read";
      break;
    }
    const int64_t length = get32(p);
    const bool impossible = length < kEntryFixed || length > kLongestEntry;
    const bool pastEnd = !impossible && at + length > size;
    if (!impossible && !pastEnd) {
      p = need(at, length);
      if (!p) {
        scan.damage = "cannot be read";
        break;
      }
    }
    if (impossible || pastEnd || get32(p + length - 4) != crc32(p, static_cast<size_t>(length - 4))) {
      // An entry cut short, then whole entries after it: it is left out.
      if (const int64_t next = afterCutEntry(at, impossible ? 0 : length)) {
        if (scan.skippedAt < 0) scan.skippedAt = at;
        at = next;
        continue;
      }
      if (pastEnd) {
        scan.cutAt = at;
      } else {
        scan.damage = impossible ? "an entry has an impossible length" : "an entry fails its checksum";
      }
      break;
    }
    p = need(at, length);
    if (!visit(p, length)) {
      scan.damage = "an entry has an impossible layout";
      break;
    }
    at += length;
    scan.end = at;
  }
  if (!scan.damage.empty()) scan.cutAt = -1;
  return scan;
}

// A parsed change entry; false when its layout does not add up.
bool parseChange(const char* p, int64_t length, JournalChange& c) {
  if (length < kEntryFixed + kChangeFixed) return false;
  c.action = get32(p + 5);
  c.time = get64(p + 9);
  c.kind = static_cast<ChangeKind>(static_cast<uint8_t>(p[17]));
  c.record = get64(p + 18);
  c.offset = get64(p + 26);
  c.recordCrc = get32(p + 34);
  int64_t n = get32(p + 38);
  if (kEntryFixed + kChangeFixed + 2 * n != length || c.record < 1 || c.offset < 0) return false;
  if (c.kind < ChangeKind::Delete || c.kind > ChangeKind::Restore) return false;
  c.before.assign(p + 42, static_cast<size_t>(n));
  c.after.assign(p + 42 + n, static_cast<size_t>(n));
  return true;
}

bool parseAction(const char* p, int64_t length, JournalAction& a) {
  if (length < kEntryFixed + 15) return false;
  a.number = get32(p + 5);
  a.time = get64(p + 9);
  uint8_t kind = static_cast<uint8_t>(p[17]);
  if (kind < 1 || kind > 5) return false;
  a.kind = static_cast<ActionKind>(kind);
  a.undoes = get32(p + 18);
  int64_t text = get16(p + 22);
  if (kEntryFixed + 15 + text != length) return false;
  a.parameters.assign(p + 24, static_cast<size_t>(text));
  return a.number != 0;
}

// Holds the lock that numbers actions, for as long as it lives.
class NumberLock {
 public:
  explicit NumberLock(platform::File& f) : file_(f) {
    for (int k = 0; k < kLockTries && !held_; ++k) {
      platform::LockResult r = file_.lockRange(0, kHeaderSize);
      held_ = r != platform::LockResult::Violation;
      locked_ = r == platform::LockResult::Locked;
      if (!held_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  ~NumberLock() {
    if (locked_) file_.unlockRange(0, kHeaderSize);
  }
  bool held() const { return held_; }

 private:
  platform::File& file_;
  bool held_ = false;
  bool locked_ = false;
};

// Opens (creating when missing) the journal of the table for appending.
bool openJournal(TableState& table) {
  JournalState& j = table.Journal;
  if (j.File.isOpen()) return true;
  std::tie(j.Name, j.ExactName) = journalPlace(table);
  platform::File file;
  if (!file.open(j.Name, platform::File::Mode::Append, j.ExactName)) {
    j.Failure = failureText(j, file.lastError());
    return false;
  }
  NumberLock lock(file);
  if (!lock.held()) {
    j.Failure = "The journal " + j.Name + " is locked by another program.";
    return false;
  }
  if (file.size() == 0) {
    std::string header = headerImage(table);
    if (!file.append(header.data(), static_cast<int64_t>(header.size()))) {
      j.Failure = failureText(j, file.lastError());
      file.truncate(0);
      return false;
    }
  } else {
    platform::File reader;
    std::string header(kHeaderSize, '\0');
    if (!reader.open(j.Name, platform::File::Mode::Read, j.ExactName) ||
        reader.readAt(0, header.data(), kHeaderSize) != kHeaderSize) {
      j.Failure = "The journal " + j.Name + " cannot be read.";
      return false;
    }
    std::string problem = headerProblem(table, header);
    if (!problem.empty()) {
      j.Failure = "The journal " + j.Name + " is refused: " + problem +
                  ". Move it away, or start twinx with --no-journal.";
      return false;
    }
  }
  j.File = std::move(file);
  j.KnownEnd = kHeaderSize;
  j.Highest = 0;
  return true;
}

// Writes the entry of the action in progress, numbered one past the highest
// number in the journal, under the numbering lock so that two copies of the
// program never take the same number.
bool writeActionEntry(TableState& table) {
  JournalState& j = table.Journal;
  NumberLock lock(j.File);
  if (!lock.held()) {
    j.Failure = "The journal " + j.Name + " is locked by another program.";
    return false;
  }
  platform::File reader;
  if (reader.open(j.Name, platform::File::Mode::Read, j.ExactName)) {
    EntryScan scan = scanEntries(reader, j.KnownEnd, [&](const char* p, int64_t) {
      if (p[4] == 'A') j.Highest = std::max(j.Highest, get32(p + 5));
      return true;
    });
    // Entries behind damage could never be undone, and its numbers are
    // unknown: nothing more goes into such a journal.
    if (!scan.damage.empty()) {
      j.Failure = "The journal " + j.Name + " is damaged at byte " + std::to_string(scan.end) + ": " + scan.damage +
                  ". Move it away, or start twinx with --no-journal.";
      return false;
    }
    j.KnownEnd = scan.end;
  }
  const uint32_t number = j.Highest + 1;
  std::string entry;
  startEntry(entry, 'A', number);
  put64(entry, now());
  entry += static_cast<char>(j.Kind);
  put32(entry, j.Undoes);
  std::string text = j.Parameters.substr(0, 65535);
  put16(entry, static_cast<uint32_t>(text.size()));
  entry += text;
  seal(entry);
  const int64_t before = j.File.size();
  int64_t written = 0;
  if (!j.File.append(entry.data(), static_cast<int64_t>(entry.size()), &written)) {
    j.Failure = failureText(j, j.File.lastError());
    if (written > 0) j.File.truncate(before);
    return false;
  }
  j.Highest = number;
  j.Number = number;
  j.KnownEnd = before + static_cast<int64_t>(entry.size());
  return true;
}

}  // namespace

std::string journalName(const std::string& tableName) {
  size_t sep = tableName.find_last_of("/\\");
  size_t dot = tableName.find_last_of('.');
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return tableName + ".TWJ";
  // A table of another extension keeps it (CUSTOMER.DAT.TWJ), so that it
  // shares no journal with CUSTOMER.DBF beside it.
  if (upperAscii(tableName.substr(dot)) != ".DBF") return tableName + ".TWJ";
  return tableName.substr(0, dot) + ".TWJ";
}

void resetJournal(TableState& table) {
  JournalState& j = table.Journal;
  if (j.File.isOpen()) j.File.sync();
  j.File.close();
  std::tie(j.Name, j.ExactName) = journalPlace(table);
  j.Kind = ActionKind::Session;
  j.Parameters.clear();
  j.Undoes = 0;
  j.Number = 0;
  j.KnownEnd = 0;
  j.Highest = 0;
  j.Failure.clear();
}

void beginAction(TableState& table, ActionKind kind, const std::string& parameters, uint32_t undoes) {
  // The table's name is looked up again before the action's first write.
  table.NameCheckDue = true;
  JournalState& j = table.Journal;
  j.Kind = kind;
  j.Parameters = parameters;
  j.Undoes = undoes;
  j.Number = 0;
}

void endAction(TableState& table) {
  JournalState& j = table.Journal;
  if (j.File.isOpen() && j.Number != 0) j.File.startWriteback();
  beginAction(table, ActionKind::Session, "");
}

namespace {

// The entry of a change, built into `entry` (which it replaces).
void changeEntry(std::string& entry, uint32_t action, ChangeKind kind, int64_t n, int64_t offset,
                 const std::string& before, const std::string& after, uint32_t recordCrc) {
  startEntry(entry, 'C', action);
  put64(entry, now());
  entry += static_cast<char>(kind);
  put64(entry, n);
  put64(entry, offset);
  put32(entry, recordCrc);
  put32(entry, static_cast<uint32_t>(before.size()));
  entry += before;
  entry += after;
  seal(entry);
}

// The journal is open and the action's entry written: a change may follow.
bool readyForChange(TableState& table) {
  JournalState& j = table.Journal;
  if (j.Name.empty()) std::tie(j.Name, j.ExactName) = journalPlace(table);
  // At each new action: a journal removed (or moved away) since it was
  // opened, or emptied, is begun again under its name, not written on
  // unseen.
  if (j.Number == 0 && j.File.isOpen() && (!j.File.isNamed(j.Name, j.ExactName) || j.File.size() < j.KnownEnd))
    j.File.close();
  if (!openJournal(table)) return false;
  return j.Number != 0 || writeActionEntry(table);
}

}  // namespace

bool journalChangeInto(TableState& table, std::string& entries, ChangeKind kind, int64_t n, int64_t offset,
                       const std::string& before, const std::string& after, uint32_t recordCrc) {
  JournalState& j = table.Journal;
  if (!j.Enabled || before == after) return true;
  if (!readyForChange(table)) return false;
  changeEntry(j.Entry, j.Number, kind, n, offset, before, after, recordCrc);
  entries += j.Entry;
  return true;
}

size_t writeJournalEntries(TableState& table, const std::string& entries) {
  JournalState& j = table.Journal;
  if (entries.empty()) return 0;
  int64_t written = 0;
  if (j.File.append(entries.data(), static_cast<int64_t>(entries.size()), &written)) return entries.size();
  j.Failure = failureText(j, j.File.lastError());
  // The entries that reached the file whole stay; the cut part of the next
  // is taken back.
  size_t whole = 0;
  while (whole + 4 <= entries.size()) {
    const size_t length = get32(entries.data() + whole);
    if (length == 0 || whole + length > static_cast<size_t>(std::max<int64_t>(written, 0))) break;
    whole += length;
  }
  const int64_t cut = std::max<int64_t>(written, 0) - static_cast<int64_t>(whole);
  if (cut > 0) j.File.truncate(j.File.size() - cut);
  return whole;
}

bool journalChange(TableState& table, ChangeKind kind, int64_t n, int64_t offset, const std::string& before,
                   const std::string& after, uint32_t recordCrc) {
  JournalState& j = table.Journal;
  if (!j.Enabled || before == after) return true;
  if (!readyForChange(table)) return false;
  // Built in the journal's own buffer, kept from one change to the next.
  std::string& entry = j.Entry;
  changeEntry(entry, j.Number, kind, n, offset, before, after, recordCrc);
  int64_t written = 0;
  if (!j.File.append(entry.data(), static_cast<int64_t>(entry.size()), &written)) {
    j.Failure = failureText(j, j.File.lastError());
    // No cut entry is left for the next one to follow.
    if (written > 0) j.File.truncate(j.File.size() - written);
    return false;
  }
  return true;
}

JournalContents readJournal(const TableState& table, uint32_t withChanges) {
  JournalContents out;
  const auto [name, exact] = journalPlace(table);
  platform::File file;
  if (exact ? !file.open(name, platform::File::Mode::Read, true)
            : !platform::fileExists(name) || !file.open(name, platform::File::Mode::Read))
    return out;
  // A program killed between creating the journal and writing its header
  // leaves an empty file: it holds no change, and the next write gives it
  // its header.
  if (file.size() == 0) return out;
  std::string header(kHeaderSize, '\0');
  int64_t got = file.readAt(0, header.data(), kHeaderSize);
  header.resize(got > 0 ? static_cast<size_t>(got) : 0);
  std::string problem = headerProblem(table, header);
  if (!problem.empty()) {
    out.status = JournalContents::Status::Foreign;
    out.problem = "The journal " + name + " is refused: " + problem + ".";
    return out;
  }
  std::string tableName(header.data() + 24, kNameBytes);
  tableName.resize(std::strlen(tableName.c_str()));
  std::map<uint32_t, size_t> index;  // action number -> place in out.actions
  auto actionFor = [&](uint32_t number) -> JournalAction& {
    auto it = index.find(number);
    if (it != index.end()) return out.actions[it->second];
    // Changes without their action entry: listed as a session.
    index[number] = out.actions.size();
    JournalAction a;
    a.number = number;
    a.tableName = tableName;
    out.actions.push_back(a);
    return out.actions.back();
  };
  std::set<int64_t> changedByTarget;  // records the changes of `withChanges` read so far changed
  std::map<int64_t, std::set<uint32_t>> laterBy;  // such a record: the actions that changed it after
  EntryScan scan = scanEntries(file, kHeaderSize, [&](const char* p, int64_t length) {
    if (p[4] == 'A') {
      JournalAction a;
      if (!parseAction(p, length, a)) return false;
      if (index.count(a.number)) return false;  // one number, one action
      a.tableName = tableName;
      index[a.number] = out.actions.size();
      out.actions.push_back(std::move(a));
      return true;
    }
    if (p[4] != 'C') return false;
    uint32_t number = get32(p + 5);
    JournalAction& a = actionFor(number);
    ++a.changeCount;
    if (number != withChanges) {
      if (length < kEntryFixed + kChangeFixed) return false;
      if (withChanges != 0 && !changedByTarget.empty()) {
        const int64_t record = get64(p + 18);
        if (changedByTarget.count(record)) laterBy[record].insert(number);
      }
      return true;
    }
    JournalChange c;
    if (!parseChange(p, length, c)) return false;
    if (a.time == 0) a.time = c.time;
    changedByTarget.insert(c.record);
    a.changes.push_back(std::move(c));
    return true;
  });
  if (!scan.damage.empty()) {
    out.status = JournalContents::Status::Damaged;
    out.problem = "The journal " + name + " is damaged at byte " + std::to_string(scan.end) + ": " + scan.damage +
                  ". Nothing is undone from it.";
    return out;
  }
  out.status = JournalContents::Status::Usable;
  out.cutAt = scan.cutAt;
  for (JournalAction& a : out.actions) a.readTo = scan.end;
  // A record changed again after `withChanges` changed it holds what that
  // later action wrote, unless the action was undone since; an undo's own
  // changes only take others back.
  if (withChanges != 0 && !laterBy.empty()) {
    std::set<uint32_t> undone;
    std::map<uint32_t, uint32_t> undoOf;  // an undo action -> the action it undid
    for (const JournalAction& a : out.actions)
      if (a.kind == ActionKind::Undo) {
        undoOf[a.number] = a.undoes;
        undone.insert(a.undoes);
      }
    JournalAction& target = out.actions[index[withChanges]];
    for (const auto& [record, actions] : laterBy)
      for (const uint32_t a : actions) {
        const auto undo = undoOf.find(a);
        if (undo == undoOf.end()) {
          if (!undone.count(a)) target.changedLater.insert(record);
        } else if (undo->second == withChanges) {
          target.undoneBefore.insert(record);
        }
      }
  }
  if (scan.skippedAt >= 0)
    out.problem = "The journal " + name + " holds an entry cut short at byte " + std::to_string(scan.skippedAt) +
                  ": that change was never made and is left out.";
  else if (scan.cutAt >= 0)
    out.problem = "The journal " + name + " ends in the middle of an entry at byte " + std::to_string(scan.cutAt) +
                  ": that change was never made and is left out.";
  return out;
}

std::string actionKindText(const JournalAction& action) {
  switch (action.kind) {
    case ActionKind::Session: return "Changes by hand";
    case ActionKind::Interactive: return "Interactive search";
    case ActionKind::Automatic: return "Automatic search";
    case ActionKind::Recall: return "Recall";
    case ActionKind::Undo: return "Undo of #" + std::to_string(action.undoes);
  }
  return "Unknown";
}

UndoOutcome undoAction(TableState& table, const JournalAction& action, bool dryRun, const std::function<bool()>& stop,
                       const std::function<void(int64_t)>& progress) {
  UndoOutcome out;
  std::set<int64_t> changed, locked;
  std::map<int64_t, std::string> simulated;  // dry run: records as the undo would leave them
  // Records another program appended since the table was opened may be
  // among those the action changed.
  recountRecords(table);
  if (!dryRun)
    beginAction(table, ActionKind::Undo, "Undo of #" + std::to_string(action.number) + " (" +
                                             actionKindText(action) + ")", action.number);
  // Records whose newest change was not taken back: their older changes are
  // left alone too, since what they wrote is no longer what the record
  // builds on.
  std::set<int64_t> held;
  // Another copy of the program may change the action's records while the
  // undo runs (a search, another undo). Under each record's lock, the
  // entries appended since the journal was read are looked at: a record
  // some action other than an undo changed in them is left alone, as one
  // changed later is.
  std::set<int64_t> changedLater = action.changedLater, undoneBefore = action.undoneBefore;
  std::set<int64_t> ofAction;
  for (const JournalChange& c : action.changes) ofAction.insert(c.record);
  platform::File journalRead;
  int64_t readTo = action.readTo;
  std::map<uint32_t, uint32_t> undoes;  // undo actions appended since: the action each undoes
  bool unreadable = false;  // what follows could not be read: every record is held
  auto changedElsewhere = [&](int64_t record) {
    if (unreadable) return true;
    if (!journalRead.isOpen()) {
      const auto [name, exact] = journalPlace(table);
      if (readTo <= 0 || !journalRead.open(name, platform::File::Mode::Read, exact)) return false;
    }
    if (journalRead.size() > readTo) {
      EntryScan scan = scanEntries(journalRead, readTo, [&](const char* p, int64_t length) {
        const uint32_t number = get32(p + 5);
        if (p[4] == 'A') {
          JournalAction a;
          if (parseAction(p, length, a) && a.kind == ActionKind::Undo) undoes[a.number] = a.undoes;
          return true;
        }
        // The undo's own entries take nothing from the others.
        if (p[4] != 'C' || number == table.Journal.Number || length < kEntryFixed + kChangeFixed) return true;
        const int64_t other = get64(p + 18);
        if (!ofAction.count(other)) return true;
        const auto undo = undoes.find(number);
        if (undo == undoes.end()) {
          changedLater.insert(other);
        } else if (undo->second == action.number) {
          undoneBefore.insert(other);
        }
        return true;
      });
      if (!scan.damage.empty()) unreadable = true;
      readTo = scan.end;
    }
    return unreadable || changedLater.count(record) > 0;
  };
  // A change of a record another action changed later is not taken back;
  // the record counts as changed since unless it already holds the bytes
  // from before.
  auto leaveAlone = [&](const JournalChange& c) {
    std::string record;
    readRecord(table, c.record, record);
    if (judgeChange(table, c, record) == AlreadyBefore) {
      ++out.alreadyBefore;
    } else {
      changed.insert(c.record);
    }
    held.insert(c.record);
  };
  for (auto it = action.changes.rbegin(); it != action.changes.rend(); ++it) {
    if (stop && stop()) {
      out.stopped = true;
      break;
    }
    const JournalChange& c = *it;
    if (held.count(c.record)) {
      if (!locked.count(c.record)) changed.insert(c.record);
      continue;
    }
    // Changed again by a later action (a later search, another program's
    // journaled change): left alone, even where the bytes match again.
    if (changedLater.count(c.record)) {
      leaveAlone(c);
      continue;
    }
    int status;
    if (dryRun) {
      auto known = simulated.find(c.record);
      if (known == simulated.end()) {
        std::string record;
        readRecord(table, c.record, record);
        known = simulated.emplace(c.record, record).first;
      }
      status = judgeChange(table, c, known->second);
      if (status == Written) {
        known->second.replace(static_cast<size_t>(c.offset - (SEEKRECORD(table, c.record) - 1)), c.before.size(),
                              c.before);
      }
    } else {
      status = RESTOREBYTES(table, c, changedElsewhere);
      if (status == ChangedLater) {
        leaveAlone(c);
        continue;
      }
    }
    // A record an earlier undo of this action put back (one stopped before
    // its end) holds the bytes from before its newer changes: its older
    // ones still go back.
    if (status != Written && !(status == AlreadyBefore && undoneBefore.count(c.record))) held.insert(c.record);
    switch (status) {
      case Written: ++out.restored; break;
      case AlreadyBefore: ++out.alreadyBefore; break;
      case RecordLocked: locked.insert(c.record); break;
      case NotJournaled:
        out.stopped = true;
        out.failure = table.Journal.Failure;
        break;
      default: changed.insert(c.record); break;
    }
    if (!out.failure.empty()) break;
    if (progress) progress(out.restored);
  }
  if (!dryRun) endAction(table);
  out.changedSince.assign(changed.begin(), changed.end());
  out.locked.assign(locked.begin(), locked.end());
  return out;
}

}  // namespace twinx
