#pragma once
// Cell-level screen operations: text and colour written straight into the
// display, framed boxes, drop shadows, filled rectangles, save slots.
// Rows and columns are 1-based; `page` is the display page, always 0 here.
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage.hpp"
#include "platform/text.hpp"
#include "tui/ui.hpp"

namespace twinx {

// Attribute byte of fore/back; a foreground of 16 or more blinks.
uint8_t makeAttr(int fore, int back);

void PRINTAT(Ui& ui, const std::string& text, int page, int row, int col, uint8_t attr);
// A table's text on the screen: cells from..from+count-1 of `bytes` written
// in code page `codePage` (cut to the text's cells), from (row, col). A
// text takes one cell per byte; a UTF-8 text one per character (two for a
// double-width one), then blanks up to its length in bytes, so that it
// takes the cells it would in a single-byte code page. A double-width
// character cut by either end shows as a blank. Code page 437 is written
// byte for byte, as PRINTAT writes. Returns the cells written.
int PRINTTABLE(Ui& ui, std::string_view bytes, platform::CodePage codePage, int row, int col,
               uint8_t attr, size_t from = 0, size_t count = std::string_view::npos);
// The glyphs of a text in code page 437 (the program's own texts).
std::vector<platform::Glyph> programGlyphs(std::string_view cp437);
// The code page 437 stand-ins of glyph cells, one byte a cell (a blank for
// the second cell of a double-width character): the text of the cells for
// whoever measures or compares them as bytes.
std::string standInText(const std::vector<platform::Glyph>& cells);
void PRINTGLYPHS(Ui& ui, const std::vector<platform::Glyph>& text, int row, int col, uint8_t attr);
void PAINTAT(Ui& ui, int page, int row, int col, uint8_t attr, int count);
void CLEAR(Ui& ui, int row1, int col1, int row2, int col2, int ch, uint8_t attr);
// The frame characters of a border style (code page 437): corners top-left,
// top-right, bottom-left, bottom-right, then horizontal and vertical. Style
// 0 is blank, 1 single, 2 double, 3 double sides, 4 double top and bottom;
// a style outside 0..4 is taken as the nearest of them.
struct FrameChars {
  uint8_t tl, tr, bl, br, h, v;
};
const FrameChars& frameChars(int style);
// The interior is left..right x top..bottom; the frame lies one cell outside.
// flags bit 0: open out from the centre.
void DRAWBOX(Ui& ui, int left, int top, int right, int bottom, const std::string& title, int style,
             int flags, int fore, int back, int page);
// The same with a title of glyph cells (a file name's own characters).
void DRAWBOX(Ui& ui, int left, int top, int right, int bottom,
             const std::vector<platform::Glyph>& title, int style, int flags, int fore, int back,
             int page);
void SHADOW(Ui& ui, int top, int bottom, int left, int right);
void SAVESCREEN(Ui& ui, int slot);
void RESTSCREEN(Ui& ui, int slot);

// Writing at the cursor in the current colour (CurrentAttr), as the DOS
// program's PRINT did: the cursor moves past the text.
void setColour(Ui& ui, int slot);
void setColour(Ui& ui, int fore, int back);
void gotoRC(Ui& ui, int row, int col);
void PRINTCUR(Ui& ui, const std::string& text);


// Right-aligned in a field of `width` blanks.
std::string rightAlign(const std::string& text, size_t width);

}  // namespace twinx
