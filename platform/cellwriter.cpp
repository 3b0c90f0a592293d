/*
 * Turns the difference between display memory and a remembered copy of its cells into terminal
 * escape sequences. A presentation collects the bytes for the changed cells, which also brings the
 * copy up to date, adds the cursor state and sends it all in one write. Taking a baseline first
 * fills the copy; without it the sizes differ and the comparison starts from filler cells.
 */
#include "platform/cellwriter.hpp"

#include <unistd.h>

#include <cerrno>

#include "platform/cp437.hpp"
#include "platform/writeall.hpp"

namespace platform {

namespace {

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to
// the terminal's (black, red, green, yellow, blue, magenta, cyan, white).
constexpr int kTerminalColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

std::string attributeSequence(uint8_t attr) {
  int fore = attr & 0x0F;
  int back = (attr >> 4) & 0x07;
  std::string s = "\x1b[0;";
  // Foregrounds 8-15 use the bright codes from 90. Attribute 1E has foreground 14 and background
  // 1, which gives 0;93;44.
  s += std::to_string(fore < 8 ? 30 + kTerminalColour[fore] : 90 + kTerminalColour[fore - 8]);
  s += ';';
  s += std::to_string(40 + kTerminalColour[back]);
  if (attr & 0x80) s += ";5";
  s += 'm';
  return s;
}

std::string CellWriter::changes(std::vector<Cell>& shown, const Display& display) {
  const int lines = display.lines();
  const size_t cells = static_cast<size_t>(lines * kColumns);
  if (shown.size() != cells) shown.assign(cells, Cell{0, 0xFF});
  std::string out;
  int atRow = -1, atCol = -1;
  int currentAttr = -1;
  for (int r = 1; r <= lines; ++r) {
    for (int c = 1; c <= kColumns; ++c) {
      const Cell& cell = display.at(r, c);
      Cell& was = shown[static_cast<size_t>((r - 1) * kColumns + (c - 1))];
      if (cell == was) continue;
      // The second cell of a double-width character is covered by it.
      if (cell.uc == kWideTail && c > 1 && display.at(r, c - 1).uc != 0 &&
          display.at(r, c - 1).uc != kWideTail) {
        was = cell;
        continue;
      }
      if (r != atRow || c != atCol) out += "\x1b[" + std::to_string(r) + ';' + std::to_string(c) + 'H';
      // No attribute equals the initial -1, so the first cell written in a call sends its colours.
      if (cell.attr != currentAttr) {
        out += attributeSequence(cell.attr);
        currentAttr = cell.attr;
      }
      was = cell;
      if (cell.uc != 0 && cell.uc != kWideTail) {
        appendUtf8(out, cell.uc);
        if (cell.mark) appendUtf8(out, cell.mark);
      } else {
        appendUtf8(out, cp437ToUnicode(cell.uc == kWideTail ? ' ' : cell.ch));
      }
      atRow = r;
      // Where the terminal's cursor stands after this write, two columns on for a double-width
      // character. A changed cell right there needs no positioning.
      atCol = c + (cell.uc != 0 && c < kColumns && display.at(r, c + 1).uc == kWideTail ? 2 : 1);
    }
  }
  return out;
}

void CellWriter::baseline(const Display& display) {
  const Cell* cells = display.cells();
  shown_.assign(cells, cells + display.lines() * kColumns);
}

void CellWriter::present(const Display& display) {
  std::string out = changes(shown_, display);
  const CursorState& cur = display.cursor();
  // The member starts at -1, neither 0 nor 1, so the first presentation states the visibility.
  if (cur.visible != cursorVisible_) {
    out += cur.visible ? "\x1b[?25h" : "\x1b[?25l";
    cursorVisible_ = cur.visible;
  }
  if (!out.empty()) {
    if (cur.visible) out += "\x1b[" + std::to_string(cur.row) + ';' + std::to_string(cur.col) + 'H';
    writeAll(fd_, out.data(), out.size());
  }
}

}  // namespace platform
