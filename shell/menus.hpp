#pragma once
// The main menu, the File and Utils menus, the function keys and the
// failure handler.
#include "shell/twinx.hpp"

namespace twinx {

[[noreturn]] void MAINMENU(Twinx& t);
void FILEMENU(Twinx& t);
void UTILMENU(Twinx& t);
void FKEYLINE(Ui& ui);
void FKEYACTION(Twinx& t, int scan);
// The failure handler: offers to save the parameters when a table is open,
// then ends the program (throws platform::ProgramEnd).
[[noreturn]] void ERRTRAP(Twinx& t, int errorNumber);

// One pass of a menu loop: load `list`, show the bar starting on `item`
// (kept as the new remembered item), run FKEYACTION with `helpTopic` for a
// function key. Returns the item chosen (n + 1 for Esc), or 0 when a
// function key was handled. `withLegend` draws FKEYLINE first.
int menuPass(Twinx& t, const struct MenuList& list, const std::string& hotLetters, int& item,
             const std::string& helpTopic, bool withLegend);

}  // namespace twinx
