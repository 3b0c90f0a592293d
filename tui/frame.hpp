#pragma once
// Pop-up boxes, the main frame's empty outline and the record windows'
// backgrounds.
#include <string>
#include <vector>

#include "tui/ui.hpp"

namespace twinx {

// A single-line box in the Dialog colours around BoxTop..BoxBottom x
// BoxLeft..BoxRight with BoxTitle, blank inside, with its shadow.
void POPBOX(Ui& ui);
// POPBOX with the inner area and title given; BoxTitle is left empty.
void POPBOX(Ui& ui, int top, int bottom, int left, int right, const std::string& title = "");
// The same with a title of glyph cells.
void POPBOX(Ui& ui, int top, int bottom, int left, int right,
            const std::vector<platform::Glyph>& title);
// The main frame with BoxTitle, its separator row and the no-file notice.
void INITFRAME(Ui& ui);
void CLEARUPPER(Ui& ui);
void CLEARLOWER(Ui& ui);
void CLEARWINDOWS(Ui& ui);
void NOFILESCREEN(Ui& ui);
// The main frame's outline with BoxTitle and the separator on MidRow, in
// the record window colours (the first step of INITFRAME and of a full
// redraw).
void drawFrameOutline(Ui& ui);
// "(File: No File Loaded)" on the top border.
void showNoFileNotice(Ui& ui);

}  // namespace twinx
