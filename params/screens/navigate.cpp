// The Goto menus (record-number order and index order) and Recall.
#include "params/screens/navigate.hpp"

#include <algorithm>
#include <cmath>

#include "index/cursor.hpp"
#include "tui/inputbox.hpp"
#include "params/report.hpp"
#include "search/screens/layout.hpp"
#include "tui/frame.hpp"
#include "table/dbf.hpp"
#include "table/screens/records.hpp"
#include "table/view.hpp"
#include "tui/dialog.hpp"
#include "tui/keyboard.hpp"
#include "tui/menu.hpp"
#include "tui/screen.hpp"

namespace twinx {

namespace {

// The record a move of the cursor gave, 0 when it gave none.
int64_t recordOf(const CursorStep& step) { return step.top.value_or(0); }

void showRecord(Ui& ui, TableState& table, const SearchState& search, int64_t record) {
  table.CurRec = record;
  SHOWCURRENT(ui, table, search);
}

// An index may name records the table no longer has (the table was cut
// short after the index was built): such an entry is shown as the index
// gives it, and said, as Delete 1 would say it.
void showEntry(Ui& ui, TableState& table, const SearchState& search, int64_t record) {
  showRecord(ui, table, search, record);
  if (record > table.RecCount) SHOWMSG(ui, Msg::BeyondLastRecord);
}

bool keyWaiting(Ui& ui) { return !INKEYNOW(ui).empty(); }

bool markedDeleted(const std::string& record) { return !record.empty() && record[0] == '*'; }

// Goto #: asks until the number lies in 1..RecCount.
void gotoNumber(Ui& ui, TableState& table, const SearchState& search) {
  // An empty table has no number to go to, and the question could never be
  // answered.
  if (table.RecCount < 1) {
    SHOWMSG(ui, Msg::TableEmpty);
    return;
  }
  const std::string prompt = "Go to (1 to" + numText(table.RecCount) + "):";
  double number = 0;
  for (;;) {
    const InputResult answer = INPUTBOX(ui, "GOTO", prompt, 12, std::to_string(table.CurRec));
    number = basicValue(answer.text);
    if (number > 0 && number <= static_cast<double>(table.RecCount)) break;
  }
  showRecord(ui, table, search, std::clamp<int64_t>(std::llround(number), 1, table.RecCount));
}

// Deleted in record-number order: the next deleted record after the current
// one (the last record examines itself); a waiting key stops the scan.
void nextDeletedRecord(Ui& ui, TableState& table, const SearchState& search) {
  if (table.RecCount < 1) {
    SHOWMSG(ui, Msg::TableEmpty);
    return;
  }
  table.CurRec = std::clamp<int64_t>(table.CurRec, 1, table.RecCount);
  if (table.CurRec < table.RecCount) ++table.CurRec;
  // The records come in blocks read ahead, never one read per record.
  forgetReadAhead(table);
  std::string record;
  readRecordAhead(table, table.CurRec, record);
  while (!markedDeleted(record) && !keyWaiting(ui)) {
    if (table.CurRec >= table.RecCount) {
      showRecord(ui, table, search, table.RecCount);
      SHOWMSG(ui, Msg::EndOfTable);
      return;
    }
    ++table.CurRec;
    readRecordAhead(table, table.CurRec, record);
  }
  SHOWCURRENT(ui, table, search);
}

// Deleted in index order: moves at least one entry, unless a key was
// already waiting, and stops on the first deleted record. The marks are
// read through a view of the table, without a system call each.
// Each of the steps below is true when the cursor found the index damaged
// (nothing is shown then: the index is about to be dropped).
bool nextDeletedEntry(Ui& ui, TableState& table, const SearchState& search, IndexState& ix) {
  RecordView view(table);
  char mark = 0;
  while (mark != '*' && !keyWaiting(ui)) {
    const CursorStep next = Cursor(ix).nextEntry();
    if (next.status == CursorStatus::End) {
      SHOWCURRENT(ui, table, search);
      if (indexDamaged(ix)) return true;
      SHOWMSG(ui, Msg::EndOfTable);
      return false;
    }
    table.CurRec = recordOf(next);
    if (!view.readPart(recordOf(next), 0, &mark, 1)) mark = 0;
  }
  showEntry(ui, table, search, table.CurRec);
  return false;
}

bool indexStep(Ui& ui, TableState& table, const SearchState& search, IndexState& ix, const CursorStep& step,
               Msg msgAtEnd) {
  if (step.status == CursorStatus::End) {
    if (indexDamaged(ix)) return true;
    SHOWMSG(ui, msgAtEnd);
    return false;
  }
  showEntry(ui, table, search, recordOf(step));
  return false;
}

// The FoxBase cursor moves one entry at a time, with the steps counted in
// a small box.
bool advanceFoxBase(Ui& ui, TableState& table, const SearchState& search, IndexState& ix,
                    int64_t count) {
  const ColourSlot& d = ui.colour(DialogSlot);
  SAVESCREEN(ui, 3);
  DRAWBOX(ui, 25, ui.MidRow - 1, 55, ui.MidRow + 1, "", 1, 0, d.fore, d.back, 0);
  PRINTAT(ui, "Advancing: ", 0, ui.MidRow, 31, d.attr);
  IDXCURSOR cursor(ix);
  bool none = false;  // the index has no entry to go to
  for (int64_t step = 1; step <= count; ++step) {
    PRINTAT(ui, numText(step), 0, ui.MidRow, 43, d.attr);
    const CursorStep next = cursor.nextEntry();
    if (next.status == CursorStatus::End) {
      none = step == 1;
      break;
    }
    table.CurRec = recordOf(next);
  }
  cursor.newTop();
  RESTSCREEN(ui, 3);
  if (indexDamaged(ix)) return true;
  if (none && table.RecCount < 1) {
    SHOWMSG(ui, Msg::TableEmpty);
    return false;
  }
  showEntry(ui, table, search, table.CurRec);
  return false;
}

// Advance: moves on by a count of entries (0 stays).
bool advance(Ui& ui, TableState& table, const SearchState& search, IndexState& ix,
             ParamState& params) {
  std::string& last = params.LastAdvance;
  double count = 0;
  for (;;) {
    const InputResult answer =
        INPUTBOX(ui, "Advance", "Advance how many? ", 9, last.empty() ? "1" : last);
    count = basicValue(answer.text);
    if (count > -1 && count < 2000000000.0) {
      last = answer.text;
      break;
    }
  }
  const int64_t steps = std::max<int64_t>(0, std::llround(count));
  if (ix.foxBase()) return advanceFoxBase(ui, table, search, ix, steps);
  const CursorStep step = INDEXCURSOR(ix).skip(steps);
  // An index of no entries has no record to go to, as Top finds.
  if (!step.top) {
    SHOWMSG(ui, table.RecCount < 1 ? Msg::TableEmpty : Msg::EndOfTable);
    return false;
  }
  showEntry(ui, table, search, *step.top);
  return false;
}

void gotoAction(Ui& ui, TableState& table, const SearchState& search, int choice) {
  switch (choice) {
    case 1: gotoNumber(ui, table, search); break;
    case 2:
      if (table.CurRec < table.RecCount) {
        showRecord(ui, table, search, table.CurRec + 1);
      } else {
        SHOWMSG(ui, Msg::EndOfTable);
      }
      break;
    case 3:
      if (table.CurRec > 1) {
        showRecord(ui, table, search, table.CurRec - 1);
      } else {
        SHOWMSG(ui, Msg::NoRecordThatWay);
      }
      break;
    case 4: nextDeletedRecord(ui, table, search); break;
    default: break;
  }
}

bool indexGotoAction(Ui& ui, TableState& table, const SearchState& search, IndexState& ix,
                     ParamState& params, int choice) {
  switch (choice) {
    case 1: {
      const CursorStep first = Cursor(ix).firstEntry();
      if (first.status != CursorStatus::End) {
        showEntry(ui, table, search, recordOf(first));
        return false;
      }
      // An index of no entries has no first record to show.
      if (indexDamaged(ix)) return true;
      SHOWMSG(ui, table.RecCount < 1 ? Msg::TableEmpty : Msg::EndOfTable);
      return false;
    }
    case 2: return indexStep(ui, table, search, ix, Cursor(ix).nextEntry(), Msg::EndOfTable);
    case 3: return indexStep(ui, table, search, ix, Cursor(ix).prevEntry(), Msg::NoRecordThatWay);
    case 4: return advance(ui, table, search, ix, params);
    case 5: return nextDeletedEntry(ui, table, search, ix);
    default: return false;
  }
}

}  // namespace

// After a recall the windows may show records whose delete marks are gone:
// they are drawn again from the file.
void redrawRecalledRecords(Ui& ui, TableState& table, const SearchState& search) {
  if (table.CurRec >= 1) SHOWCURRENT(ui, table, search);
  if (table.FieldListShown == 0 && table.BottomShown >= 1 &&
      table.BottomShown == table.BottomRec) {
    readBottom(table);
    if (search.FormatActive) {
      FMTBOTTOM(ui, table, search);
    } else {
      SHOWBOTTOM(ui, table);
    }
  }
}



void GOTOMENU(Ui& ui, TableState& table, const SearchState& search) {
  int item = 1;
  for (;;) {
    const int choice = menuPass(ui, menus::Goto, "GNPDR", item, "GotoHelp:", false);
    if (choice >= 5) break;
    gotoAction(ui, table, search, choice);
  }
  CLEARBAR(ui);
}

bool INDEXGOTO(Ui& ui, TableState& table, const SearchState& search, IndexState& ix,
               ParamState& params) {
  int item = 1;
  bool damaged = false;
  for (;;) {
    const int choice = menuPass(ui, menus::IndexGoto, "TNPADR", item, "IndexGotoHelp:", false);
    if (choice >= 6) break;
    damaged = indexGotoAction(ui, table, search, ix, params, choice);
    if (damaged) break;
  }
  CLEARBAR(ui);
  return damaged;
}

void RECALL(Ui& ui, TableState& table, const SearchState& search, ParamState& params) {
  if (SHOWMSG(ui, Msg::AskRecallAll) != 1) return;
  const int64_t shown = table.TopShown;
  SAVESCREEN(ui, 1);
  POPBOX(ui, ui.MidRow - 2, ui.MidRow + 1, 21, 59, "Recall Records");
  const uint8_t attr = ui.attr(DialogSlot);
  PRINTAT(ui, "Records Recalled: 0", 0, ui.MidRow - 1, 27, attr);
  int64_t count = 0;
  forgetReadAhead(table);
  beginAction(table, ActionKind::Recall, "Table=" + table.TableName);
  for (table.CurRec = 1; table.CurRec <= table.RecCount; ++table.CurRec) {
    const Key key = INKEYNOW(ui);
    if (isEsc(key)) break;
    std::string record;
    readRecordAhead(table, table.CurRec, record);
    if (!markedDeleted(record)) continue;
    // A record locked by another program, or without a valid mark, stays
    // deleted and is passed over; one that another program recalled since
    // it was read is not this recall's.
    const int status = recallDeleted(table, table.CurRec);
    if (status == NotJournaled) {
      showLines(ui, {table.Journal.Failure, "", "The recall stops here."}, {"OK"});
      break;
    }
    if (status != Written) continue;
    ++count;
    PRINTAT(ui, numText(count), 0, ui.MidRow - 1, 44, attr);
    if (params.ReportFile.isOpen()) {
      REPORTLINE(params, "Recalled record #: " + numText(table.CurRec));
    }
  }
  endAction(table);
  PRINTAT(ui, "Press Any Key to Continue", 0, ui.MidRow + 1, 27, attr);
  GETKEY(ui);
  RESTSCREEN(ui, 1);
  table.CurRec = shown;
  if (count > 0) redrawRecalledRecords(ui, table, search);
}

}  // namespace twinx
