/*
 * Draws the main frame with its two record windows, and pop-up boxes over it. Pop-ups keep their
 * area in the Ui's Box fields, while the main frame works out its rows from ScreenLines and
 * MidRow. The clearing functions blank the windows and then repair the border cells around them.
 */
#include "tui/frame.hpp"

#include "tui/screen.hpp"

namespace twinx {
namespace {

// Fills columns 2 to 79, between the borders in columns 1 and 80.
const std::string kHLine78(78, '\xc4');
const std::string kNoFile = "(File: No File Loaded)";

void drawPopBox(Ui& ui, const std::vector<platform::Glyph>& title) {
  const ColourSlot& d = ui.colour(DialogSlot);
  DRAWBOX(ui, ui.BoxLeft, ui.BoxTop, ui.BoxRight, ui.BoxBottom, title, 1, 0, d.fore, d.back, 0);
  SHADOW(ui, ui.BoxTop, ui.BoxBottom + 2, ui.BoxLeft + 1, ui.BoxRight + 2);
}

}  // namespace

void POPBOX(Ui& ui) { drawPopBox(ui, programGlyphs(ui.BoxTitle)); }

void POPBOX(Ui& ui, int top, int bottom, int left, int right, const std::string& title) {
  // The title becomes glyphs before the call clears BoxTitle, so BoxTitle itself may be passed as
  // the title.
  POPBOX(ui, top, bottom, left, right, programGlyphs(title));
}

void POPBOX(Ui& ui, int top, int bottom, int left, int right,
            const std::vector<platform::Glyph>& title) {
  ui.BoxTop = top;
  ui.BoxBottom = bottom;
  ui.BoxLeft = left;
  ui.BoxRight = right;
  // The title is this box's alone: the main frame, drawn again with
  // BoxTitle after the box is gone, must not show what is left of it.
  ui.BoxTitle.clear();
  drawPopBox(ui, title);
}

void drawFrameOutline(Ui& ui) {
  const ColourSlot& w = ui.colour(RecordWindowSlot);
  // The area is the inside, so the border runs on rows 1 and ScreenLines - 2: row 23 on a 25-line
  // screen.
  DRAWBOX(ui, 2, 2, 79, ui.ScreenLines - 3, ui.BoxTitle, 1, 0, w.fore, w.back, 0);
  PRINTAT(ui, "\xc3" + kHLine78 + "\xb4", 0, ui.MidRow, 1, w.attr);
}

void showNoFileNotice(Ui& ui) { PRINTAT(ui, kNoFile, 0, 1, 2, ui.attr(RecordWindowSlot)); }

void INITFRAME(Ui& ui) {
  drawFrameOutline(ui);
  showNoFileNotice(ui);
}

namespace {

// The frame's sides along rows `first`..`last`, which a format layout
// reaching column 80 writes over.
void drawFrameSides(Ui& ui, int first, int last, uint8_t attr) {
  for (int row = first; row <= last; ++row) {
    PRINTAT(ui, "\xb3", 0, row, 1, attr);
    PRINTAT(ui, "\xb3", 0, row, 80, attr);
  }
}

}  // namespace

void CLEARUPPER(Ui& ui) {
  uint8_t attr = ui.attr(RecordWindowSlot);
  // Stops one row above MidRow so the separator survives.
  CLEAR(ui, 2, 2, ui.MidRow - 1, 79, ' ', attr);
  drawFrameSides(ui, 2, ui.MidRow - 1, attr);
}

void CLEARLOWER(Ui& ui) {
  uint8_t attr = ui.attr(RecordWindowSlot);
  CLEAR(ui, ui.MidRow + 1, 2, ui.ScreenLines - 3, 79, ' ', attr);
  drawFrameSides(ui, ui.MidRow + 1, ui.ScreenLines - 3, attr);
  // Starts at column 2, which leaves the corners alone.
  PRINTAT(ui, kHLine78, 0, ui.ScreenLines - 2, 2, attr);
}

void CLEARWINDOWS(Ui& ui) {
  CLEARUPPER(ui);
  PRINTAT(ui, kHLine78, 0, ui.MidRow, 2, ui.attr(RecordWindowSlot));
  CLEARLOWER(ui);
}

void NOFILESCREEN(Ui& ui) {
  // Wipes what stood on the top border first; the notice is shorter than the border and would
  // leave remains.
  PRINTAT(ui, kHLine78, 0, 1, 2, ui.attr(RecordWindowSlot));
  showNoFileNotice(ui);
  CLEARWINDOWS(ui);
}

}  // namespace twinx
