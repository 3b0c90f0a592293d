#include "params/screens/layouts.hpp"

#include "search/screens/layout.hpp"
#include "tui/frame.hpp"
#include "table/screens/open.hpp"
#include "table/screens/records.hpp"
#include "tui/screen.hpp"

namespace twinx {

void redrawFormatLayout(Twinx& t) {
  Ui& ui = t.ui;
  if (t.table.FieldListShown == 1) {
    CLEARUPPER(ui);
    PRINTAT(ui, std::string(78, '\xc4'), 0, ui.MidRow, 2, ui.attr(RecordWindowSlot));
  } else {
    CLEARWINDOWS(ui);
  }
  FMTTOP(t.ui, t.table, t.search);
  if (t.table.FieldListShown == 0) FMTBOTTOM(t.ui, t.table, t.search);
}

void redrawStandardLayout(Twinx& t) {
  CLEARWINDOWS(t.ui);
  TOPNAMES(t.ui, t.table);
  if (t.table.FieldListShown == 1) {
    FIELDLIST(t.ui, t.table);
  } else {
    BOTTOMNAMES(t.ui, t.table);
  }
  SHOWTOP(t.ui, t.table);
  if (t.table.FieldListShown == 0) SHOWBOTTOM(t.ui, t.table);
}

}  // namespace twinx
