#pragma once
// Key input, the error buzz and the cursor shapes.
#include <string>
#include <vector>

#include "tui/ui.hpp"

namespace twinx {

// The next waiting key, or an empty text; never waits.
Key INKEYNOW(Ui& ui);
// Wait for a key.
Key GETKEY(Ui& ui);
// Discard waiting keys.
void KBCLEAR(Ui& ui);
void ERRBUZZ(Ui& ui);

namespace keys = platform::keys;
using platform::isEsc;
using platform::isScan;
using platform::scanOf;
// True when the key waiting is Esc; any other waiting key is taken and ignored.
inline bool escWaiting(Ui& ui) { return isEsc(INKEYNOW(ui)); }

// Show or hide the cursor, with the overwrite or the insert shape.
void showCursor(Ui& ui, bool visible, bool insertShape = false);

// The one-line editor: edits `text` in place at the cursor position under
// `mask`; `pos` is the 1-based cursor position within the field (in and
// out); `exitKey` receives the key that ended the editing. `glyphs`, when
// given, holds a cell for each byte of `text`: one whose ch is 0 shows the
// byte, any other shows that glyph with the byte as its stand-in (a file
// name's own characters); a position edited shows its byte from then on. On
// return it holds the cells of the result.
void STRINP(Ui& ui, std::string& text, const std::string& mask, int& pos, Key& exitKey,
            std::vector<platform::Glyph>* glyphs = nullptr);

}  // namespace twinx
