#pragma once
// The duplicate search: the record-order and the index-order pass, the
// duplicate test of a pair and the automatic deletion. A pass works on the
// states of a SearchContext and tells its PassView what it does.
#include <string>
#include <vector>

#include "index/state.hpp"
#include "params/state.hpp"
#include "search/pass.hpp"
#include "search/state.hpp"
#include "table/state.hpp"

namespace twinx {

class RecordView;

// What a pass works on: the table and its pair buffers, the index and its
// cursor, the search's own state (SearchState) and the parameters (the
// report handle and its error among them, which the report lines write).
// `paramLabels` are the labels of the ten parameters as the Params list
// shows them, for the pass's journal entry.
struct SearchContext {
  TableState& table;
  IndexState& index;
  SearchState& search;
  ParamState& params;
  const std::vector<std::string>& paramLabels;
};

// The record-order pass, from CurRec to the end of the table or to Esc/Stop.
void PLAINSEARCH(const SearchContext& c, PassView& view);
// The index-order pass, from the index cursor's position. True when it
// found the index damaged (a FoxBase leaf chain that ends at a broken
// link): the caller gives the index up after saying so.
bool INDEXSEARCH(const SearchContext& c, PassView& view);
// Moves the index cursor one entry on, past the top record in hand (with
// `newTop`, a FoxBase cursor also restarts its partner behind it).
void cursorPastTop(IndexState& index, bool newTop);
// Test the pair CurRec/RecordBuffer (top) and BottomRec/BottomBuffer
// (bottom): interactive searches show a matching pair and ask the view
// what to do (the answer is kept in PairAction, Stop ends SearchRunning),
// automatic ones run AUTODELETE.
void TESTPAIR(const SearchContext& c, PassView& view);
// Delete the bottom record when both records are equal byte for byte
// (leaving out the exclude field for "Auto, Exclude..."), count it and
// report it. Returns the status of deleteBottomDuplicate, or NotOffered
// when the pair as read is no live duplicate (nothing was locked).
constexpr int NotOffered = -1;
int AUTODELETE(const SearchContext& c, PassView& view);
// The same with the pass's exclude range (passExclude) in hand.
int AUTODELETE(const SearchContext& c, PassView& view, const ExcludeRange* exclude);
// The deletion of one pair, CurRec (top) and BottomRec (bottom), that the
// pass found equal: decided again under the record locks on the bytes the
// table holds then (deleteDuplicate), its report line written before the
// mark, counted in AutoDeleted and told to the view. A report line that
// cannot be written deletes nothing and stops the pass (ReportFailed, and
// SearchRunning 0); so does a journal entry that cannot be written, told
// to the view with the journal's failure. BottomBuffer is left what the
// table holds. Returns the status of deleteDuplicate. With `records`, the
// pair is read again through the pass's view of the table.
int deleteBottomDuplicate(const SearchContext& c, const ExcludeRange* exclude, PassView& view,
                          RecordView* records = nullptr);
// The deletions an automatic pass gathers (gatherDeletions) that were given
// up are taken off AutoDeleted and the view is told. When the journal gave
// any up, the pass stops as at a deletion the journal refused, and the
// result is false.
bool settleGathered(const SearchContext& c, PassView& view);
// The exclude range of "Auto, Exclude..." (computed at its first use in a
// pass and kept in `search`); null for the other search types.
const ExcludeRange* passExclude(SearchState& search, const TableState& table, const ParamState& params);

// The bytes of a record in front of and behind field `excludeFieldNo`
// (0: nothing is left out).
ExcludeRange EXCLUDEBYTES(const TableState& table, int excludeFieldNo);
// Byte equality of two records, without the exclude range's middle part when
// `exclude` is given.
bool recordsEqual(const std::string& a, const std::string& b, const ExcludeRange* exclude);
// The interactive duplicate test on TopFields/BottomFields: the search fields
// compared exactly (letters and digits only, padded to the field length, with
// `alnum`), then by Soundex code with `soundex`.
bool searchFieldsMatch(const TableState& table, int search1, int search2, bool alnum, bool soundex);
// The parameters a search runs with, as its journal entry keeps them:
// "Table=NAME; label=value; ..." with the labels given.
std::string searchParameters(const TableState& table, const ParamState& params,
                             const std::vector<std::string>& labels);

}  // namespace twinx
