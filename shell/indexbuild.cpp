#include "shell/indexbuild.hpp"

#include <vector>

#include "index/build.hpp"
#include "index/cursor.hpp"
#include "index/keys.hpp"
#include "shell/indexopen.hpp"
#include "index/twi.hpp"
#include "tui/inputbox.hpp"
#include "params/validname.hpp"
#include "platform/child.hpp"
#include "platform/replacement.hpp"
#include "tui/frame.hpp"
#include "shell/session.hpp"
#include "shell/twinx.hpp"
#include "table/dbf.hpp"
#include "tui/dialog.hpp"
#include "tui/keyboard.hpp"
#include "table/screens/fieldpick.hpp"
#include "tui/pick.hpp"
#include "tui/screen.hpp"

namespace twinx {

namespace {

// A file shorter than this is sorted inside twinx, a longer one by keymill.
constexpr int64_t kKeymillFrom = 1000;
// The space a build needs: field length + 8 bytes a record, and this more.
constexpr int kBytesPerRecord = 8;
constexpr int64_t kSpaceMargin = 40;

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

int drawProgressBox(Twinx& t, const IndexBuild& b) {
  Ui& ui = t.ui;
  POPBOX(ui, ui.MidRow - 4, ui.MidRow + 6, 20, 60);
  const int top = ui.BoxTop;
  const uint8_t attr = ui.attr(DialogSlot);
  const char* labels[] = {"Creating Index: ", "Indexing on...: ", "Soundex.......: ",
                          "No Punctuation: ", "Reading Rec #.: ", "Index Routine.: ",
                          "Recs Indexed..: "};
  for (int k = 0; k < 7; ++k) PRINTAT(ui, labels[k], 0, top + 1 + k, 23, attr);
  // The name ends a blank before the frame (column 61).
  PRINTGLYPHS(ui, platform::nameGlyphs(b.name, 59 - 39 + 1), top + 1, 39, attr);
  PRINTAT(ui, t.table.FieldTable[b.field].name(), 0, top + 2, 39, attr);
  PRINTAT(ui, b.soundex ? "YES" : "NO", 0, top + 3, 39, attr);
  PRINTAT(ui, b.alnum ? "YES" : "NO", 0, top + 4, 39, attr);
  return top;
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

// The entries written: the records read so far in the progress box, and
// Esc asks whether to stop the build (batch mode stops at once).
class EntryProgress : public Progress {
 public:
  EntryProgress(Twinx& t, const IndexBuild& b, int top) : t_(t), b_(b), top_(top) {}
  void advance(int64_t done, int64_t /*total*/) override { printNumber(t_, done, top_ + 5, 38); }
  bool stopRequested() override {
    return isEsc(INKEYNOW(t_.ui)) &&
           (b_.unattended || SHOWMSG(t_.ui, Msg::AskStopIndexBuild) == 1);
  }

 private:
  Twinx& t_;
  const IndexBuild& b_;
  int top_;
};

// The sort inside twinx: the entries placed so far in the progress box,
// and Esc asks whether to cancel (batch mode cancels at once).
class SortProgress : public Progress {
 public:
  SortProgress(Twinx& t, const IndexBuild& b, int top) : t_(t), b_(b), top_(top) {}
  void advance(int64_t done, int64_t /*total*/) override { printNumber(t_, done, top_ + 7, 38); }
  bool stopRequested() override {
    return isEsc(INKEYNOW(t_.ui)) && (b_.unattended || confirmCancel(t_));
  }

 private:
  Twinx& t_;
  const IndexBuild& b_;
  int top_;
};

// Runs keymill on the closed file; true when it could be started (whether
// it then exited or was ended by a signal).
bool runKeymill(Twinx& t, const IndexBuild& b, int top) {
  const std::string program = platform::findProgram("keymill");
  if (program.empty()) return false;
  Ui& ui = t.ui;
  const ColourSlot& d = ui.colour(DialogSlot);
  const ColourSlot& h = ui.colour(DialogHighSlot);
  std::vector<std::string> args = {"keymill",
                                   b.osFile(),
                                   std::to_string(ui.ScreenLines),
                                   std::to_string(top + 7),
                                   std::to_string(d.fore),
                                   std::to_string(d.back),
                                   std::to_string(h.fore),
                                   std::to_string(h.back)};
  if (b.unattended)
    return platform::runChild(program, args, -1, true) != platform::kChildNotStarted;
  ui.console.releaseForChild();
  int status = platform::runChild(program, args, ui.screen.fd());
  ui.console.reclaimAfterChild();
  return status != platform::kChildNotStarted;
}

// Gives up the index in use before its file may be replaced. The file
// itself stays until the new one takes its place, so that a build that
// stops leaves it as it was.
void giveUpIndex(Twinx& t) {
  IndexState& ix = t.index;
  if (ix.foxBase()) CURSORRESET(t.index);
  ix.IndexFile.close();
  ix.IndexKind = IndexKind::None;
  ix.IndexName.clear();
  ix.ConvertedFrom.clear();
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

void BUILDINDEX(Twinx& t) {
  bool overwrite = false;
  IndexBuild b;
  b.name = askFileName(t, overwrite);
  if (b.name.empty()) return;
  b.field = askField(t);
  if (b.field == 0 || !keyFits(t, b.field)) return;
  if (overwrite) giveUpIndex(t);
  if (!askKeyOptions(t, b)) return;
  buildIndexFile(t, b);
}

bool buildIndexFile(Twinx& t, IndexBuild& b) {
  Ui& ui = t.ui;
  TableState& table = t.table;
  b.fieldPos = fieldPosition(table, b.field);
  b.fieldLen = table.FieldTable[b.field].length();
  if (!enoughSpace(t, b)) return false;
  // The index is written beside the file of its name and takes that file's
  // place only once it is complete: whoever reads the old index meanwhile
  // (another copy of the program searching through it) keeps a whole one,
  // and a build that stops, fails or is interrupted leaves it as it was.
  platform::StagedFile staged;
  // A name that leads to the table itself, its memo file or its journal (a
  // link named .TWI) must not have them replaced by the index.
  if (!sessionFileNamed(t, b.name, false).empty() || staged.create(platform::osPath(b.name)) != 0 ||
      !b.file.open(staged.path(), platform::File::Mode::ReadWrite)) {
    SHOWMSG(ui, Msg::CannotWriteFile, {b.name});
    return false;
  }
  b.workFile = staged.path();
  WRITETWIHEADER(table, b.file, b.field, b.fieldLen + 8);
  SAVESCREEN(ui, 1);
  const int top = drawProgressBox(t, b);
  EntryProgress entries(t, b, top);
  SortProgress sorting(t, b, top);
  if (!WRITEENTRIES(table, b, entries)) {
    RESTSCREEN(ui, 1);
    return false;
  }

  const uint8_t attr = ui.attr(DialogSlot);
  b.progress = 0;
  bool rewriteLength = false;
  if (!b.unsorted) {
    rewriteLength = true;
    PRINTAT(ui, numText(table.RecCount).substr(1), 0, top + 7, 39, attr);
  } else if (b.file.size() < kKeymillFrom) {
    PRINTAT(ui, "Internal", 0, top + 6, 39, attr);
    rewriteLength = true;
    SORTENTRIES(b, sorting, 1, table.RecCount);
  } else {
    PRINTAT(ui, "External Shell", 0, top + 6, 39, attr);
    showCursor(ui, false);
    b.file.close();
    const bool started = runKeymill(t, b, top);
    if (!b.file.open(b.osFile(), platform::File::Mode::ReadWrite))
      throw platform::IoFailure(b.file.lastError(), b.name);
    const int status = statusWord(b.file);
    if (status == twi::kAbandoned) {
      b.progress = kBuildAbandoned;
    } else if (status == twi::kStarted || status == twi::kWritten || status == twi::kUnderWay) {
      // keymill stopped before it finished (it failed, or a signal ended
      // it): it may have left the entries half rewritten, so they are
      // written again from the table first.
      // Where it could not be started, they are as written.
      PRINTAT(ui, "Internal      ", 0, top + 6, 39, attr);
      if (started) {
        // The count of this second reading starts on a blank field, not
        // over the final count of the first.
        PRINTAT(ui, std::string(numText(table.RecCount).size(), ' '), 0, top + 5, 38, attr);
        if (!WRITEENTRIES(table, b, entries)) {
          RESTSCREEN(ui, 1);
          return false;
        }
      }
      rewriteLength = true;
      SORTENTRIES(b, sorting, 1, table.RecCount);
    }
  }

  const bool abandoned = b.progress == kBuildAbandoned;
  if (!abandoned && rewriteLength) writeFileLength(b.file);
  b.file.close();
  b.workFile.clear();
  if (abandoned) {
    // An abandoned index is no index: the file of its name stays as it was.
    staged.discard();
    PRINTAT(ui, "Index aborted. Press any key.", 0, top + 9, 24, attr);
  } else if (staged.publish() != 0) {
    SHOWMSG(ui, Msg::CannotWriteFile, {b.name});
    RESTSCREEN(ui, 1);
    return false;
  } else {
    printNumber(t, table.RecCount, top + 7, 38);
    PRINTAT(ui, "Index complete. Press any key.", 0, top + 9, 24, attr);
  }
  if (!b.unattended) GETKEY(ui);
  RESTSCREEN(ui, 1);
  if (abandoned) return false;
  t.index.IndexName = b.name;
  t.params.Params[IndexParam] = t.index.IndexName;
  if (b.unattended) return openIndexUnasked(t);
  OPENINDEX(t);
  return t.index.IndexInUse != 0;
}

}  // namespace twinx
