#pragma once
// The duplicate search: the record-order and the index-order pass, the
// duplicate test of a pair and the automatic deletion.
#include <string>

#include "search/pass.hpp"
#include "shell/twinx.hpp"

namespace twinx {

// The record-order pass, from CurRec to the end of the table or to Esc/Stop.
void PLAINSEARCH(Twinx& t);
void PLAINSEARCH(Twinx& t, PassView& view);
// The index-order pass, from the index cursor's position.
void INDEXSEARCH(Twinx& t);
void INDEXSEARCH(Twinx& t, PassView& view);
// Moves the index cursor one entry on, past the top record in hand (with
// `newTop`, a FoxBase cursor also restarts its partner behind it).
void cursorPastTop(Twinx& t, bool newTop);
// Test the pair CurRec/RecordBuffer (top) and BottomRec/BottomBuffer
// (bottom): interactive searches show a matching pair and run the action
// menu, automatic ones run AUTODELETE.
void TESTPAIR(Twinx& t);
void TESTPAIR(Twinx& t, PassView& view);
// Delete the bottom record when both records are equal byte for byte
// (leaving out the exclude field for "Auto, Exclude..."), count it and
// report it.
void AUTODELETE(Twinx& t);
void AUTODELETE(Twinx& t, PassView& view);
// The deletion of one pair, CurRec (top) and BottomRec (bottom), that the
// pass found equal: decided again under the record locks on the bytes the
// table holds then (deleteDuplicate), its report line written before the
// mark, counted in AutoDeleted and shown in the box. A report line that
// cannot be written deletes nothing and stops the pass (ReportFailed, and
// SearchRunning 0); so does a journal entry that cannot be written, with
// the journal's message. BottomBuffer is left what the table holds. Returns the
// status of deleteDuplicate.
// Without a view, the count is shown in the box.
int deleteBottomDuplicate(Twinx& t, const ExcludeRange* exclude);
int deleteBottomDuplicate(Twinx& t, const ExcludeRange* exclude, PassView& view);
// The exclude range of "Auto, Exclude..." (computed at its first use in a
// pass); null for the other search types.
const ExcludeRange* passExclude(Twinx& t);
// The "Automatic Delete" box with its deletion counter.
void AUTOBOX(Twinx& t);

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

}  // namespace twinx
