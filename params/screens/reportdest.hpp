#pragma once
// Choosing the destination of the deletion report (the Print Report
// parameter of the Params dialog).
#include "params/state.hpp"
#include "tui/ui.hpp"

namespace twinx {

// Apply the destination picked: 1 None, 2..4 a printer, 5 a file (its name
// asked for); any other choice changes nothing. A destination that cannot
// be opened is said and keeps the previous one in force.
void REPORTDEST(Ui& ui, ParamState& params, int choice);
// The destination pick of the Params dialog, then REPORTDEST.
void reportDestPick(Ui& ui, ParamState& params);

}  // namespace twinx
