#include "search/search.hpp"

#include <algorithm>

#include "index/cursor.hpp"
#include "index/keys.hpp"
#include "index/open.hpp"
#include "index/screens/counter.hpp"
#include "params/report.hpp"
#include "search/autopass.hpp"
#include "search/screens/actions.hpp"
#include "search/screens/layout.hpp"
#include "search/pass.hpp"
#include "shell/frame.hpp"
#include "table/dbf.hpp"
#include "table/screens/records.hpp"
#include "table/view.hpp"
#include "tui/dialog.hpp"
#include "tui/keyboard.hpp"
#include "tui/menu.hpp"
#include "tui/screen.hpp"

namespace twinx {
namespace {


bool automaticSearch(const Twinx& t) { return t.params.Params[8].starts_with("A"); }

const std::string& fieldValue(const std::vector<std::string>& fields, int f) {
  static const std::string none;
  return f >= 0 && f < static_cast<int>(fields.size()) ? fields[f] : none;
}

int fieldLength(const TableState& table, int f) {
  return f >= 1 && f <= table.FieldCount ? table.FieldTable[f].length() : 0;
}

// Letters and digits of a search value, padded to the field's length as the
// index key is, so that A-B, A.B and AB all compare equal.
std::string alnumValue(const std::string& value, int length) {
  std::string filtered = ALNUMONLY(value);
  if (static_cast<int>(filtered.size()) < length) filtered.resize(length, ' ');
  return filtered;
}

std::string soundexOf(const std::string& value) {
  size_t start = value.find_first_not_of(' ');
  std::string source = start == std::string::npos ? std::string() : value.substr(start);
  std::string code(source.size(), ' ');
  int count = SOUNDEXCODE(source, code);
  return count > 0 ? code.substr(0, count) : std::string();
}

bool soundexAgrees(const TableState& table, int f) {
  return soundexOf(fieldValue(table.TopFields, f)) == soundexOf(fieldValue(table.BottomFields, f));
}

// The sort field of the two buffers, compared in place (no splitting).
bool sortFieldEqual(const Twinx& t) {
  const TableState& tb = t.table;
  int f = t.params.SortFieldNo;
  if (f < 1 || f > tb.FieldCount) return tb.RecordBuffer.compare(0, 1, tb.BottomBuffer, 0, 1) == 0;
  size_t pos = static_cast<size_t>(fieldPosition(tb, f) - 1);
  size_t len = static_cast<size_t>(tb.FieldTable[f].length());
  return tb.RecordBuffer.compare(pos, len, tb.BottomBuffer, pos, len) == 0;
}

bool readTopRecord(Twinx& t, int64_t n, bool split) {
  TableState& tb = t.table;
  if (!readRecord(tb, n, tb.RecordBuffer)) return false;
  if (split) SPLITRECORD(tb, tb.RecordBuffer, tb.TopFields);
  return true;
}

bool readBottomRecord(Twinx& t, int64_t n, bool split) {
  TableState& tb = t.table;
  if (!readRecord(tb, n, tb.BottomBuffer)) return false;
  if (split) SPLITRECORD(tb, tb.BottomBuffer, tb.BottomFields);
  return true;
}

// Reads the records of a record-order pass through a view of the table, so
// that a pair costs no system call. An automatic pass keeps the last two
// records it read, so that a record read as a bottom is not copied again as
// the next top; its own deletions are kept in step.
class PassReader {
 public:
  PassReader(Twinx& t, bool automatic) : t_(t), keep_(automatic), view_(t.table) {}
  bool top(int64_t n) {
    TableState& tb = t_.table;
    if (!fetch(n, tb.RecordBuffer)) return false;
    if (!keep_) SPLITRECORD(tb, tb.RecordBuffer, tb.TopFields);
    return true;
  }
  bool bottom(int64_t n) {
    TableState& tb = t_.table;
    if (!fetch(n, tb.BottomBuffer)) return false;
    if (!keep_) SPLITRECORD(tb, tb.BottomBuffer, tb.BottomFields);
    return true;
  }
  // After a test: the bottom may have been deleted.
  void tested() {
    const TableState& tb = t_.table;
    for (int k = 0; k < 2; ++k)
      if (number_[k] == tb.BottomRec) bytes_[k] = tb.BottomBuffer;
  }

 private:
  bool fetch(int64_t n, std::string& buffer) {
    if (keep_) {
      for (int k = 0; k < 2; ++k) {
        if (number_[k] == n) {
          buffer = bytes_[k];
          return true;
        }
      }
    }
    if (!view_.read(n, buffer)) return false;
    if (keep_) {
      number_[next_] = n;
      bytes_[next_] = buffer;
      next_ ^= 1;
    }
    return true;
  }
  Twinx& t_;
  bool keep_;
  RecordView view_;
  int64_t number_[2] = {0, 0};
  std::string bytes_[2];
  int next_ = 0;
};

void showBottomLayout(Twinx& t) {
  if (t.search.FormatActive)
    FMTBOTTOM(t);
  else
    SHOWBOTTOM(t.ui, t.table);
}

void pressAnyKey(Twinx& t, int row) {
  PRINTAT(t.ui, "Press Any Key to Continue", 0, row, 27, t.ui.attr(DialogSlot));
  GETKEY(t.ui);
  RESTSCREEN(t.ui, 1);
}

// The closing lines of a pass in the report.
void reportDeletedCount(Twinx& t) {
  if (!t.params.ReportFile.isOpen()) return;
  REPORTLINE(t.params, " ");
  REPORTLINE(t.params, deletedCountLine(t.search.AutoDeleted));
}

// The parameters a search runs with, as its journal entry keeps them.
std::string searchParameters(const Twinx& t) {
  std::string text = "Table=" + t.table.TableName;
  const auto& labels = menus::ParamList.items;
  for (size_t i = 0; i < labels.size() && i + 1 < t.params.Params.size(); ++i) {
    std::string label = labels[i];
    while (!label.empty() && (label.back() == ' ' || label.back() == ':')) label.pop_back();
    std::string value = t.params.Params[i + 1];
    value.erase(std::find(value.begin(), value.end(), '\0'), value.end());  // field names come padded
    text += "; " + label + "=" + value;
  }
  return text;
}

// The changes of a pass belong to one numbered action of the journal.
struct PassAction {
  explicit PassAction(Twinx& t) : table(t.table) {
    beginAction(table, automaticSearch(t) ? ActionKind::Automatic : ActionKind::Interactive,
                searchParameters(t));
  }
  ~PassAction() { endAction(table); }
  PassAction(const PassAction&) = delete;
  PassAction& operator=(const PassAction&) = delete;
  TableState& table;
};

// A deletion refused because its journal entry could not be written stops
// the pass, as the user must know before anything else is changed.
void stopForJournal(Twinx& t) {
  showLines(t.ui, {t.table.Journal.Failure, "", "The search stops here; the record was not deleted."}, {"OK"});
  t.search.SearchRunning = 0;
  t.search.PairAction = 7;
}

void startPass(Twinx& t, PassView& view) {
  t.search.ExcludeKnown = false;
  t.search.ReportFailed = false;
  if (t.params.ReportFile.isOpen()) REPORTHEAD(t.params, t.table.TableName);
  t.search.PairAction = 0;
  t.search.AutoDeleted = 0;
  view.begin(t, automaticSearch(t));
}

// How far an index pass has come: entries of a TWI file, pages of a
// FoxBase index.
void indexProgress(Twinx& t, PassView& view) {
  const IndexState& ix = t.index;
  if (ix.IndexKind == "FoxBase")
    view.progress(t, ix.idx.a.page, ix.idx.pages);
  else
    view.progress(t, ix.twi.current, ix.EntryCount);
}

void showDeletedCount(Twinx& t);

// The view of the full-screen program.
class ScreenView final : public PassView {
 public:
  void begin(Twinx& t, bool automatic) override {
    if (automatic) AUTOBOX(t);
  }
  void progress(Twinx& t, int64_t, int64_t) override {
    // The index cursor shows its own progress inside NEXTPAIR.
    if (t.index.IndexInUse) return;
    // Once per top of a record-order pass: the digits go straight into the cells.
    showRecordCounter(t.ui, t.table, t.table.CurRec);
  }
  bool stopRequested(Twinx& t) override { return escWaiting(t.ui); }
  void review(Twinx& t) override {
    TableState& tb = t.table;
    if (t.search.FormatActive) {
      if (tb.CurRec != tb.TopShown) FMTTOP(t);
      FMTBOTTOM(t);
    } else {
      if (tb.CurRec != tb.TopShown) SHOWTOP(t.ui, t.table);
      SHOWBOTTOM(t.ui, t.table);
    }
    ACTIONMENU(t);
  }
  void deleted(Twinx& t, int) override { showDeletedCount(t); }
  // The pass stopped at a report line it could not write: the deletions
  // made until then are each in the report.
  void reportFailed(Twinx& t) override {
    t.ui.MsgArgs[2] = numText(t.search.AutoDeleted);
    showMessage(t.ui, kMsgReportFailed);
  }
  void plainEnd(Twinx& t, bool automatic) override {
    if (t.search.ReportFailed)
      reportFailed(t);
    else if (t.search.PairAction != 7)
      showMessage(t.ui, 14);
    if (automatic) pressAnyKey(t, t.ui.MidRow);
    SHOWCURRENT(t);
  }
  void indexStopped(Twinx& t, bool atEnd) override {
    SHOWCURRENT(t);
    if (atEnd) showMessage(t.ui, 14);
  }
  void automaticEnd(Twinx& t, int row) override { pressAnyKey(t, row); }
  void indexEnd(Twinx& t) override {
    SHOWCURRENT(t);
    showBottomLayout(t);
  }
  void beyondTable(Twinx& t) override {
    showMessage(t.ui, 4);
    RESTSCREEN(t.ui, 1);
  }

 private:
  static constexpr int kMsgReportFailed = 17;
};

}  // namespace

void cursorPastTop(Twinx& t, bool newTop) {
  if (t.index.IndexKind == "FoxBase") {
    IDXCURSOR cursor(t.index);
    cursor.nextEntry();
    if (newTop) cursor.newTop();
  } else {
    INDEXCURSOR(t.index).skip(1);
  }
}

ExcludeRange EXCLUDEBYTES(const TableState& table, int excludeFieldNo) {
  int before = 1;
  int p = 2;
  for (int i = 1; i <= excludeFieldNo && i <= table.FieldCount; ++i) {
    if (i < excludeFieldNo) before += table.FieldTable[i].length();
    p += table.FieldTable[i].length();
  }
  int after = table.RecordLength() - p + 1;
  return {before, after > 0 ? after : 0};
}

bool recordsEqual(const std::string& a, const std::string& b, const ExcludeRange* exclude) {
  if (!exclude) return a == b;
  if (a.size() != b.size()) return false;
  size_t before = std::min(static_cast<size_t>(exclude->before), a.size());
  size_t after = std::min(static_cast<size_t>(exclude->after), a.size());
  return a.compare(0, before, b, 0, before) == 0 &&
         a.compare(a.size() - after, after, b, b.size() - after, after) == 0;
}

bool searchFieldsMatch(const TableState& table, int search1, int search2, bool alnum, bool soundex) {
  std::string a1 = fieldValue(table.TopFields, search1), a2 = fieldValue(table.TopFields, search2);
  std::string b1 = fieldValue(table.BottomFields, search1),
              b2 = fieldValue(table.BottomFields, search2);
  // The filter applies to search fields; an undefined one stands for the
  // delete mark, which keeps its meaning.
  if (alnum && search1 > 0) {
    a1 = alnumValue(a1, fieldLength(table, search1));
    b1 = alnumValue(b1, fieldLength(table, search1));
  }
  if (alnum && search2 > 0) {
    a2 = alnumValue(a2, fieldLength(table, search2));
    b2 = alnumValue(b2, fieldLength(table, search2));
  }
  bool exact;
  if (search1 > 0 && search2 > 0)
    exact = a1 == b1 && a2 == b2;
  else if (search1 > 0)
    exact = a1 == b1;
  else
    exact = a2 == b2;
  if (exact || !soundex) return exact;
  return soundexAgrees(table, search1) && soundexAgrees(table, search2);
}

namespace {

// The running count of the "Automatic Delete" box.
void showDeletedCount(Twinx& t) {
  PRINTAT(t.ui, numText(t.search.AutoDeleted) + " ", 0, t.ui.MidRow - 1, 43, t.ui.attr(DialogSlot));
}

}  // namespace

void AUTOBOX(Twinx& t) {
  Ui& ui = t.ui;
  SAVESCREEN(ui, 1);
  POPBOX(ui, ui.MidRow - 2, ui.MidRow + 1, 21, 59, "Automatic Delete");
  PRINTAT(ui, "Records Deleted:", 0, ui.MidRow - 1, 27, ui.attr(DialogSlot));
  showDeletedCount(t);
}

PassView& screenView() {
  static ScreenView view;
  return view;
}

int deleteBottomDuplicate(Twinx& t, const ExcludeRange* exclude) {
  return deleteBottomDuplicate(t, exclude, screenView());
}

int deleteBottomDuplicate(Twinx& t, const ExcludeRange* exclude, PassView& view) {
  TableState& tb = t.table;
  // "None" is the one destination without lines; a report file may well
  // be named NIGHTLY.DEL.
  const bool reported = t.params.Params[10] != "None";
  auto stillDuplicate = [exclude](const std::string& top, const std::string& bottom) {
    return recordsEqual(top, bottom, exclude);
  };
  auto report = [&] {
    if (!reported) return true;
    t.params.ReportError = 0;
    REPORTDEL(t.params, tb.CurRec, tb.BottomRec);
    return t.params.ReportError == 0;
  };
  std::string bottomNow;
  const int status = deleteDuplicate(tb, tb.CurRec, tb.BottomRec, stillDuplicate, report, bottomNow);
  // The buffer stays what the table holds.
  if (status == Written || status == NoLongerDuplicate || status == ReportFailed || status == NotJournaled)
    tb.BottomBuffer = bottomNow;
  if (status == NotJournaled) stopForJournal(t);
  if (status == ReportFailed) {
    // No further mark: the pass stops at the top in hand.
    t.search.ReportFailed = true;
    t.search.SearchRunning = 0;
  }
  if (status != Written) return status;
  ++t.search.AutoDeleted;
  view.deleted(t, t.search.AutoDeleted);
  return status;
}

const ExcludeRange* passExclude(Twinx& t) {
  SearchState& s = t.search;
  if (!t.params.Params[8].starts_with("Auto,")) return nullptr;
  if (!s.ExcludeKnown) {
    s.Exclude = EXCLUDEBYTES(t.table, t.params.ExcludeFieldNo);
    s.ExcludeKnown = true;
  }
  return &s.Exclude;
}

void AUTODELETE(Twinx& t) { AUTODELETE(t, screenView()); }

void AUTODELETE(Twinx& t, PassView& view) {
  TableState& tb = t.table;
  const ExcludeRange* exclude = passExclude(t);
  // The pair as the pass read it: only a likely duplicate is locked and
  // judged again.
  if (!recordsEqual(tb.RecordBuffer, tb.BottomBuffer, exclude)) return;
  if (tb.BottomBuffer.empty() || tb.BottomBuffer[0] == '*' || tb.BottomRec > tb.RecCount) return;
  deleteBottomDuplicate(t, exclude, view);
}

void TESTPAIR(Twinx& t) { TESTPAIR(t, screenView()); }

void TESTPAIR(Twinx& t, PassView& view) {
  TableState& tb = t.table;
  tb.FieldListShown = 0;
  view.tested(t);
  if (automaticSearch(t)) {
    AUTODELETE(t, view);
    return;
  }
  const ParamState& p = t.params;
  if (!searchFieldsMatch(tb, p.Search1FieldNo, p.Search2FieldNo, p.Params[7] != "NO",
                         p.Params[6] != "NO"))
    return;
  view.review(t);
}

void PLAINSEARCH(Twinx& t) { PLAINSEARCH(t, screenView()); }

void PLAINSEARCH(Twinx& t, PassView& view) {
  TableState& tb = t.table;
  SearchState& s = t.search;
  PassAction action(t);
  startPass(t, view);
  bool automatic = automaticSearch(t);
  s.SearchRunning = 1;
  const bool byRuns = automatic && t.params.SortFieldNo >= 1 && t.params.SortFieldNo <= tb.FieldCount;
  if (byRuns) automaticPlainLoop(t, view);
  PassReader read(t, automatic);
  const int64_t last = tb.RecCount;
  while (!byRuns && tb.CurRec < last) {
    if (s.SearchRunning == 0 || view.stopRequested(t)) break;
    view.progress(t, tb.CurRec, last);
    tb.BottomRec = tb.CurRec + 1;
    if (read.top(tb.CurRec) && read.bottom(tb.BottomRec) && tb.RecordBuffer[0] != '*') {
      TESTPAIR(t, view);
      read.tested();
      while (sortFieldEqual(t)) {
        if (s.SearchRunning == 0 || s.PairAction == 1 || tb.BottomRec == tb.RecCount) break;
        if (view.stopRequested(t)) {
          s.SearchRunning = 0;
          break;
        }
        ++tb.BottomRec;
        if (!read.bottom(tb.BottomRec)) break;
        TESTPAIR(t, view);
        read.tested();
      }
    }
    if (s.PairAction == 1) s.PairAction = 0;
    if (s.SearchRunning == 1) ++tb.CurRec;
  }
  if (tb.CurRec > tb.RecCount) tb.CurRec = tb.RecCount;
  if (tb.CurRec < 1) tb.CurRec = 1;
  if (tb.BottomRec > tb.RecCount) {
    tb.BottomRec = tb.RecCount;
    readBottomRecord(t, tb.BottomRec, true);
  }
  view.plainEnd(t, automatic);
  reportDeletedCount(t);
}

void INDEXSEARCH(Twinx& t) { INDEXSEARCH(t, screenView()); }

void INDEXSEARCH(Twinx& t, PassView& view) {
  TableState& tb = t.table;
  SearchState& s = t.search;
  PassAction action(t);
  startPass(t, view);
  bool automatic = automaticSearch(t);
  tb.FieldListShown = 0;
  int64_t first = 0, second = 0;
  bool damaged = false;  // the index ended at a broken link, not at its end
  if (automatic && !automaticIndexLoop(t, first, second, damaged, view)) return;
  // An interactive search shows every pair that matches; a pair that does
  // not match is read through the view and costs no system call.
  RecordView records(tb);
  RecordCounter counter(t.ui, tb);
  while (!automatic) {
    if (s.ReportFailed || view.stopRequested(t) || s.PairAction == 7) break;
    const CursorStep step = Cursor(t.index, counter).nextPair();
    first = step.top.value_or(first);
    second = step.bottom.value_or(second);
    indexProgress(t, view);
    if (!step.ok()) {
      damaged = indexDamaged(t.index);
      if (first >= 1 && first <= tb.RecCount) {
        tb.CurRec = first;
        readTopRecord(t, tb.CurRec, true);
      }
      if (!automatic) view.indexStopped(t, step.status == CursorStatus::End && !damaged);
      break;
    }
    if (first < 1 || second < 1 || first > tb.RecCount || second > tb.RecCount) {
      view.beyondTable(t);
      return;
    }
    if (!records.read(second, tb.BottomBuffer)) continue;  // this pair cannot be tested
    if (!records.read(first, tb.RecordBuffer) || tb.RecordBuffer[0] == '*') {
      cursorPastTop(t, false);
      continue;
    }
    SPLITRECORD(tb, tb.RecordBuffer, tb.TopFields);
    SPLITRECORD(tb, tb.BottomBuffer, tb.BottomFields);
    tb.CurRec = first;
    tb.BottomRec = second;
    TESTPAIR(t, view);
    if (s.PairAction == 1) {
      cursorPastTop(t, true);
      s.PairAction = 0;
    }
  }
  if (tb.CurRec > tb.RecCount) tb.CurRec = tb.RecCount;
  if (tb.CurRec < 1) tb.CurRec = 1;
  if (s.ReportFailed) view.reportFailed(t);
  if (automatic) {
    view.automaticEnd(t, t.ui.MidRow + 1);
    tb.BottomRec = second < 1 ? 1 : second;
  } else if (tb.BottomRec < 1) {
    tb.BottomRec = second < 1 ? 1 : second;
  }
  // Refresh the bottom record so that its buffer, values and number agree.
  if (tb.BottomRec >= 1 && tb.BottomRec <= tb.RecCount) readBottomRecord(t, tb.BottomRec, true);
  if (s.PairAction != 7) view.indexEnd(t);
  reportDeletedCount(t);
  if (damaged) dropDamagedIndex(t);
}

}  // namespace twinx
