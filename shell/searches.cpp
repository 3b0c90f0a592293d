/*
 * Runs the two search passes on the screen: each wrapper builds its own view and context, and an
 * index pass returning true drops the index.
 */
#include "shell/searches.hpp"

#include "shell/indexopen.hpp"
#include "tui/menu.hpp"

namespace twinx {

SearchContext searchContext(Twinx& t) {
  return {t.table, t.index, t.search, t.params, menus::ParamList.items};
}

void PLAINSEARCH(Twinx& t) {
  ScreenPassView view(t.ui, t.table, t.search, t.index);
  PLAINSEARCH(searchContext(t), view);
}

void INDEXSEARCH(Twinx& t) {
  ScreenPassView view(t.ui, t.table, t.search, t.index);
  if (INDEXSEARCH(searchContext(t), view)) dropDamagedIndex(t);
}

}  // namespace twinx
