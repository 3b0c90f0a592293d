#pragma once
// Opening an index as the record order: recognising its kind, converting a
// dBASE .NDX into a TWI file, dropping the index in use.
#include <cstdint>
#include <string>
#include <string_view>

#include "index/state.hpp"

namespace twinx {

struct Twinx;

// Why an index file cannot be used, and the text message 18 shows for it.
enum class IndexProblem { None, CantOpen, NotCompatible };
std::string_view indexProblemText(IndexProblem problem);

// What INDEXTYPE found: a usable kind (Twi, DBase3, DBase4, FoxBase) and
// what the user is shown as its key (at most 20 characters and "..."), or
// kind None and the problem.
struct IndexType {
  IndexKind kind = IndexKind::None;
  IndexProblem problem = IndexProblem::None;
  std::string keyExpression;
  bool usable() const { return kind != IndexKind::None; }
};

// Opens `name` as ix.IndexFile and classifies it; sets ix.KeyLenField for
// a TWI file.
IndexType INDEXTYPE(IndexState& ix, const std::string& name);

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

// Forgets the FoxBase cursor's leaves (IDXCURSOR::reset).
void CURSORRESET(IndexState& ix);

// The TWI file that a dBASE index converts into: beside the index, its name
// up to and including the first "." of the last part, then "TWI".
std::string twiNameFor(const std::string& indexName);

// Uses the TWI file beside the dBASE index IndexName, or converts the index
// into it; afterwards IndexName is the TWI file, open as IndexFile, with
// FirstKey and FirstRecNo read. False (with its message shown) when it
// cannot be used.
bool CONVERTDIALOG(Twinx& t);

// Converts the .NDX file `ndxName` into the TWI file `twiName` (left open
// as IndexFile), drawing progress into the box whose first row is `top`.
// False when the .NDX cannot be opened (message 19 shown), is damaged
// (message 18 with "not Dbase-compatible." shown) or the user stopped the
// conversion with Esc; no TWI file is left then. Every page it walks polls
// the keyboard.
bool CONVERTNDX(Twinx& t, const std::string& ndxName, const std::string& twiName, int top);

}  // namespace twinx
