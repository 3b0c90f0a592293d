#pragma once
// Reading an index to use it as the record order: recognising its kind,
// converting a dBASE .NDX into a TWI file. The questions and progress boxes
// are in index/screens/open.hpp.
#include <cstdint>
#include <string>
#include <string_view>

#include "index/state.hpp"
#include "platform/progress.hpp"

namespace twinx {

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

// Forgets the FoxBase cursor's leaves (IDXCURSOR::reset).
void CURSORRESET(IndexState& ix);

// The TWI file that a dBASE index converts into: beside the index, its name
// up to and including the first "." of the last part, then "TWI".
std::string twiNameFor(const std::string& indexName);

// The first entry of the TWI file open as IndexFile as FirstKey and
// FirstRecNo (blanks and 0 when the file holds none).
void readFirstEntry(IndexState& ix);

// How a conversion of an .NDX file ended.
enum class NdxConversion {
  Converted,      // the TWI file is written and left open as IndexFile
  CantOpen,       // the .NDX cannot be opened or the TWI file not created
  NotCompatible,  // the .NDX is damaged or of no usable layout
  Stopped,        // progress.stopRequested() answered true
};

// Converts the .NDX file `ndxName` into the TWI file `twiName`, setting
// KeyLenField. Before each page it walks it asks progress.stopRequested(),
// then reports progress.advance(pages walked, pages the header counts).
// The TWI file takes the place of a file of its name only once complete:
// unless Converted, IndexFile is closed, no new TWI file is left and one
// already there is as it was.
NdxConversion CONVERTNDX(IndexState& ix, const std::string& ndxName, const std::string& twiName,
                         Progress& progress);

}  // namespace twinx
