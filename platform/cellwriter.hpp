#pragma once
// Output of a program that shares the terminal with another one: only the
// cells of display memory that changed since the last presentation are
// written, each with cursor positioning and colour sequences, so the rest of
// the screen stays as the other program left it.
#include <string>
#include <vector>

#include "platform/display.hpp"

namespace platform {

class CellWriter {
 public:
  explicit CellWriter(int fd) : fd_(fd) {}
  // Take the display as it stands as what the terminal already shows.
  void baseline(const Display& display);
  // Write the changed cells (and the cursor's visibility and place).
  void present(const Display& display);
  // The terminal bytes that bring the terminal from `shown` to `display`;
  // `shown` is updated.
  static std::string changes(std::vector<Cell>& shown, const Display& display);

 private:
  int fd_;
  std::vector<Cell> shown_;
  int cursorVisible_ = -1;
};

// The colour sequence of a PC attribute byte (background * 16 +
// foreground, bit 7 blink) in the terminal's 16-colour set.
std::string attributeSequence(uint8_t attr);

}  // namespace platform
