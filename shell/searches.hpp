#pragma once
// The searches as the Search menu runs them: the passes of search/ over
// the program's states, shown on the screen.
#include "search/screens/passview.hpp"
#include "search/search.hpp"
#include "shell/twinx.hpp"

namespace twinx {

// The states a pass works on, with the Params list's labels for its
// journal entry.
SearchContext searchContext(Twinx& t);
// The record-order and the index-order pass on the screen; an index found
// damaged by the pass is then given up, with a message that says so.
void PLAINSEARCH(Twinx& t);
void INDEXSEARCH(Twinx& t);

}  // namespace twinx
