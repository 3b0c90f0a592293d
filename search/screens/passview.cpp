#include "search/screens/passview.hpp"

#include "search/screens/actions.hpp"
#include "search/screens/layout.hpp"
#include "tui/frame.hpp"
#include "table/screens/records.hpp"
#include "tui/dialog.hpp"
#include "tui/keyboard.hpp"
#include "tui/screen.hpp"

namespace twinx {
namespace {

// The running count of the "Automatic Delete" box.
void showDeletedCount(Ui& ui, int deleted) {
  PRINTAT(ui, numText(deleted) + " ", 0, ui.MidRow - 1, 43, ui.attr(DialogSlot));
}

}  // namespace

void AUTOBOX(Ui& ui, int deleted) {
  SAVESCREEN(ui, 1);
  POPBOX(ui, ui.MidRow - 2, ui.MidRow + 1, 21, 59, "Automatic Delete");
  PRINTAT(ui, "Records Deleted:", 0, ui.MidRow - 1, 27, ui.attr(DialogSlot));
  showDeletedCount(ui, deleted);
}

void showJournalStop(Ui& ui, const std::string& failure, int64_t notDeleted) {
  showLines(ui,
            {failure, "",
             notDeleted > 1 ? "The search stops here;" + numText(notDeleted) + " records were not deleted."
                            : "The search stops here; the record was not deleted."},
            {"OK"});
}

void ScreenPassView::begin(bool automatic) {
  boxed_ = automatic;
  if (automatic) AUTOBOX(t_.ui, t_.search.AutoDeleted);
}

void ScreenPassView::progress(int64_t done, int64_t) {
  // The index cursor shows its own progress inside NEXTPAIR.
  if (t_.index.IndexInUse) return;
  // The top a record-order pass has come to: the digits go straight into the cells.
  showRecordCounter(t_.ui, t_.table, done);
}

bool ScreenPassView::stopRequested() { return escWaiting(t_.ui); }

PairAnswer ScreenPassView::review() {
  TableState& tb = t_.table;
  if (t_.search.FormatActive) {
    if (tb.CurRec != tb.TopShown) FMTTOP(t_.ui, t_.table, t_.search);
    FMTBOTTOM(t_.ui, t_.table, t_.search);
  } else {
    if (tb.CurRec != tb.TopShown) SHOWTOP(t_.ui, t_.table);
    SHOWBOTTOM(t_.ui, t_.table);
  }
  return ACTIONMENU(t_.ui, t_.table, t_.search);
}

void ScreenPassView::deleted(int count) { showDeletedCount(t_.ui, count); }

void ScreenPassView::journalRefused(const std::string& failure, int64_t notDeleted) {
  showJournalStop(t_.ui, failure, notDeleted);
}

// The pass stopped at a report line it could not write: the deletions
// made until then are each in the report.
void ScreenPassView::reportFailed(int deleted) {
  SHOWMSG(t_.ui, Msg::ReportNotWritten, {.line2 = numText(deleted)});
}

void ScreenPassView::plainEnd(bool automatic, bool stopped, int failedAfter) {
  if (failedAfter >= 0)
    reportFailed(failedAfter);
  else if (!stopped)
    SHOWMSG(t_.ui, Msg::SearchComplete);
  if (automatic) pressAnyKey(t_.ui.MidRow);
  SHOWCURRENT(t_.ui, t_.table, t_.search);
}

void ScreenPassView::indexStopped(bool atEnd) {
  SHOWCURRENT(t_.ui, t_.table, t_.search);
  if (atEnd) SHOWMSG(t_.ui, Msg::SearchComplete);
}

void ScreenPassView::automaticEnd() { pressAnyKey(t_.ui.MidRow + 1); }

void ScreenPassView::indexEnd() {
  SHOWCURRENT(t_.ui, t_.table, t_.search);
  if (t_.search.FormatActive)
    FMTBOTTOM(t_.ui, t_.table, t_.search);
  else
    SHOWBOTTOM(t_.ui, t_.table);
}

void ScreenPassView::beyondTable() {
  SHOWMSG(t_.ui, Msg::BeyondLastRecord);
  // The automatic pass's box goes; an interactive pass saved no screen of
  // its own, and an older one would show what is no longer so (the field
  // list the search took away, say).
  if (boxed_) RESTSCREEN(t_.ui, 1);
}

void ScreenPassView::pressAnyKey(int row) {
  PRINTAT(t_.ui, "Press Any Key to Continue", 0, row, 27, t_.ui.attr(DialogSlot));
  GETKEY(t_.ui);
  RESTSCREEN(t_.ui, 1);
}

}  // namespace twinx
