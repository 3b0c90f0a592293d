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

void showRecord(Twinx& t, int64_t record) {
  t.table.CurRec = record;
  SHOWCURRENT(t.ui, t.table, t.search);
}

// An index may name records the table no longer has (the table was cut
// short after the index was built): such an entry is shown as the index
// gives it, and said, as Delete 1 would say it.
void showEntry(Twinx& t, int64_t record) {
  showRecord(t, record);
  if (record > t.table.RecCount) SHOWMSG(t.ui, Msg::BeyondLastRecord);
}

bool keyWaiting(Ui& ui) { return !INKEYNOW(ui).empty(); }

bool markedDeleted(const std::string& record) { return !record.empty() && record[0] == '*'; }

// Goto #: asks until the number lies in 1..RecCount.
void gotoNumber(Twinx& t) {
  TableState& tb = t.table;
  // An empty table has no number to go to, and the question could never be
  // answered.
  if (tb.RecCount < 1) {
    SHOWMSG(t.ui, Msg::TableEmpty);
    return;
  }
  const std::string prompt = "Go to (1 to" + numText(tb.RecCount) + "):";
  double number = 0;
  for (;;) {
    const InputResult answer = INPUTBOX(t.ui, "GOTO", prompt, 12, std::to_string(tb.CurRec));
    number = basicValue(answer.text);
    if (number > 0 && number <= static_cast<double>(tb.RecCount)) break;
  }
  showRecord(t, std::clamp<int64_t>(std::llround(number), 1, tb.RecCount));
}

// Deleted in record-number order: the next deleted record after the current
// one (the last record examines itself); a waiting key stops the scan.
void nextDeletedRecord(Twinx& t) {
  TableState& tb = t.table;
  if (tb.RecCount < 1) {
    SHOWMSG(t.ui, Msg::TableEmpty);
    return;
  }
  tb.CurRec = std::clamp<int64_t>(tb.CurRec, 1, tb.RecCount);
  if (tb.CurRec < tb.RecCount) ++tb.CurRec;
  // The records come in blocks read ahead, never one read per record.
  forgetReadAhead(tb);
  std::string record;
  readRecordAhead(tb, tb.CurRec, record);
  while (!markedDeleted(record) && !keyWaiting(t.ui)) {
    if (tb.CurRec >= tb.RecCount) {
      showRecord(t, tb.RecCount);
      SHOWMSG(t.ui, Msg::EndOfTable);
      return;
    }
    ++tb.CurRec;
    readRecordAhead(tb, tb.CurRec, record);
  }
  SHOWCURRENT(t.ui, t.table, t.search);
}

// Deleted in index order: moves at least one entry, unless a key was
// already waiting, and stops on the first deleted record. The marks are
// read through a view of the table, without a system call each.
void nextDeletedEntry(Twinx& t) {
  RecordView view(t.table);
  char mark = 0;
  while (mark != '*' && !keyWaiting(t.ui)) {
    const CursorStep next = Cursor(t.index).nextEntry();
    if (next.status == CursorStatus::End) {
      SHOWCURRENT(t.ui, t.table, t.search);
      SHOWMSG(t.ui, Msg::EndOfTable);
      return;
    }
    t.table.CurRec = recordOf(next);
    if (!view.readPart(recordOf(next), 0, &mark, 1)) mark = 0;
  }
  showEntry(t, t.table.CurRec);
}

void indexStep(Twinx& t, const CursorStep& step, Msg msgAtEnd) {
  if (step.status == CursorStatus::End) {
    SHOWMSG(t.ui, msgAtEnd);
    return;
  }
  showEntry(t, recordOf(step));
}

// The FoxBase cursor moves one entry at a time, with the steps counted in
// a small box.
void advanceFoxBase(Twinx& t, int64_t count) {
  Ui& ui = t.ui;
  const ColourSlot& d = ui.colour(DialogSlot);
  SAVESCREEN(ui, 3);
  DRAWBOX(ui, 25, ui.MidRow - 1, 55, ui.MidRow + 1, "", 1, 0, d.fore, d.back, 0);
  PRINTAT(ui, "Advancing: ", 0, ui.MidRow, 31, d.attr);
  IDXCURSOR cursor(t.index);
  for (int64_t step = 1; step <= count; ++step) {
    PRINTAT(ui, numText(step), 0, ui.MidRow, 43, d.attr);
    const CursorStep next = cursor.nextEntry();
    if (next.status == CursorStatus::End) break;
    t.table.CurRec = recordOf(next);
  }
  cursor.newTop();
  RESTSCREEN(ui, 3);
  showEntry(t, t.table.CurRec);
}

// Advance: moves on by a count of entries (0 stays).
void advance(Twinx& t) {
  std::string& last = t.params.LastAdvance;
  double count = 0;
  for (;;) {
    const InputResult answer =
        INPUTBOX(t.ui, "Advance", "Advance how many? ", 9, last.empty() ? "1" : last);
    count = basicValue(answer.text);
    if (count > -1 && count < 2000000000.0) {
      last = answer.text;
      break;
    }
  }
  const int64_t steps = std::max<int64_t>(0, std::llround(count));
  if (t.index.foxBase()) {
    advanceFoxBase(t, steps);
  } else {
    showEntry(t, recordOf(INDEXCURSOR(t.index).skip(steps)));
  }
}

void gotoAction(Twinx& t, int choice) {
  TableState& tb = t.table;
  switch (choice) {
    case 1: gotoNumber(t); break;
    case 2:
      if (tb.CurRec < tb.RecCount) {
        showRecord(t, tb.CurRec + 1);
      } else {
        SHOWMSG(t.ui, Msg::EndOfTable);
      }
      break;
    case 3:
      if (tb.CurRec > 1) {
        showRecord(t, tb.CurRec - 1);
      } else {
        SHOWMSG(t.ui, Msg::NoRecordThatWay);
      }
      break;
    case 4: nextDeletedRecord(t); break;
    default: break;
  }
}

void indexGotoAction(Twinx& t, int choice) {
  switch (choice) {
    case 1: showEntry(t, recordOf(Cursor(t.index).firstEntry())); break;
    case 2: indexStep(t, Cursor(t.index).nextEntry(), Msg::EndOfTable); break;
    case 3: indexStep(t, Cursor(t.index).prevEntry(), Msg::NoRecordThatWay); break;
    case 4: advance(t); break;
    case 5: nextDeletedEntry(t); break;
    default: break;
  }
}

}  // namespace

// After a recall the windows may show records whose delete marks are gone:
// they are drawn again from the file.
void redrawRecalledRecords(Twinx& t) {
  TableState& tb = t.table;
  if (tb.CurRec >= 1) SHOWCURRENT(t.ui, t.table, t.search);
  if (tb.FieldListShown == 0 && tb.BottomShown >= 1 && tb.BottomShown == tb.BottomRec) {
    readBottom(t.table);
    if (t.search.FormatActive) {
      FMTBOTTOM(t.ui, t.table, t.search);
    } else {
      SHOWBOTTOM(t.ui, t.table);
    }
  }
}



void GOTOMENU(Twinx& t) {
  int item = 1;
  for (;;) {
    const int choice = menuPass(t.ui, menus::Goto, "GNPDR", item, "GotoHelp:", false);
    if (choice >= 5) break;
    gotoAction(t, choice);
  }
  CLEARBAR(t.ui);
}

void INDEXGOTO(Twinx& t) {
  int item = 1;
  for (;;) {
    const int choice = menuPass(t.ui, menus::IndexGoto, "TNPADR", item, "IndexGotoHelp:", false);
    if (choice >= 6) break;
    indexGotoAction(t, choice);
  }
  CLEARBAR(t.ui);
}

void RECALL(Twinx& t) {
  Ui& ui = t.ui;
  TableState& tb = t.table;
  if (SHOWMSG(ui, Msg::AskRecallAll) != 1) return;
  const int64_t shown = tb.TopShown;
  SAVESCREEN(ui, 1);
  POPBOX(ui, ui.MidRow - 2, ui.MidRow + 1, 21, 59, "Recall Records");
  const uint8_t attr = ui.attr(DialogSlot);
  PRINTAT(ui, "Records Recalled: 0", 0, ui.MidRow - 1, 27, attr);
  int64_t count = 0;
  forgetReadAhead(tb);
  beginAction(tb, ActionKind::Recall, "Table=" + tb.TableName);
  for (tb.CurRec = 1; tb.CurRec <= tb.RecCount; ++tb.CurRec) {
    const Key key = INKEYNOW(ui);
    if (isEsc(key)) break;
    std::string record;
    readRecordAhead(tb, tb.CurRec, record);
    if (!markedDeleted(record)) continue;
    // A record locked by another program, or without a valid mark, stays
    // deleted and is passed over; one that another program recalled since
    // it was read is not this recall's.
    const int status = recallDeleted(tb, tb.CurRec);
    if (status == NotJournaled) {
      showLines(ui, {tb.Journal.Failure, "", "The recall stops here."}, {"OK"});
      break;
    }
    if (status != Written) continue;
    ++count;
    PRINTAT(ui, numText(count), 0, ui.MidRow - 1, 44, attr);
    if (t.params.ReportFile.isOpen()) {
      REPORTLINE(t.params, "Recalled record #: " + numText(tb.CurRec));
    }
  }
  endAction(tb);
  PRINTAT(ui, "Press Any Key to Continue", 0, ui.MidRow + 1, 27, attr);
  GETKEY(ui);
  RESTSCREEN(ui, 1);
  tb.CurRec = shown;
  if (count > 0) redrawRecalledRecords(t);
}

}  // namespace twinx
