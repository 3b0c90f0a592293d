#include "tui/keyboard.hpp"

namespace twinx {

Key INKEYNOW(Ui& ui) {
  auto key = ui.console.poll();
  return key ? *key : Key();
}

Key GETKEY(Ui& ui) { return ui.console.wait(); }

// Not a loop of polls: a poll looks at the terminal only now and then, so
// it would leave a burst of typed-ahead keys where they are.
void KBCLEAR(Ui& ui) { ui.console.discardWaiting(); }

// Two tones cannot be made on a terminal: the terminal bell stands for them.
void ERRBUZZ(Ui& ui) { ui.console.bell(); }

void showCursor(Ui& ui, bool visible, bool insertShape) {
  ui.screen.cursor().visible = visible ? 1 : 0;
  ui.screen.cursor().insertShape = insertShape ? 1 : 0;
}

}  // namespace twinx
