#pragma once
// The main frame and the record windows' backgrounds.
#include "shell/twinx.hpp"

namespace twinx {

// A single-line box in the Dialog colours around BoxTop..BoxBottom x
// BoxLeft..BoxRight with BoxTitle, blank inside, with its shadow.
void POPBOX(Ui& ui);
// POPBOX with the inner area and title given.
void POPBOX(Ui& ui, int top, int bottom, int left, int right, const std::string& title = "");
// The same with a title of glyph cells; BoxTitle gets their stand-ins.
void POPBOX(Ui& ui, int top, int bottom, int left, int right,
            const std::vector<platform::Glyph>& title);
void INITFRAME(Ui& ui);
void CLEARUPPER(Ui& ui);
void CLEARLOWER(Ui& ui);
void CLEARWINDOWS(Ui& ui);
void NOFILESCREEN(Ui& ui);
// Redraw the whole main screen from the program state.
void DRAWFRAME(Twinx& t);

}  // namespace twinx
