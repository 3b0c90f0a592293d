#pragma once
// What the user does with a pair: the action menu and its submenus, deleting
// and undeleting, the zoom list and the field swap.
#include <string>
#include <vector>

#include "platform/codepage.hpp"
#include "search/pass.hpp"
#include "search/state.hpp"
#include "table/state.hpp"
#include "tui/ui.hpp"

namespace twinx {

// The action menu of a matching pair; returns the answer: Delete 1,
// Delete 2 or Continue, Stop (which ends the search) or Esc (Stop as the
// action, the search not ended).
PairAnswer ACTIONMENU(Ui& ui, TableState& table, SearchState& search);
// DELETE1 / DELETE2 mark the top record in hand (CurRec) / the bottom
// record shown deleted, UNDELETE1 / UNDELETE2 recall it; the notice on the
// frame line under its window shows the outcome. False when the change was
// refused (a lock, the journal, a record beyond the table), which a
// message has said.
bool DELETE1(Ui& ui, TableState& table, const SearchState& search);
bool DELETE2(Ui& ui, TableState& table, const SearchState& search);
// The Recall menu of the pair menu.
void UNDELMENU(Ui& ui, TableState& table);
bool UNDELETE1(Ui& ui, TableState& table);
bool UNDELETE2(Ui& ui, TableState& table);
// The Zoom menu of the pair menu.
void ZOOMMENU(Ui& ui, TableState& table, SearchState& search);
// Every field of the top / bottom record (the format view with a format
// file, else the field list). They set ZoomWhich themselves.
void ZOOM1(Ui& ui, TableState& table, SearchState& search);
void ZOOM2(Ui& ui, TableState& table, SearchState& search);
// The field list of the record chosen by ZoomWhich (3: the table structure).
void ZOOMLIST(Ui& ui, const TableState& table, const SearchState& search);
// Copy or swap one field between the top and the bottom record shown,
// both windows drawn again afterwards.
void SWAPFIELD(Ui& ui, TableState& table, const SearchState& search);

// The lines of the field list: label and value, long values continued on
// lines of 12 blanks and 62 characters; the first line padded to 74.
std::vector<std::string> zoomLines(const TableState& table, int which);
// The same lines as glyphs, for a table in another code page than 437:
// names and values in the table's code page, a value continued after 62
// cells (61 where a double-width character would be cut).
std::vector<std::vector<platform::Glyph>> zoomGlyphLines(const TableState& table, int which);

}  // namespace twinx
