#include "shell/frame.hpp"

#include "search/screens/layout.hpp"
#include "shell/menus.hpp"
#include "table/screens/open.hpp"
#include "table/screens/records.hpp"
#include "tui/screen.hpp"

namespace twinx {
namespace {

const std::string kHLine78(78, '\xc4');
const std::string kNoFile = "(File: No File Loaded)";

void separatorRow(Ui& ui) {
  PRINTAT(ui, "\xc3" + kHLine78 + "\xb4", 0, ui.MidRow, 1, ui.attr(RecordWindowSlot));
}

void drawPopBox(Ui& ui, const std::vector<platform::Glyph>& title) {
  const ColourSlot& d = ui.colour(DialogSlot);
  DRAWBOX(ui, ui.BoxLeft, ui.BoxTop, ui.BoxRight, ui.BoxBottom, title, 1, 0, d.fore, d.back, 0);
  SHADOW(ui, ui.BoxTop, ui.BoxBottom + 2, ui.BoxLeft + 1, ui.BoxRight + 2);
}

}  // namespace

void POPBOX(Ui& ui) { drawPopBox(ui, programGlyphs(ui.BoxTitle)); }

void POPBOX(Ui& ui, int top, int bottom, int left, int right, const std::string& title) {
  POPBOX(ui, top, bottom, left, right, programGlyphs(title));
}

void POPBOX(Ui& ui, int top, int bottom, int left, int right,
            const std::vector<platform::Glyph>& title) {
  ui.BoxTop = top;
  ui.BoxBottom = bottom;
  ui.BoxLeft = left;
  ui.BoxRight = right;
  ui.BoxTitle = standInText(title);
  drawPopBox(ui, title);
}

void INITFRAME(Ui& ui) {
  const ColourSlot& w = ui.colour(RecordWindowSlot);
  DRAWBOX(ui, 2, 2, 79, ui.ScreenLines - 3, ui.BoxTitle, 1, 0, w.fore, w.back, 0);
  separatorRow(ui);
  PRINTAT(ui, kNoFile, 0, 1, 2, w.attr);
}

void CLEARUPPER(Ui& ui) { CLEAR(ui, 2, 2, ui.MidRow - 1, 79, ' ', ui.attr(RecordWindowSlot)); }

void CLEARLOWER(Ui& ui) {
  uint8_t attr = ui.attr(RecordWindowSlot);
  CLEAR(ui, ui.MidRow + 1, 2, ui.ScreenLines - 3, 79, ' ', attr);
  PRINTAT(ui, kHLine78, 0, ui.ScreenLines - 2, 2, attr);
}

void CLEARWINDOWS(Ui& ui) {
  CLEARUPPER(ui);
  PRINTAT(ui, kHLine78, 0, ui.MidRow, 2, ui.attr(RecordWindowSlot));
  CLEARLOWER(ui);
}

void NOFILESCREEN(Ui& ui) {
  uint8_t attr = ui.attr(RecordWindowSlot);
  PRINTAT(ui, kHLine78, 0, 1, 2, attr);
  PRINTAT(ui, kNoFile, 0, 1, 2, attr);
  CLEARWINDOWS(ui);
}

}  // namespace twinx

namespace twinx {

void DRAWFRAME(Twinx& t) {
  Ui& ui = t.ui;
  const ColourSlot& w = ui.colour(RecordWindowSlot);
  DRAWBOX(ui, 2, 2, 79, ui.ScreenLines - 3, ui.BoxTitle, 1, 0, w.fore, w.back, 0);
  separatorRow(ui);
  gotoRC(ui, ui.ScreenLines - 2, 1);
  if (t.table.NoTableOpen) {
    PRINTAT(ui, kNoFile, 0, 1, 2, w.attr);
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
      if (t.table.FieldListShown) {
        FIELDLIST(t.ui, t.table);
      } else {
        SHOWBOTTOM(t.ui, t.table);
        setColour(ui, RecordWindowSlot);
        BOTTOMNAMES(t.ui, t.table);
      }
    }
  }
  FKEYLINE(ui);
}

}  // namespace twinx
