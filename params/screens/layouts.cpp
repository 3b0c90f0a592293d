/*
 * Repaints the record windows in a format file's layout or the standard one, with FieldListShown
 * deciding whether the bottom window gets a record.
 */
#include "params/screens/layouts.hpp"

#include "search/screens/layout.hpp"
#include "tui/frame.hpp"
#include "table/screens/open.hpp"
#include "table/screens/records.hpp"
#include "tui/screen.hpp"

namespace twinx {

void redrawFormatLayout(Ui& ui, TableState& table, const SearchState& search) {
  if (table.FieldListShown == 1) {
    // The field list stays up below, so only the upper part is cleared and the dividing row drawn
    // again.
    CLEARUPPER(ui);
    PRINTAT(ui, std::string(78, '\xc4'), 0, ui.MidRow, 2, ui.attr(RecordWindowSlot));
  } else {
    CLEARWINDOWS(ui);
  }
  FMTTOP(ui, table, search);
  if (table.FieldListShown == 0) FMTBOTTOM(ui, table, search);
}

void redrawStandardLayout(Ui& ui, TableState& table) {
  CLEARWINDOWS(ui);
  TOPNAMES(ui, table);
  if (table.FieldListShown == 1) {
    FIELDLIST(ui, table);
  } else {
    BOTTOMNAMES(ui, table);
  }
  SHOWTOP(ui, table);
  if (table.FieldListShown == 0) SHOWBOTTOM(ui, table);
}

}  // namespace twinx
