#pragma once
// The Params dialog and the parameter files (.SPT).
#include "shell/twinx.hpp"

namespace twinx {

// The dialog of the ten search parameters; needs an open table.
void PARAMSBOX(Twinx& t);
// Write ParamFileName + ".spt" (message 5 when the name is not valid).
void SAVEPARAMS(Twinx& t);
// Read ParamFileName + ".spt": open its table, restore the parameters,
// apply the index and format they name, then show the dialog.
void LOADPARAMS(Twinx& t);
// Ask for the parameter file name (default ParamFileName), then SAVEPARAMS.
void paramSaveDialog(Twinx& t);
// File, Load: pick a parameter file of the current directory and load it.
void fileLoad(Twinx& t);

}  // namespace twinx
