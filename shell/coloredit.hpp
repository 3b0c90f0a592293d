#pragma once
#include "tui/ui.hpp"

namespace twinx {

struct Twinx;
// The colour editor of Utils, "Set colors".
void COLOREDIT(Twinx& t);

}  // namespace twinx
