#pragma once
// The main screen redrawn from the program state.
#include "shell/twinx.hpp"

namespace twinx {

// Redraw the whole main screen from the program state.
void DRAWFRAME(Twinx& t);

}  // namespace twinx
