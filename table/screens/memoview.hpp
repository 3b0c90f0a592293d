#pragma once
// The memo viewer: the memo box, F9 / F10 and the Memo menu.
#include <cstdint>
#include <string>

#include "table/state.hpp"
#include "tui/ui.hpp"

namespace twinx {

// Show the memo whose block number the memo field value holds, with
// `recNo` in the title; the memo file of `table` is opened when it is not
// open yet. Returns 0, or -99 when the memo file is missing or cannot be
// opened.
int MEMOVIEW(Ui& ui, TableState& table, const std::string& memoFieldValue, int64_t recNo);
// The memo of the top (true) or bottom record of `table`: F9 / F10 and
// Memo 1 / 2. Message 31 when the memo file cannot be found.
void memoOfRecord(Ui& ui, TableState& table, bool top);
// The Memo menu of the pair menu, on the records shown from `table`.
void MEMOMENU(Ui& ui, TableState& table);

}  // namespace twinx
