#include "shell/indexbuild.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "index/cursor.hpp"
#include "index/keys.hpp"
#include "shell/indexopen.hpp"
#include "index/twi.hpp"
#include "tui/inputbox.hpp"
#include "params/validname.hpp"
#include "platform/child.hpp"
#include "platform/mapping.hpp"
#include "platform/replacement.hpp"
#include "tui/frame.hpp"
#include "shell/twinx.hpp"
#include "table/dbf.hpp"
#include "tui/dialog.hpp"
#include "tui/keyboard.hpp"
#include "table/screens/fieldpick.hpp"
#include "tui/pick.hpp"
#include "tui/screen.hpp"

namespace twinx {

namespace {

// Physical writes of the entries gather this many bytes at most.
constexpr size_t kWriteBytes = 256 * 1024;
// The table is read in batches of about this many bytes (one record when
// a record is longer).
constexpr int kReadBytes = 12000;
// The records counter is redrawn after about this many bytes of entries
// (counted as field length + 8 a record), in whole tens of records.
constexpr int kCounterBytes = 3000;
// Of the sort budget this many bytes are kept back; each entry sorted in
// memory costs its own bytes and 4 more.
constexpr int64_t kSortReserve = 6000;
constexpr int kSortCostPerEntry = 4;
// A file shorter than this is sorted inside twinx, a longer one by keymill.
constexpr int64_t kKeymillFrom = 1000;
// The space a build needs: field length + 8 bytes a record, and this more.
constexpr int kBytesPerRecord = 8;
constexpr int64_t kSpaceMargin = 40;

// The part of a name before the first "." of its last part.
std::string withoutExtension(const std::string& name) {
  size_t base = name.find_last_of("/\\");
  base = base == std::string::npos ? 0 : base + 1;
  size_t dot = name.find('.', base);
  return dot == std::string::npos ? name : name.substr(0, dot);
}

void writeStatus(platform::File& file, twi::Status status) {
  uint8_t word[2];
  twi::putInt16(word, status);
  file.writeAt(twi::kStatusOffset, word, 2);
}

void writeFileLength(platform::File& file) {
  uint8_t length[4];
  twi::putInt32(length, file.size());
  file.writeAt(twi::kFileLengthOffset, length, 4);
}

int statusWord(platform::File& file) {
  uint8_t word[2] = {0, 0};
  if (file.readAt(twi::kStatusOffset, word, 2) != 2) return 0;
  return twi::getInt16(word);
}

void drawProgressBox(Twinx& t, IndexBuild& b) {
  Ui& ui = t.ui;
  POPBOX(ui, ui.MidRow - 4, ui.MidRow + 6, 20, 60);
  b.top = ui.BoxTop;
  const uint8_t attr = ui.attr(DialogSlot);
  const char* labels[] = {"Creating Index: ", "Indexing on...: ", "Soundex.......: ",
                          "No Punctuation: ", "Reading Rec #.: ", "Index Routine.: ",
                          "Recs Indexed..: "};
  for (int k = 0; k < 7; ++k) PRINTAT(ui, labels[k], 0, b.top + 1 + k, 23, attr);
  // The name ends a blank before the frame (column 61).
  PRINTGLYPHS(ui, platform::nameGlyphs(b.name, 59 - 39 + 1), b.top + 1, 39, attr);
  PRINTAT(ui, t.table.FieldTable[b.field].name(), 0, b.top + 2, 39, attr);
  PRINTAT(ui, b.soundex ? "YES" : "NO", 0, b.top + 3, 39, attr);
  PRINTAT(ui, b.alnum ? "YES" : "NO", 0, b.top + 4, 39, attr);
}

void printNumber(Twinx& t, int64_t value, int row, int col) {
  PRINTAT(t.ui, numText(value), 0, row, col, t.ui.attr(DialogSlot));
}

// Esc while sorting: the question "Cancel index generation?"; true when
// the user chose "Yes".
bool confirmCancel(Twinx& t) {
  Ui& ui = t.ui;
  SAVESCREEN(ui, 2);
  DialogSpec question;
  question.lines = {"Cancel index generation?"};
  question.buttons = {"Yes", "No"};
  question.defaultButton = 2;
  const int answer = SHOWDIALOG(ui, question);
  RESTSCREEN(ui, 2);
  return answer == 1;
}

void sortRange(Twinx& t, IndexBuild& b, uint8_t* first, int64_t lo, int64_t hi) {
  if (b.progress == kBuildAbandoned) return;
  if (b.progressPending) {
    printNumber(t, b.progress, b.top + 7, 38);
    b.progressPending = false;
  }
  const int e = b.entrySize();
  const int64_t room = (t.index.SortMemory - kSortReserve) / (e + kSortCostPerEntry);
  if (hi - lo + 1 < room) {
    twi::sortEntries(first + (lo - 1) * e, hi - lo + 1, e);
    b.progress += hi - lo + 1;
    b.progressPending = true;
    return;
  }
  int64_t i = 0, j = 0;
  auto cancelled = [&] {
    if (isEsc(INKEYNOW(t.ui)) && (b.unattended || confirmCancel(t))) b.progress = kBuildAbandoned;
    return b.progress == kBuildAbandoned;
  };
  if (!twi::partitionEntries(first, e, lo, hi, i, j, cancelled)) return;
  if (lo < j) sortRange(t, b, first, lo, j);
  if (b.progress == kBuildAbandoned) return;
  if (i < hi) sortRange(t, b, first, i, hi);
}

// Runs keymill on the closed file; true when it could be started.
bool runKeymill(Twinx& t, IndexBuild& b) {
  const std::string program = platform::findProgram("keymill");
  if (program.empty()) return false;
  Ui& ui = t.ui;
  const ColourSlot& d = ui.colour(DialogSlot);
  const ColourSlot& h = ui.colour(DialogHighSlot);
  std::vector<std::string> args = {"keymill",
                                   platform::osPath(b.name),
                                   std::to_string(ui.ScreenLines),
                                   std::to_string(b.top + 7),
                                   std::to_string(d.fore),
                                   std::to_string(d.back),
                                   std::to_string(h.fore),
                                   std::to_string(h.back)};
  if (b.unattended) return platform::runChild(program, args, -1, true) >= 0;
  ui.console.releaseForChild();
  int status = platform::runChild(program, args, ui.screen.fd());
  ui.console.reclaimAfterChild();
  return status >= 0;
}

// Gives up the index in use before its file may be overwritten.
void giveUpIndex(Twinx& t, const std::string& newName) {
  IndexState& ix = t.index;
  if (ix.foxBase()) CURSORRESET(t.index);
  ix.IndexFile.close();
  if (!ix.IndexName.empty() && platform::osPath(ix.IndexName) == platform::osPath(newName))
    platform::removeFile(ix.IndexName);
  ix.IndexKind = IndexKind::None;
  ix.IndexName.clear();
  ix.twi = TwiCursorState{};
  t.params.Params[SortParam] = NotDefined;
  t.params.Params[IndexParam] = NotDefined;
  ix.IndexInUse = 0;
}

// Steps 1 to 3: the file name; empty when the command stops.
std::string askFileName(Twinx& t, bool& overwrite) {
  Ui& ui = t.ui;
  InputResult answer = INPUTBOX(ui, "", " File to create (.TWI added): ", 30,
                                withoutExtension(t.index.LastBuildName));
  if (answer.cancelled) return {};
  std::string name = twiFileName(answer.text);
  t.index.LastBuildName = name;
  if (!VALIDNAME(name)) {
    SHOWMSG(ui, Msg::InvalidFileName);
    t.index.LastBuildName.clear();
    return {};
  }
  overwrite = false;
  if (platform::fileExists(name)) {
    int answerNo;
    do {
      answerNo = SHOWMSG(ui, Msg::AskOverwriteIndex);
      if (answerNo == 0) answerNo = 2;
    } while (answerNo != 1 && answerNo != 2);
    if (answerNo == 2) return {};
    overwrite = true;
  }
  return name;
}

// Step 4: the field; 0 when the command stops.
int askField(Twinx& t) {
  Ui& ui = t.ui;
  SAVESCREEN(ui, 1);
  POPBOX(ui, 3, 7, 10, 70);
  const uint8_t attr = ui.attr(DialogSlot);
  PRINTAT(ui, "The best index field is one which is not heavily", 0, 4, 12, attr);
  PRINTAT(ui, "duplicated, and which is not usually blank, such as", 0, 5, 12, attr);
  PRINTAT(ui, "a street address, or zip code.  Index on what field?", 0, 6, 12, attr);
  const PickResult pick = PICKFIELD(ui, pickFields(t.table), 1);
  RESTSCREEN(ui, 1);
  if (!pick.entered() || pick.choice <= 1) return 0;
  return pick.choice - 1;
}

// A field longer than a TWI key can be: the user is told, and nothing is
// built. False then.
bool keyFits(Twinx& t, int field) {
  if (t.table.FieldTable[field].length() <= kMaxKeyLength) return true;
  Ui& ui = t.ui;
  SAVESCREEN(ui, 2);
  DialogSpec notice;
  notice.lines = {"This field is too long to index:", "an index key holds at most",
                  std::to_string(kMaxKeyLength) + " bytes."};
  notice.buttons = {"OK"};
  SHOWDIALOG(ui, notice);
  RESTSCREEN(ui, 2);
  return false;
}

// Step 6: the two key questions; false when the command stops.
bool askKeyOptions(Twinx& t, IndexBuild& b) {
  int answer = SHOWMSG(t.ui, Msg::AskSoundexIndex);
  if (answer == 0) return false;
  b.soundex = answer == 2;
  if (!b.soundex) {
    answer = SHOWMSG(t.ui, Msg::AskAlphanumericKeys);
    if (answer == 0) return false;
    b.alnum = answer == 1;
  }
  return true;
}

// Step 7: the space check; false (message 26 shown) when there is not
// enough room.
bool enoughSpace(Twinx& t, const IndexBuild& b) {
  const int64_t needed =
      static_cast<int64_t>(b.fieldLen + kBytesPerRecord) * t.table.RecCount + kSpaceMargin;
  const int64_t free = platform::freeSpace(b.name);
  if (needed <= free) return true;
  SHOWMSG(t.ui, Msg::NotEnoughDiskSpace, {.line2 = numText(needed), .line3 = numText(free)});
  return false;
}

}  // namespace

std::string twiFileName(const std::string& typed) { return withoutExtension(typed) + ".TWI"; }

void WRITETWIHEADER(Twinx& t, platform::File& file, int field, int keyLenField) {
  std::string image = twi::headerImage(t.table.FieldTable[field].name(), keyLenField);
  file.writeAt(0, image.data(), static_cast<int64_t>(image.size()));
}

bool WRITEENTRIES(Twinx& t, IndexBuild& b) {
  Ui& ui = t.ui;
  TableState& table = t.table;
  const int64_t recCount = table.RecCount;
  const int recLen = table.RecordLength();
  const int e = b.entrySize();
  int64_t outputBatch = std::max<int64_t>(
      1, std::min<int64_t>((kCounterBytes / (b.fieldLen + kBytesPerRecord)) / 10 * 10, recCount));
  int64_t readBatch = std::min<int64_t>(std::max(1, kReadBytes / std::max(1, recLen)), recCount);
  std::vector<char> records(static_cast<size_t>(std::max<int64_t>(readBatch, 1) * recLen));
  std::vector<uint8_t> out;
  out.reserve(kWriteBytes + static_cast<size_t>(e));
  std::vector<uint8_t> previous(static_cast<size_t>(e), 0);
  bool havePrevious = false;
  int64_t writeAt = twi::kHeaderSize;
  auto flush = [&] {
    if (out.empty()) return;
    if (b.file.writeAt(writeAt, out.data(), static_cast<int64_t>(out.size())) !=
        static_cast<int64_t>(out.size()))
      throw platform::IoFailure(b.file.lastError(), b.name);
    writeAt += static_cast<int64_t>(out.size());
    out.clear();
  };

  int64_t r = 1;
  while (r <= recCount) {
    Key key = INKEYNOW(ui);
    if (isEsc(key) && (b.unattended || SHOWMSG(ui, Msg::AskStopIndexBuild) == 1)) {
      flush();
      writeStatus(b.file, twi::kAbandoned);
      b.file.close();
      return false;
    }
    int64_t batch = std::min(readBatch, recCount - r + 1);
    int64_t want = batch * recLen;
    int64_t got = table.TableFile.readAt(SEEKRECORD(table, r) - 1, records.data(), want);
    // Bytes the file no longer holds read as blanks.
    std::fill(records.begin() + std::max<int64_t>(got, 0), records.begin() + want, ' ');
    for (int64_t k = 0; k < batch; ++k, ++r) {
      size_t at = out.size();
      out.resize(at + static_cast<size_t>(e));
      uint8_t* entry = out.data() + at;
      makeKeyInto(records.data() + k * recLen, recLen, b.fieldPos, b.fieldLen, b.soundex, b.alnum,
                  reinterpret_cast<char*>(entry));
      twi::putInt32(entry + b.fieldLen, r);
      if (havePrevious && std::memcmp(entry, previous.data(), static_cast<size_t>(e)) < 0)
        b.unsorted = true;
      std::memcpy(previous.data(), entry, static_cast<size_t>(e));
      havePrevious = true;
      if (r % outputBatch == 0 || r >= recCount) {
        printNumber(t, std::min(r, recCount), b.top + 5, 38);
        if (out.size() >= kWriteBytes || r >= recCount) flush();
      }
    }
  }
  flush();
  writeStatus(b.file, twi::kWritten);
  return true;
}

void SORTENTRIES(Twinx& t, IndexBuild& b, int64_t lo, int64_t hi) {
  if (hi <= lo) {
    if (hi == lo) ++b.progress;
    return;
  }
  platform::Mapping map;
  if (!map.map(b.file.fd()) || map.size() < twi::entryOffset(hi + 1, b.entrySize()))
    throw platform::IoFailure(errno, b.name);
  // The sort works on a copy that takes the file's place once sorted, so a
  // program killed meanwhile leaves every entry in the file; only where no
  // copy can be made is the file sorted in place.
  platform::ReplacementFile copy;
  const std::string path = platform::osPath(b.name);
  if (!copy.create(path, map.data(), map.size())) {
    sortRange(t, b, map.data() + twi::kHeaderSize, lo, hi);
    return;
  }
  sortRange(t, b, copy.mapping().data() + twi::kHeaderSize, lo, hi);
  if (b.progress == kBuildAbandoned) return;  // the file keeps its entries as they were
  if (!copy.publish()) {
    std::memcpy(map.data(), copy.mapping().data(), static_cast<size_t>(copy.mapping().size()));
    return;
  }
  if (!b.file.open(b.name, platform::File::Mode::ReadWrite))
    throw platform::IoFailure(b.file.lastError(), b.name);
}

void BUILDINDEX(Twinx& t) {
  bool overwrite = false;
  IndexBuild b;
  b.name = askFileName(t, overwrite);
  if (b.name.empty()) return;
  b.field = askField(t);
  if (b.field == 0 || !keyFits(t, b.field)) return;
  if (overwrite) giveUpIndex(t, b.name);
  if (!askKeyOptions(t, b)) return;
  buildIndexFile(t, b);
}

bool buildIndexFile(Twinx& t, IndexBuild& b) {
  Ui& ui = t.ui;
  TableState& table = t.table;
  b.fieldPos = fieldPosition(table, b.field);
  b.fieldLen = table.FieldTable[b.field].length();
  if (!enoughSpace(t, b)) return false;
  if (!b.file.open(b.name, platform::File::Mode::Create)) {
    SHOWMSG(ui, Msg::CannotWriteFile, {b.name});
    return false;
  }
  WRITETWIHEADER(t, b.file, b.field, b.fieldLen + 8);
  SAVESCREEN(ui, 1);
  drawProgressBox(t, b);
  if (!WRITEENTRIES(t, b)) {
    RESTSCREEN(ui, 1);
    return false;
  }

  const uint8_t attr = ui.attr(DialogSlot);
  b.progress = 0;
  bool rewriteLength = false;
  if (!b.unsorted) {
    rewriteLength = true;
    PRINTAT(ui, numText(table.RecCount).substr(1), 0, b.top + 7, 39, attr);
  } else if (b.file.size() < kKeymillFrom) {
    PRINTAT(ui, "Internal", 0, b.top + 6, 39, attr);
    rewriteLength = true;
    SORTENTRIES(t, b, 1, table.RecCount);
  } else {
    PRINTAT(ui, "External Shell", 0, b.top + 6, 39, attr);
    showCursor(ui, false);
    b.file.close();
    runKeymill(t, b);
    if (!b.file.open(b.name, platform::File::Mode::ReadWrite))
      throw platform::IoFailure(b.file.lastError(), b.name);
    const int status = statusWord(b.file);
    if (status == twi::kAbandoned) {
      b.progress = kBuildAbandoned;
    } else if (status == twi::kStarted || status == twi::kWritten || status == twi::kUnderWay) {
      // keymill stopped before it finished: it may have left the entries
      // half rewritten, so they are written again from the table first.
      PRINTAT(ui, "Internal      ", 0, b.top + 6, 39, attr);
      if (!WRITEENTRIES(t, b)) {
        RESTSCREEN(ui, 1);
        return false;
      }
      rewriteLength = true;
      SORTENTRIES(t, b, 1, table.RecCount);
    }
  }

  if (b.progress == kBuildAbandoned) {
    // A file whose sort was abandoned says so, whoever sorted it.
    writeStatus(b.file, twi::kAbandoned);
    PRINTAT(ui, "Index aborted. Press any key.", 0, b.top + 9, 24, attr);
    b.file.close();
  } else {
    printNumber(t, table.RecCount, b.top + 7, 38);
    PRINTAT(ui, "Index complete. Press any key.", 0, b.top + 9, 24, attr);
  }
  if (!b.unattended) GETKEY(ui);
  if (b.progress == kBuildAbandoned) {
    RESTSCREEN(ui, 1);
    return false;
  }
  if (rewriteLength) writeFileLength(b.file);
  b.file.close();
  RESTSCREEN(ui, 1);
  t.index.IndexName = b.name;
  t.params.Params[IndexParam] = t.index.IndexName;
  if (b.unattended) return openIndexUnasked(t);
  OPENINDEX(t);
  return t.index.IndexInUse != 0;
}

}  // namespace twinx
