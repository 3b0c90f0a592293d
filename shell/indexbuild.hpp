#pragma once
// File, Index: the questions of building a TWI index of the open table on
// one field, the progress box, the hand-over to keymill for a large file
// and the index opened as the index in use. It works on the whole session
// (the table, the index in use, the parameters and the screen), so it is
// part of the shell; the entries are written and sorted by index/build.
#include "index/build.hpp"

namespace twinx {

struct Twinx;

// The whole command on the open table.
void BUILDINDEX(Twinx& t);

// BUILDINDEX after its questions, for b.name, b.field, b.soundex and
// b.alnum: the space check, the entries, the sort (keymill for a large
// file) and the index opened as the index in use. The index is built
// under a name of its own beside b.name and takes the place of a file of
// that name only once complete. False when nothing usable was built (its
// message shown) or the build was abandoned; a file of that name is then
// as it was.
bool buildIndexFile(Twinx& t, IndexBuild& b);

}  // namespace twinx
