#pragma once
// The main menu, the File and Utils menus, the function keys and the
// failure handler.
#include "shell/twinx.hpp"

namespace twinx {

[[noreturn]] void MAINMENU(Twinx& t);
void FILEMENU(Twinx& t);
void UTILMENU(Twinx& t);
void FKEYACTION(Twinx& t, int scan);
// The failure handler: offers to save the parameters when a table is open,
// then ends the program (throws platform::ProgramEnd).
[[noreturn]] void ERRTRAP(Twinx& t, int errorNumber);

}  // namespace twinx
