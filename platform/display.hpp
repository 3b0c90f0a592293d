#pragma once
// Display memory: the PC text screen of 80 columns by 25, 43 or 50 lines.
// Each cell holds a code page 437 character and a PC attribute byte
// (background * 16 + foreground, bit 7 = blink). A table's text in another
// code page may show characters that code page 437 lacks: such a cell
// carries the character itself (and a combining mark over it), with a code
// page 437 stand-in in `ch` for whoever reads cells as bytes. Every drawing operation of
// the program changes cells here and nothing else; the presenter copies the
// cells to the terminal. The memory lives in a shared mapping so that the
// child sorter can draw into the same screen.
#include <cstdint>
#include <string>

#include "platform/codepage.hpp"

namespace platform {

constexpr int kColumns = 80;
constexpr int kMaxLines = 50;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  // 0: the cell shows `ch` in code page 437. Otherwise the character shown
  // (kWideTail: the second cell of the double-width character before it),
  // with `mark` (0 for none) over it.
  char32_t uc = 0;
  char32_t mark = 0;
  bool operator==(const Cell&) const = default;
};

// The cell that shows a glyph: a plain code page 437 cell when that code
// page has the character.
Cell glyphCell(const Glyph& glyph, uint8_t attr);

struct CursorState {
  int32_t row = 1;  // 1-based
  int32_t col = 1;
  int32_t visible = 0;
  int32_t insertShape = 0;  // 0 full block (overwrite), 1 lower half (insert)
};

// Layout of the shared mapping. `magic` tells keymill that the descriptor it
// inherited really is twinx's display memory.
struct DisplayMemory {
  // "TWD2": the cells carry characters outside code page 437; a program
  // of the earlier layout ("TWDX") does not attach.
  static constexpr uint32_t kMagic = 0x54574432;
  uint32_t magic = kMagic;
  int32_t lines = 25;
  CursorState cursor;
  Cell cells[kMaxLines * kColumns];
};

class Display {
 public:
  // A private display memory of `lines` lines, filled with blanks on black.
  explicit Display(int lines = 25);
  // Attach to display memory shared through descriptor `fd`, giving up the
  // memory shown so far (a descriptor attached to is not closed); returns
  // false when the descriptor holds no display memory, and the display keeps
  // what it showed.
  bool attach(int fd);
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  int lines() const { return mem_->lines; }
  void setLines(int lines);
  // Cells are addressed 1-based; positions outside the screen are ignored
  // by the writers and read as a blank.
  bool inside(int row, int col) const {
    return row >= 1 && row <= mem_->lines && col >= 1 && col <= kColumns;
  }
  Cell& at(int row, int col) { return mem_->cells[(row - 1) * kColumns + (col - 1)]; }
  const Cell& at(int row, int col) const { return mem_->cells[(row - 1) * kColumns + (col - 1)]; }
  void put(int row, int col, uint8_t ch, uint8_t attr) {
    if (inside(row, col)) at(row, col) = Cell{ch, attr};
  }
  void putGlyph(int row, int col, const Glyph& glyph, uint8_t attr) {
    if (inside(row, col)) at(row, col) = glyphCell(glyph, attr);
  }
  void paint(int row, int col, uint8_t attr) {
    if (inside(row, col)) at(row, col).attr = attr;
  }
  Cell* cells() { return mem_->cells; }
  const Cell* cells() const { return mem_->cells; }
  CursorState& cursor() { return mem_->cursor; }
  const CursorState& cursor() const { return mem_->cursor; }
  void fill(uint8_t ch, uint8_t attr);
  // Descriptor of the shared mapping, for handing to a child process.
  int fd() const { return fd_; }

  // Text of a row as UTF-8 (code page 437 translated, the second cell of a
  // double-width character left out), columns col..col+len-1.
  std::string text(int row, int col = 1, int len = kColumns) const;
  // The whole screen as text, one line per row, for failure messages.
  std::string dump() const;

 private:
  void map(int fd);
  // Unmap or free the memory and close the descriptor if the display owns it.
  void release();
  DisplayMemory* mem_ = nullptr;
  int fd_ = -1;
  bool owner_ = true;
};

}  // namespace platform
