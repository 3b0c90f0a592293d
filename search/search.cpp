#include "search/search.hpp"

#include <algorithm>
#include <utility>

#include "index/cursor.hpp"
#include "index/keys.hpp"
#include "params/paramrules.hpp"
#include "params/report.hpp"
#include "platform/console.hpp"
#include "search/autopass.hpp"
#include "table/dbf.hpp"
#include "table/journal.hpp"
#include "table/view.hpp"

namespace twinx {
namespace {


bool automaticSearch(const ParamState& params) { return isAutomatic(searchType(params)); }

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
bool sortFieldEqual(const TableState& tb, const ParamState& params) {
  int f = params.SortFieldNo;
  if (f < 1 || f > tb.FieldCount) return tb.RecordBuffer.compare(0, 1, tb.BottomBuffer, 0, 1) == 0;
  size_t pos = static_cast<size_t>(fieldPosition(tb, f) - 1);
  size_t len = static_cast<size_t>(tb.FieldTable[f].length());
  return tb.RecordBuffer.compare(pos, len, tb.BottomBuffer, pos, len) == 0;
}

bool readTopRecord(TableState& tb, int64_t n, bool split) {
  if (!readRecord(tb, n, tb.RecordBuffer)) return false;
  if (split) SPLITRECORD(tb, tb.RecordBuffer, tb.TopFields);
  return true;
}

bool readBottomRecord(TableState& tb, int64_t n, bool split) {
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
  PassReader(TableState& table, bool automatic)
      : tb_(table), keep_(automatic), view_(table, ViewPages::GivenBack) {}
  bool top(int64_t n) {
    TableState& tb = tb_;
    if (!fetch(n, tb.RecordBuffer)) return false;
    if (!keep_) SPLITRECORD(tb, tb.RecordBuffer, tb.TopFields);
    return true;
  }
  bool bottom(int64_t n) {
    TableState& tb = tb_;
    if (!fetch(n, tb.BottomBuffer)) return false;
    if (!keep_) SPLITRECORD(tb, tb.BottomBuffer, tb.BottomFields);
    return true;
  }
  // After a test: the bottom may have been deleted.
  void tested() {
    const TableState& tb = tb_;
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
  TableState& tb_;
  bool keep_;
  RecordView view_;
  int64_t number_[2] = {0, 0};
  std::string bytes_[2];
  int next_ = 0;
};

// The closing lines of a pass in the report.
void reportDeletedCount(ParamState& params, int deleted) {
  if (!params.ReportFile.isOpen()) return;
  REPORTLINE(params, " ");
  REPORTLINE(params, deletedCountLine(deleted));
}

// The changes of a pass belong to one numbered action of the journal.
struct PassAction {
  explicit PassAction(const SearchContext& c) : table(c.table) {
    beginAction(table, automaticSearch(c.params) ? ActionKind::Automatic : ActionKind::Interactive,
                searchParameters(c.table, c.params, c.paramLabels));
  }
  ~PassAction() { endAction(table); }
  PassAction(const PassAction&) = delete;
  PassAction& operator=(const PassAction&) = delete;
  TableState& table;
};

// A deletion refused because its journal entry could not be written stops
// the pass, as the user must know before anything else is changed.
void stopForJournal(const SearchContext& c, PassView& view, int64_t notDeleted = 1) {
  view.journalRefused(c.table.Journal.Failure, notDeleted);
  c.search.SearchRunning = 0;
  c.search.PairAction = pair_action::Stop;
}

void startPass(const SearchContext& c, PassView& view) {
  c.search.ExcludeKnown = false;
  c.search.ReportFailed = false;
  if (c.params.ReportFile.isOpen()) REPORTHEAD(c.params, c.table.TableName);
  c.search.PairAction = pair_action::None;
  c.search.AutoDeleted = 0;
  view.begin(automaticSearch(c.params));
}

// How far an index pass has come: entries of a TWI file, pages of a
// FoxBase index.
void indexProgress(const IndexState& ix, PassView& view) {
  if (ix.foxBase())
    view.progress(ix.idx.a.page, ix.idx.pages);
  else
    view.progress(ix.twi.current, ix.EntryCount);
}

}  // namespace

void cursorPastTop(IndexState& index, bool newTop) {
  if (index.foxBase()) {
    IDXCURSOR cursor(index);
    cursor.nextEntry();
    if (newTop) cursor.newTop();
  } else {
    INDEXCURSOR(index).skip(1);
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

std::string searchParameters(const TableState& table, const ParamState& params,
                             const std::vector<std::string>& labels) {
  std::string text = "Table=" + table.TableName;
  for (size_t i = 0; i < labels.size() && i + 1 < params.Params.size(); ++i) {
    std::string label = labels[i];
    while (!label.empty() && (label.back() == ' ' || label.back() == ':')) label.pop_back();
    std::string value = params.Params[i + 1];
    value.erase(std::find(value.begin(), value.end(), '\0'), value.end());  // field names come padded
    text += "; " + label + "=" + value;
  }
  return text;
}

int deleteBottomDuplicate(const SearchContext& c, const ExcludeRange* exclude, PassView& view, RecordView* records) {
  TableState& tb = c.table;
  // "None" is the one destination without lines; a report file may well
  // be named NIGHTLY.DEL.
  const bool reported = c.params.Params[ReportParam] != "None";
  auto stillDuplicate = [exclude](const std::string& top, const std::string& bottom) {
    return recordsEqual(top, bottom, exclude);
  };
  bool lineWritten = false;
  auto report = [&] {
    if (!reported) return true;
    c.params.ReportError = 0;
    REPORTDEL(c.params, tb.CurRec, tb.BottomRec);
    lineWritten = c.params.ReportError == 0;
    return lineWritten;
  };
  std::string bottomNow;
  int status;
  try {
    status = deleteDuplicate(tb, tb.CurRec, tb.BottomRec, stillDuplicate, report, bottomNow, records);
  } catch (const platform::IoFailure&) {
    // The mark could not be written after its line: the report names no
    // deletion the table does not hold.
    if (lineWritten) UNREPORTDEL(c.params, tb.CurRec, tb.BottomRec);
    throw;
  }
  if (!settleGathered(c, view)) return status;  // NotJournaled: the pass has stopped
  // The buffer stays what the table holds.
  if (status == Written || status == NoLongerDuplicate || status == ReportFailed || status == NotJournaled)
    tb.BottomBuffer = bottomNow;
  if (status == NotJournaled) stopForJournal(c, view);
  if (status == ReportFailed) {
    // No further mark: the pass stops at the top in hand.
    c.search.ReportFailed = true;
    c.search.SearchRunning = 0;
  }
  if (status != Written) return status;
  ++c.search.AutoDeleted;
  view.deleted(c.search.AutoDeleted);
  return status;
}

bool settleGathered(const SearchContext& c, PassView& view) {
  const int64_t dropped = std::exchange(c.table.Pending.Dropped, 0);
  const int64_t changed = std::exchange(c.table.Pending.Changed, 0);
  if (dropped + changed == 0) return true;
  c.search.AutoDeleted -= static_cast<int>(dropped + changed);
  view.deleted(c.search.AutoDeleted);
  if (dropped == 0) return true;
  stopForJournal(c, view, dropped);
  return false;
}

const ExcludeRange* passExclude(SearchState& s, const TableState& table, const ParamState& params) {
  if (searchType(params) != SearchType::AutoExclude) return nullptr;
  if (!s.ExcludeKnown) {
    s.Exclude = EXCLUDEBYTES(table, params.ExcludeFieldNo);
    s.ExcludeKnown = true;
  }
  return &s.Exclude;
}

int AUTODELETE(const SearchContext& c, PassView& view) {
  return AUTODELETE(c, view, passExclude(c.search, c.table, c.params));
}

int AUTODELETE(const SearchContext& c, PassView& view, const ExcludeRange* exclude) {
  TableState& tb = c.table;
  // The pair as the pass read it: only a likely duplicate is locked and
  // judged again.
  if (!recordsEqual(tb.RecordBuffer, tb.BottomBuffer, exclude)) return NotOffered;
  if (tb.BottomBuffer.empty() || tb.BottomBuffer[0] == '*' || tb.BottomRec > tb.RecCount) return NotOffered;
  return deleteBottomDuplicate(c, exclude, view);
}

void TESTPAIR(const SearchContext& c, PassView& view) {
  TableState& tb = c.table;
  tb.FieldListShown = 0;
  view.tested();
  if (automaticSearch(c.params)) {
    AUTODELETE(c, view);
    return;
  }
  const ParamState& p = c.params;
  if (!searchFieldsMatch(tb, p.Search1FieldNo, p.Search2FieldNo, p.Params[AlnumParam] != "NO",
                         p.Params[SoundexParam] != "NO"))
    return;
  const PairAnswer answer = view.review();
  c.search.PairAction = answer.action;
  if (answer.endSearch) c.search.SearchRunning = 0;
}

void PLAINSEARCH(const SearchContext& c, PassView& view) {
  TableState& tb = c.table;
  SearchState& s = c.search;
  PassAction action(c);
  startPass(c, view);
  bool automatic = automaticSearch(c.params);
  s.SearchRunning = 1;
  const bool byRuns = automatic && c.params.SortFieldNo >= 1 && c.params.SortFieldNo <= tb.FieldCount;
  if (byRuns) automaticPlainLoop(c, view);
  PassReader read(tb, automatic);
  const int64_t last = tb.RecCount;
  while (!byRuns && tb.CurRec < last) {
    if (s.SearchRunning == 0 || view.stopRequested()) break;
    view.progress(tb.CurRec, last);
    tb.BottomRec = tb.CurRec + 1;
    if (read.top(tb.CurRec) && read.bottom(tb.BottomRec) && tb.RecordBuffer[0] != '*') {
      TESTPAIR(c, view);
      read.tested();
      while (sortFieldEqual(tb, c.params)) {
        if (s.SearchRunning == 0 || s.PairAction == pair_action::DeleteTop || tb.BottomRec == tb.RecCount) break;
        if (view.stopRequested()) {
          s.SearchRunning = 0;
          break;
        }
        ++tb.BottomRec;
        if (!read.bottom(tb.BottomRec)) break;
        TESTPAIR(c, view);
        read.tested();
      }
    }
    if (s.PairAction == pair_action::DeleteTop) s.PairAction = pair_action::None;
    if (s.SearchRunning == 1) ++tb.CurRec;
  }
  if (tb.CurRec > tb.RecCount) tb.CurRec = tb.RecCount;
  if (tb.CurRec < 1) tb.CurRec = 1;
  if (tb.BottomRec > tb.RecCount) {
    tb.BottomRec = tb.RecCount;
    readBottomRecord(tb, tb.BottomRec, true);
  }
  view.plainEnd(automatic, s.PairAction == pair_action::Stop, s.ReportFailed ? s.AutoDeleted : -1);
  reportDeletedCount(c.params, s.AutoDeleted);
}

bool INDEXSEARCH(const SearchContext& c, PassView& view) {
  TableState& tb = c.table;
  SearchState& s = c.search;
  PassAction action(c);
  startPass(c, view);
  bool automatic = automaticSearch(c.params);
  tb.FieldListShown = 0;
  int64_t first = 0, second = 0;
  bool damaged = false;  // the index ended at a broken link, not at its end
  if (automatic && !automaticIndexLoop(c, first, second, damaged, view)) return false;
  // An interactive search shows every pair that matches; a pair that does
  // not match is read through the view and costs no system call.
  RecordView records(tb);
  while (!automatic) {
    if (s.ReportFailed || view.stopRequested() || s.PairAction == pair_action::Stop) break;
    const CursorStep step = Cursor(c.index, view.counter()).nextPair();
    first = step.top.value_or(first);
    second = step.bottom.value_or(second);
    indexProgress(c.index, view);
    if (!step.ok()) {
      damaged = indexDamaged(c.index);
      if (first >= 1 && first <= tb.RecCount) {
        tb.CurRec = first;
        readTopRecord(tb, tb.CurRec, true);
      }
      if (!automatic) view.indexStopped(step.status == CursorStatus::End && !damaged);
      break;
    }
    if (first < 1 || second < 1 || first > tb.RecCount || second > tb.RecCount) {
      view.beyondTable();
      return false;
    }
    if (!records.read(second, tb.BottomBuffer)) continue;  // this pair cannot be tested
    if (!records.read(first, tb.RecordBuffer) || tb.RecordBuffer[0] == '*') {
      cursorPastTop(c.index, false);
      continue;
    }
    SPLITRECORD(tb, tb.RecordBuffer, tb.TopFields);
    SPLITRECORD(tb, tb.BottomBuffer, tb.BottomFields);
    tb.CurRec = first;
    tb.BottomRec = second;
    TESTPAIR(c, view);
    if (s.PairAction == pair_action::DeleteTop) {
      cursorPastTop(c.index, true);
      s.PairAction = pair_action::None;
    }
  }
  if (tb.CurRec > tb.RecCount) tb.CurRec = tb.RecCount;
  if (tb.CurRec < 1) tb.CurRec = 1;
  if (s.ReportFailed) view.reportFailed(s.AutoDeleted);
  if (automatic) {
    view.automaticEnd();
    tb.BottomRec = second < 1 ? 1 : second;
  } else if (tb.BottomRec < 1) {
    tb.BottomRec = second < 1 ? 1 : second;
  }
  // Refresh the bottom record so that its buffer, values and number agree.
  if (tb.BottomRec >= 1 && tb.BottomRec <= tb.RecCount) readBottomRecord(tb, tb.BottomRec, true);
  if (s.PairAction != pair_action::Stop) view.indexEnd();
  reportDeletedCount(c.params, s.AutoDeleted);
  return damaged;
}

}  // namespace twinx
