#pragma once
// The table's screens: the field names of the record windows, the title
// line and the File menu's Info box.
#include <string>
#include <vector>

#include "platform/codepage.hpp"
#include "table/state.hpp"
#include "tui/ui.hpp"

namespace twinx {

// Field names of `table` in the top window, the field list in the bottom
// window (FIELDLIST sets FieldListShown), the field names in the bottom
// window.
void TOPNAMES(Ui& ui, const TableState& table);
void FIELDLIST(Ui& ui, TableState& table);
void BOTTOMNAMES(Ui& ui, const TableState& table);
// The File menu's Info box of the open table.
void TABLEINFO(Ui& ui, const TableState& table);
// The title line of a table just opened: the frame's top line, the file
// title and the "(Reading:" counter at record 1.
void titleLine(Ui& ui, const TableState& table);
// The title of the record window, "(File: " + name + " )", made to end
// before "(Reading:" at column 40: a longer name keeps its end (the file's
// own name) after "..". Its cells as the screen shows them (see
// platform::nameGlyphs); a double-width character cut by the ".." shows as
// a blank.
std::vector<platform::Glyph> fileTitle(const std::string& name);

}  // namespace twinx
