/*
 * Repaints the main screen from the state held in Twinx, working from the outline inwards. It
 * calls neither readTop nor readBottom itself, unlike showRecordsAgain in indexopen.cpp, so a
 * changed CurRec needs its records read beforehand.
 */
#include "shell/frame.hpp"

#include "search/screens/layout.hpp"
#include "table/screens/open.hpp"
#include "table/screens/records.hpp"
#include "tui/frame.hpp"
#include "tui/menu.hpp"
#include "tui/screen.hpp"

namespace twinx {

void DRAWFRAME(Twinx& t) {
  Ui& ui = t.ui;
  drawFrameOutline(ui);
  gotoRC(ui, ui.ScreenLines - 2, 1);
  if (t.table.NoTableOpen) {
    showNoFileNotice(ui);
  } else {
    uint8_t notices = ui.attr(RecordNoticesSlot);
    PRINTGLYPHS(ui, fileTitle(t.table.TableName), 1, 2, notices);
    PRINTAT(ui, "(Reading:           )", 0, 1, 40, notices);
    showRecordCounter(t.ui, t.table, t.table.CurRec);
    if (t.search.FormatActive) {
      FMTTOP(t.ui, t.table, t.search);
      if (t.table.FieldListShown)
        FIELDLIST(t.ui, t.table);
      else
        FMTBOTTOM(t.ui, t.table, t.search);
    } else {
      setColour(ui, RecordWindowSlot);
      TOPNAMES(t.ui, t.table);
      SHOWCURRENT(t.ui, t.table, t.search);
      // The field list stands in for the bottom record and its names, so just one of the two is
      // drawn.
      if (t.table.FieldListShown) {
        FIELDLIST(t.ui, t.table);
      } else {
        SHOWBOTTOM(t.ui, t.table);
        // Set anew so that BOTTOMNAMES does not depend on the colour SHOWBOTTOM leaves in force.
        setColour(ui, RecordWindowSlot);
        BOTTOMNAMES(t.ui, t.table);
      }
    }
  }
  FKEYLINE(ui);
}

}  // namespace twinx
