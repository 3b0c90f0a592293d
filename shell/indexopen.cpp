// The questions, boxes and messages of opening an index, and giving up
// the index in use.
#include "shell/indexopen.hpp"

#include <algorithm>
#include <vector>

#include "index/cursor.hpp"
#include "index/twi.hpp"
#include "search/screens/layout.hpp"
#include "tui/frame.hpp"
#include "shell/session.hpp"
#include "shell/twinx.hpp"
#include "table/dbf.hpp"
#include "table/screens/records.hpp"
#include "tui/dialog.hpp"
#include "tui/help.hpp"
#include "tui/keyboard.hpp"
#include "tui/screen.hpp"

namespace twinx {

namespace {

const std::string kNotCompatible(indexProblemText(IndexProblem::NotCompatible));
const std::string kDamaged = "the file is damaged.";
const std::string kNamedTwi = "it is named .TWI.";

// Reads record CurRec (and the bottom record unless the field list is
// shown) and shows them in the layout in force.
void showRecordsAgain(Twinx& t) {
  readTop(t.table);
  if (!t.table.FieldListShown) readBottom(t.table);
  SHOWCURRENT(t.ui, t.table, t.search);
  if (!t.table.FieldListShown) {
    if (t.search.FormatActive) {
      FMTBOTTOM(t.ui, t.table, t.search);
    } else {
      SHOWBOTTOM(t.ui, t.table);
    }
  }
}

// Both parameters that name the index say it is gone.
void forgetIndexParams(Twinx& t) {
  t.params.Params[SortParam] = NotDefined;
  t.params.Params[IndexParam] = NotDefined;
}

// The conversion's progress in the "Converting" box whose first row is
// `top`: a bar and the percentage in steps of 5 (for more than 20 pages);
// Esc asks whether to stop.
class ConversionProgress final : public Progress {
 public:
  ConversionProgress(Ui& ui, int top) : ui_(ui), top_(top) {}
  void advance(int64_t visited, int64_t total) override {
    total_ = total;
    if (total <= kFewPages) return;
    int64_t percentage = visited * 100 / total;
    if (percentage > barPosition_) {
      uint8_t attr = ui_.attr(DialogSlot);
      PRINTAT(ui_, std::string(1, '\xdb'), 0, top_ + 2, barPosition_ / 5 + 31, attr);
      PRINTAT(ui_, numText(barPosition_), 0, top_ + 4, 51, attr);
      barPosition_ += 5;
    }
  }
  bool stopRequested() override {
    return escWaiting(ui_) && SHOWMSG(ui_, Msg::AskStopIndexBuild) == 1;
  }
  // The conversion is complete.
  void finish() {
    uint8_t attr = ui_.attr(DialogSlot);
    if (total_ > kFewPages)
      PRINTAT(ui_, std::string(1, '\xdb'), 0, top_ + 2, barPosition_ / 5 + 31, attr);
    PRINTAT(ui_, "  100", 0, top_ + 4, 50, attr);
  }

 private:
  static constexpr int64_t kFewPages = 20;
  Ui& ui_;
  int top_;
  int64_t total_ = 0;
  int barPosition_ = 5;
};

}  // namespace

bool CONVERTNDX(Ui& ui, IndexState& ix, const std::string& ndxName, const std::string& twiName,
                int top) {
  ConversionProgress progress(ui, top);
  switch (CONVERTNDX(ix, ndxName, twiName, progress)) {
    case NdxConversion::Converted:
      progress.finish();
      return true;
    case NdxConversion::CantOpen:
      SHOWMSG(ui, Msg::CannotOpenReadWrite);
      return false;
    case NdxConversion::NotCompatible:
      SHOWMSG(ui, Msg::IndexUnusable, {kNotCompatible});
      return false;
    case NdxConversion::Stopped:
      return false;
  }
  return false;
}

void dropIndex(Twinx& t) {
  t.index.IndexKind = IndexKind::None;
  t.index.IndexInUse = 0;
  t.index.twi = TwiCursorState{};
  CURSORRESET(t.index);
  t.table.CurRec = 1;
  RESTSCREEN(t.ui, 1);
  showRecordsAgain(t);
  SAVESCREEN(t.ui, 1);
}

void dropDamagedIndex(Twinx& t) {
  SHOWMSG(t.ui, Msg::IndexUnusable, {kDamaged});
  t.index.IndexFile.close();
  dropIndex(t);
  forgetIndexParams(t);
}

namespace {

// CONVERTDIALOG; without `ask` the index is converted afresh.
bool convertIndex(Twinx& t, bool ask) {
  Ui& ui = t.ui;
  IndexState& ix = t.index;
  const std::string twiName = ix.ConvertInto.empty() ? twiNameFor(ix.IndexName) : ix.ConvertInto;
  // A dBASE index named .TWI would be its own TWI file: converting would
  // overwrite the index it reads.
  if (platform::sameFile(ix.IndexName, twiName)) {
    SHOWMSG(ui, Msg::IndexUnusable, {kNamedTwi});
    return false;
  }
  // A TWI name that leads to the table itself, its memo file or its journal
  // (a link named .TWI) must not have them replaced by the index.
  if (!sessionFileNamed(t, twiName, false).empty()) {
    SHOWMSG(ui, Msg::CannotWriteFile, {twiName});
    return false;
  }
  bool convert = true;
  if (ask && platform::fileExists(twiName)) {
    DialogSpec question;
    question.big = true;
    question.lines = {"Dbase indices must be converted to special TWI format",
                      "before being used.  " + platform::displayName(twiName) + " already.",
                      "exists. If you have made no changes to your database since",
                      "creating this file, then you can use it as is.  Otherwise,",
                      "you should create a new TWI file.",
                      ""};
    question.glyphs = {{},
                       programGlyphs("before being used.  ") + platform::nameGlyphs(twiName) +
                           programGlyphs(" already.")};
    question.buttons = {"Use it", "Convrt", "Help"};
    int answer = 0;
    for (;;) {
      SAVESCREEN(ui, 2);
      answer = SHOWDIALOG(ui, question);
      RESTSCREEN(ui, 2);
      ui.HelpTopic = "CnvtIndex:";
      if (answer == 1 || answer == 2) break;
      SHOWHELP(ui);
    }
    convert = answer == 2;
  }
  if (convert) {
    // Slot 3: the messages of the conversion save and restore slot 2.
    SAVESCREEN(ui, 3);
    POPBOX(ui, ui.MidRow - 2, ui.MidRow + 3, 12, 68, "Converting");
    const int top = ui.BoxTop;
    uint8_t attr = ui.attr(DialogSlot);
    // Names show their own characters, kept inside the box by their end.
    std::vector<platform::Glyph> line = platform::nameGlyphs(ix.IndexName) + programGlyphs(" --> ") +
                                        platform::nameGlyphs(twiName);
    if (line.size() > 54) line = platform::glyphCells(line, line.size() - 54, 54);
    PRINTGLYPHS(ui, line, top, (80 - static_cast<int>(line.size())) / 2, attr);
    PRINTAT(ui, "Percentage Complete: 0", 0, top + 4, 31, attr);
    bool ok = CONVERTNDX(ui, ix, ix.IndexName, twiName, top);
    RESTSCREEN(ui, 3);
    if (!ok) return false;
  } else {
    ix.IndexFile.close();
    std::vector<uint8_t> head(twi::kHeaderSize);
    if (platform::CANOPEN(twiName) || !ix.IndexFile.open(twiName, platform::File::Mode::Read)) {
      SHOWMSG(ui, Msg::CannotOpenReadWrite);
      return false;
    }
    int64_t got = ix.IndexFile.readAt(0, head.data(), twi::kHeaderSize);
    twi::Header h = twi::readHeader(head.data(), static_cast<size_t>(std::max<int64_t>(got, 0)));
    if (!h.valid) {
      ix.IndexFile.close();
      SHOWMSG(ui, Msg::IndexUnusable, {kNotCompatible});
      return false;
    }
    ix.KeyLenField = h.keyLenField;
  }
  ix.ConvertedFrom = ix.IndexName;
  ix.IndexName = twiName;
  readFirstEntry(ix);
  return true;
}

// OPENINDEX; without `ask` every usable kind is taken as it is.
bool openIndex(Twinx& t, bool ask) {
  Ui& ui = t.ui;
  IndexState& ix = t.index;
  const bool wasInUse = ix.IndexInUse != 0 || ix.IndexKind != IndexKind::None;
  ix.ConvertedFrom.clear();
  const IndexType type = INDEXTYPE(ix, ix.IndexName);
  const std::string& keyExpression = type.keyExpression;
  auto giveUp = [&] {
    ix.IndexFile.close();
    if (wasInUse) {
      dropIndex(t);
    } else {
      ix.IndexKind = IndexKind::None;
      ix.IndexInUse = 0;
    }
    forgetIndexParams(t);
  };
  if (!type.usable()) {
    SHOWMSG(ui, Msg::IndexUnusable, {std::string(indexProblemText(type.problem))});
    giveUp();
    return false;
  }
  DialogSpec question;
  question.lines = {"This index is in " + std::string(indexKindText(type.kind)) + " format.",
                    "Key expression=" + keyExpression, "", "", ""};
  question.buttons = {"OK", "Help", "Cancel"};
  int answer = 1;
  while (ask) {
    SAVESCREEN(ui, 2);
    answer = SHOWDIALOG(ui, question);
    RESTSCREEN(ui, 2);
    ui.HelpTopic = "OkIndex:";
    if (answer != 2) break;
    SHOWHELP(ui);
  }
  if (answer != 1) {
    giveUp();
    return false;
  }
  ix.IndexKind = type.kind;
  // A dBASE index is used as the TWI file it converts into.
  if (type.kind == IndexKind::DBase3 || type.kind == IndexKind::DBase4) {
    if (!convertIndex(t, ask)) {
      giveUp();
      return false;
    }
    ix.IndexKind = IndexKind::Twi;
  } else if (type.kind == IndexKind::Twi) {
    readFirstEntry(ix);
  }
  if (!ix.foxBase()) {
    ix.twi = TwiCursorState{};
    INDEXCURSOR(ix).init();
  }
  t.params.Params[IndexParam] = ix.IndexName;
  t.params.Params[SortParam] = "Index = " + keyExpression;
  if (ix.foxBase()) {
    CURSORRESET(t.index);
    const FirstLeaf first = FIRSTLEAF(ix);
    if (!first.found()) {
      SHOWMSG(ui, Msg::IndexUnusable, {kNotCompatible});
      giveUp();
      return false;
    }
    ix.FirstRecNo = first.firstRecord;
  }
  t.table.CurRec = ix.FirstRecNo > 0 ? ix.FirstRecNo : 1;
  ix.IndexInUse = 1;
  showRecordsAgain(t);
  SAVESCREEN(ui, 1);
  return true;
}

}  // namespace

bool CONVERTDIALOG(Twinx& t) { return convertIndex(t, true); }

void OPENINDEX(Twinx& t) { openIndex(t, true); }

bool openIndexUnasked(Twinx& t) { return openIndex(t, false); }

}  // namespace twinx
