/*
 * Keeps the text screen in memory that a second process can map too, and reads it back as text.
 * The constructor creates the mapping, or takes heap memory when it cannot; attach replaces it
 * with one received by descriptor. Together mem_, fd_ and owner_ tell release() how to give the
 * memory back, so they must change together.
 */
#include "platform/display.hpp"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>

#include "platform/cp437.hpp"

namespace platform {

Display::Display(int lines) {
  int fd = memfd_create("twinx-display", MFD_CLOEXEC);
  if (fd >= 0 && ftruncate(fd, sizeof(DisplayMemory)) == 0) {
    // On failure map() closes the descriptor itself and leaves mem_ null, which leads to the
    // private screen below.
    map(fd);
  } else if (fd >= 0) {
    ::close(fd);
  }
  if (!mem_) {
    mem_ = new DisplayMemory;  // no shared memory: a private screen
    fd_ = -1;
  } else {
    // Constructing in place writes the magic number that attach() looks for.
    new (mem_) DisplayMemory;
  }
  owner_ = true;
  setLines(lines);
  fill(' ', 0x07);
}

void Display::map(int fd) {
  void* p = mmap(nullptr, sizeof(DisplayMemory), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) {
    ::close(fd);
    return;
  }
  mem_ = static_cast<DisplayMemory*>(p);
  fd_ = fd;
}

bool Display::attach(int fd) {
  struct stat st {};
  // Touching mapped pages beyond the end of a shorter file would raise SIGBUS.
  if (fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(sizeof(DisplayMemory))) return false;
  void* p = mmap(nullptr, sizeof(DisplayMemory), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) return false;
  auto* shared = static_cast<DisplayMemory*>(p);
  // The line count is checked because inside() relies on it to keep at() within the cells.
  if (shared->magic != DisplayMemory::kMagic || shared->lines < 1 || shared->lines > kMaxLines) {
    munmap(p, sizeof(DisplayMemory));
    return false;
  }
  // The old memory goes only now, after the last check that can fail.
  release();
  mem_ = shared;
  fd_ = fd;
  owner_ = false;
  return true;
}

Display::~Display() { release(); }

void Display::release() {
  if (!mem_) return;
  if (fd_ >= 0) {
    munmap(mem_, sizeof(DisplayMemory));
    if (owner_) ::close(fd_);
  } else {
    delete mem_;
  }
  mem_ = nullptr;
  fd_ = -1;
}

void Display::setLines(int lines) {
  mem_->lines = lines < 1 ? 1 : (lines > kMaxLines ? kMaxLines : lines);
}

void Display::fill(uint8_t ch, uint8_t attr) {
  for (auto& c : mem_->cells) c = Cell{ch, attr};
}

Cell glyphCell(const Glyph& glyph, uint8_t attr) {
  if (glyph.ch == kWideTail) return Cell{' ', attr, kWideTail, 0};
  const uint8_t stand = unicodeToCp437(glyph.ch);
  if (glyph.mark == 0 && cp437ToUnicode(stand) == glyph.ch) return Cell{stand, attr};
  return Cell{stand, attr, glyph.ch, glyph.mark};
}

std::string Display::text(int row, int col, int len) const {
  std::string out;
  for (int c = col; c < col + len && c <= kColumns; ++c) {
    if (!inside(row, c)) {
      out += ' ';
      continue;
    }
    const Cell& cell = at(row, c);
    if (cell.uc == kWideTail) continue;
    appendUtf8(out, cell.uc ? cell.uc : cp437ToUnicode(cell.ch));
    if (cell.mark) appendUtf8(out, cell.mark);
  }
  return out;
}

std::string Display::dump() const {
  std::string out;
  for (int r = 1; r <= lines(); ++r) {
    char label[16];
    snprintf(label, sizeof label, "%2d|", r);
    out += label + text(r) + "|\n";
  }
  return out;
}

}  // namespace platform
