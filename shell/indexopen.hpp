#pragma once
// Opening an index as the record order on the screen: the question that
// confirms its kind, the conversion of a dBASE index with its box, and
// giving up the index in use. They change the index, the table's current
// record and the index parameters, and show the records again: the whole
// session, so they are part of the shell.
#include <string>

#include "index/open.hpp"

namespace twinx {

struct Twinx;
struct Ui;

// Opens IndexName as the index in use, asking the user to confirm its kind
// and converting a dBASE index first.
void OPENINDEX(Twinx& t);
// OPENINDEX without a question: any usable kind is taken, a dBASE index
// is converted afresh into the TWI file beside it. False (its message
// shown) when the index cannot be used.
bool openIndexUnasked(Twinx& t);

// Gives up the index in use: no index kind, record order from record 1,
// the current record shown again.
void dropIndex(Twinx& t);

// An index found damaged while it is read: message 18 says so, and the
// index is given up as an unusable one is when it is opened.
void dropDamagedIndex(Twinx& t);

// Uses the TWI file beside the dBASE index IndexName, or converts the index
// into it; afterwards IndexName is the TWI file, open as IndexFile, with
// FirstKey and FirstRecNo read. False (with its message shown) when it
// cannot be used.
bool CONVERTDIALOG(Twinx& t);

// CONVERTNDX of `ndxName` into `twiName` with its progress drawn into the
// "Converting" box whose first row is `top`; Esc asks whether to stop
// (message 11). False when the .NDX cannot be opened (message 19 shown),
// is damaged (message 18 with "not Dbase-compatible." shown) or the user
// stopped the conversion; no TWI file is left then.
bool CONVERTNDX(Ui& ui, IndexState& ix, const std::string& ndxName, const std::string& twiName,
                int top);

}  // namespace twinx
