/*
 * Puts text, glyph cells, frames and shadows into the cells of ui.screen. Code page 437 bytes go
 * through PRINTAT and decoded cells through PRINTGLYPHS; PRINTTABLE picks between the two by code
 * page, and DRAWBOX draws its frames cell by cell. SHADOW and PAINTAT pass only an attribute for
 * cells that already hold text, so they come after the drawing. PRINTCUR relies on the position
 * left by gotoRC and the colour left by setColour, and RESTSCREEN on an earlier SAVESCREEN to the
 * same slot.
 */
#include "tui/screen.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace twinx {
namespace {

// Border styles 0..4 in code page 437.
constexpr FrameChars kFrames[] = {
    {' ', ' ', ' ', ' ', ' ', ' '},
    {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},
    {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA},
    {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3},
};

// Takes the bounds of the interior, blanks it and puts the frame one cell outside, so whatever the
// box held is lost and its contents must be written afterwards.
void drawFrame(Ui& ui, int left, int top, int right, int bottom,
               const std::vector<platform::Glyph>& title, const FrameChars& f, uint8_t attr) {
  auto& s = ui.screen;
  s.put(top - 1, left - 1, f.tl, attr);
  s.put(top - 1, right + 1, f.tr, attr);
  s.put(bottom + 1, left - 1, f.bl, attr);
  s.put(bottom + 1, right + 1, f.br, attr);
  for (int c = left; c <= right; ++c) {
    s.put(top - 1, c, f.h, attr);
    s.put(bottom + 1, c, f.h, attr);
  }
  for (int r = top; r <= bottom; ++r) {
    s.put(r, left - 1, f.v, attr);
    s.put(r, right + 1, f.v, attr);
    for (int c = left; c <= right; ++c) s.put(r, c, ' ', attr);
  }
  // The two brackets count towards the width, and a title that does not fit is left out whole
  // rather than cut. With an interior of 10 columns, 7 cells of title are shown and 8 are not.
  if (!title.empty() && static_cast<int>(title.size()) + 2 < right - left + 1)
    PRINTGLYPHS(ui, programGlyphs("[") + title + programGlyphs("]"), top - 1, left, attr);
}

}  // namespace

const FrameChars& frameChars(int style) { return kFrames[std::clamp(style, 0, 4)]; }

// The foreground takes bits 0-3, the background bits 4-6 and the blink bit 7. Foreground 30 on
// background 1 gives 0x1E, then 0x9E with the blink bit.
uint8_t makeAttr(int fore, int back) {
  uint8_t attr = static_cast<uint8_t>(((back & 7) << 4) | (fore & 15));
  if (fore >= 16) attr |= 0x80;
  return attr;
}

void PRINTAT(Ui& ui, const std::string& text, int page, int row, int col, uint8_t attr) {
  // Pages 1 to 3 pass this test and write to the same ui.screen as page 0.
  if (page < 0 || page > 3) return;
  for (size_t i = 0; i < text.size(); ++i)
    ui.screen.put(row, col + static_cast<int>(i), static_cast<uint8_t>(text[i]), attr);
}

int PRINTTABLE(Ui& ui, std::string_view bytes, platform::CodePage codePage, int row, int col,
               uint8_t attr, size_t from, size_t count) {
  // Returning here keeps the subtraction below from wrapping round. For 10 bytes and from = 7, the
  // default count is then cut to 3.
  if (from >= bytes.size()) return 0;
  count = std::min(count, bytes.size() - from);
  if (codePage == platform::CodePage::Cp437) {
    PRINTAT(ui, std::string(bytes.substr(from, count)), 0, row, col, attr);
  } else {
    // The whole text is decoded before it is cut, because from and count are cells and a byte
    // offset could fall inside a UTF-8 character.
    PRINTGLYPHS(ui, platform::glyphCells(platform::decodeText(bytes, codePage), from, count), row, col,
                attr);
  }
  return static_cast<int>(count);
}

std::vector<platform::Glyph> programGlyphs(std::string_view cp437) {
  return platform::decodeText(cp437, platform::CodePage::Cp437);
}

std::string standInText(const std::vector<platform::Glyph>& cells) {
  std::string text;
  text.reserve(cells.size());
  for (const platform::Glyph& g : cells) text += static_cast<char>(platform::glyphCell(g, 0).ch);
  return text;
}

void PRINTGLYPHS(Ui& ui, const std::vector<platform::Glyph>& text, int row, int col, uint8_t attr) {
  for (size_t i = 0; i < text.size(); ++i) {
    const int c = col + static_cast<int>(i);
    // A double-width character does not fit in the last column.
    const bool cut = c == platform::kColumns && i + 1 < text.size() && text[i + 1].ch == platform::kWideTail;
    ui.screen.putGlyph(row, c, cut ? platform::Glyph{} : text[i], attr);
  }
}

void PAINTAT(Ui& ui, int page, int row, int col, uint8_t attr, int count) {
  if (page < 0 || page > 3) return;
  for (int i = 0; i < count; ++i) ui.screen.paint(row, col + i, attr);
}

void CLEAR(Ui& ui, int row1, int col1, int row2, int col2, int ch, uint8_t attr) {
  // A negative width would turn into a huge size_t in the string's constructor.
  if (col2 < col1) return;
  std::string blanks(static_cast<size_t>(col2 - col1 + 1), static_cast<char>(ch));
  for (int r = row1; r <= row2; ++r) PRINTAT(ui, blanks, 0, r, col1, attr);
}

void DRAWBOX(Ui& ui, int left, int top, int right, int bottom, const std::string& title, int style,
             int flags, int fore, int back, int page) {
  DRAWBOX(ui, left, top, right, bottom, programGlyphs(title), style, flags, fore, back, page);
}

void DRAWBOX(Ui& ui, int left, int top, int right, int bottom,
             const std::vector<platform::Glyph>& title, int style, int flags, int fore, int back,
             int page) {
  if (page != 0) return;
  const FrameChars& f = frameChars(style);
  uint8_t attr = makeAttr(fore, back);
  if (flags & 1) {
    // Open out from the centre: the steps change cells only, so the last
    // drawing leaves exactly the full box.
    int h = (right - left) / 2, v = (bottom - top) / 2;
    // For columns 10..70 and rows 5..15 the box starts at column 40, row 10. Each pass adds up to
    // 3 columns and 1 row per side, so the rows are done after 5 passes and the columns after 10.
    int l = left + h, r = right - h, t = top + v, b = bottom - v;
    while (l > left || r < right || t > top || b < bottom) {
      l = std::max(left, l - 3);
      r = std::min(right, r + 3);
      if (t > top) --t;
      if (b < bottom) ++b;
      drawFrame(ui, l, t, r, b, title, f, attr);
    }
  }
  drawFrame(ui, left, top, right, bottom, title, f, attr);
}

void SHADOW(Ui& ui, int top, int bottom, int left, int right) {
  bool narrow = ui.ScreenLines > 25;
  for (int r = top; r <= bottom; ++r) {
    ui.screen.paint(r, right, 0x08);
    if (!narrow) ui.screen.paint(r, right + 1, 0x08);
  }
  // The corner at right + 1, when the shadow is two columns wide, was already painted by the loop
  // above at r = bottom.
  for (int c = narrow ? left - 1 : left; c <= right; ++c) ui.screen.paint(bottom, c, 0x08);
}

void SAVESCREEN(Ui& ui, int slot) {
  const auto* cells = ui.screen.cells();
  ui.SaveSlots[slot].assign(cells, cells + ui.screen.lines() * platform::kColumns);
}

// Copies as many cells as were saved, so a slot never filled changes nothing, and the screen must
// have at least as many lines as it had at the saving.
void RESTSCREEN(Ui& ui, int slot) {
  const auto& saved = ui.SaveSlots[slot];
  std::copy(saved.begin(), saved.end(), ui.screen.cells());
}

void setColour(Ui& ui, int slot) { ui.CurrentAttr = ui.attr(slot); }
void setColour(Ui& ui, int fore, int back) { ui.CurrentAttr = makeAttr(fore, back); }

void gotoRC(Ui& ui, int row, int col) {
  ui.screen.cursor().row = row;
  ui.screen.cursor().col = col;
}

void PRINTCUR(Ui& ui, const std::string& text) {
  auto& cur = ui.screen.cursor();
  PRINTAT(ui, text, 0, cur.row, cur.col, ui.CurrentAttr);
  cur.col += static_cast<int>(text.size());
  // Only the cursor wraps here. Text ending exactly in the last column leaves it in column 1 of
  // the next row, or of the same row when that is the last.
  while (cur.col > platform::kColumns) {
    cur.col -= platform::kColumns;
    if (cur.row < ui.screen.lines()) ++cur.row;
  }
}

// Text already as wide as the field comes back uncut; "12" in width 5 gets three blanks in front.
std::string rightAlign(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

}  // namespace twinx
