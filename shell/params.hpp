#pragma once
// The Params dialog and the parameter files (.SPT). Both work on the whole
// session (loading closes every file and opens the table and the index
// again), so they are part of the shell.
#include "shell/twinx.hpp"

namespace twinx {

// The dialog of the ten search parameters; needs an open table.
void PARAMSBOX(Twinx& t);
// Write ParamFileName + ".spt" (message 5 when the name is not valid, 10
// when the file cannot be written, the old file then kept as it was).
// Returns 0 when the file was written.
int SAVEPARAMS(Twinx& t);
// Read ParamFileName + ".spt" (or `file`, the name a list showed, when
// given): open its table, restore the parameters, apply the index and
// format they name, then show the dialog.
void LOADPARAMS(Twinx& t, const std::string& file = "");
// The item label of parameter k in the Params list, without its colon:
// "Sort Field".
std::string paramLabel(int k);
// Ask for the parameter file name (default ParamFileName), then SAVEPARAMS;
// returns what SAVEPARAMS returned, 0 when nothing was to be saved.
int paramSaveDialog(Twinx& t);
// File, Load: pick a parameter file of the current directory and load it.
void fileLoad(Twinx& t);

}  // namespace twinx
