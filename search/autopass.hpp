#pragma once
// The automatic passes, run by runs of equal keys (index order) or of equal
// sort values (record order).
//
// Within a run the pairwise walk tests every two records, but only pairs of
// equal records (the exclude field left out) can delete, and equality is an
// equivalence: each group of equal records loses every member that a live
// earlier member reaches. These passes find the groups by hashing the
// compared bytes and offer the deletion only the pairs of a group, in the
// order the pairwise walk comes to them, so that the marks, the report
// lines, the counts, the counter and where the cursor stands afterwards are
// the pairwise walk's own. Each deletion is still decided on the pair read
// again when it is made; when that finds the pair changed, or the run holds
// anything out of the ordinary (a record beyond the table, one that cannot
// be read), the run goes on pair by pair.
#include <cstdint>

#include "search/pass.hpp"
#include "search/search.hpp"

namespace twinx {

// The loop of an automatic index-order pass, from the cursor's position to
// the end of the index or to Esc. `first` and `second` end as the pairwise
// loop leaves them, `damaged` tells that a FoxBase index ended at a broken
// link. False when the pass ended at an entry beyond the table (the view
// was told), without its closing steps.
bool automaticIndexLoop(const SearchContext& c, int64_t& first, int64_t& second, bool& damaged, PassView& pass);

// The loop of an automatic record-order pass, from CurRec.
void automaticPlainLoop(const SearchContext& c, PassView& pass);

}  // namespace twinx
