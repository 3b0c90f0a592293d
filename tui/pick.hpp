#pragma once
// Pick boxes, the field list, the file picker and directory tests.
#include <string>
#include <vector>

#include "tui/ui.hpp"

namespace twinx {

struct TableState;

// Empty every entry of the shared pick list and clear its marks.
void resetPickList(Ui& ui);
// The box on the shared pick list (PickItems, PickHotPos, PickMarks,
// PickChoice), frame on PickTop..PickBottom x PickLeft..PickRight, hot keys
// MenuHotKeys; results in PickChoice, MenuScan and MenuKey.
void PICBOX(Ui& ui, int page, int top, int left, int bottom, int right, int& current,
            uint8_t entryAttr, int frameStyle, uint8_t frameAttr, uint8_t letterAttr,
            uint8_t highlightAttr, int marksColumn, int noShadow, int narrowShadow);
void PICKLIST(Ui& ui);
// The shared pick list holding `entries` (at most 400), none with a hot
// letter, Esc the only hot key, the first entry current.
void setPickEntries(Ui& ui, const std::vector<std::string>& entries);
// The frame of a list of lines across columns 2..79: centred on the middle
// row when its entries fit, else from row 2 to the third-last row.
void placeWidePickBox(Ui& ui);
// "Not defined" then the field names of the open table, memo fields
// disabled; PickChoice 1 = "Not defined", k + 1 = field k.
void PICKFIELD(Ui& ui, const TableState& table);
// List the files matching `mask` and let the user pick one: `chosen` gets
// the name; PickFailed and MenuKey as for the DOS program (a name was
// chosen exactly when MenuKey is 13 and PickFailed is 0).
void PICKFILE(Ui& ui, const std::string& mask, std::string& chosen);
// The names of the regular files matching `mask`, at most `limit`.
std::vector<std::string> GETDIR(const std::string& mask, size_t limit);
bool EXIST(const std::string& name);

}  // namespace twinx
