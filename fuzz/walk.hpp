#pragma once
// A bounded walk of the index in use with every cursor command.
#include "index/cursor.hpp"
#include "index/screens/counter.hpp"
#include "shell/twinx.hpp"

namespace twinx::fuzz {

inline void walkCursor(Twinx& t) {
  RecordCounter counter(t.ui, t.table);
  Cursor cursor(t.index, counter);
  const bool fox = t.index.foxBase();
  // Each loop goes on while the last command did not end at the index's end.
  bool more = cursor.firstEntry().status != CursorStatus::End;
  for (int i = 0; i < 300 && more; ++i) more = cursor.nextPair().status != CursorStatus::End;
  more = cursor.firstEntry().status != CursorStatus::End;
  for (int i = 0; i < 100 && more; ++i) more = cursor.nextEntry().status != CursorStatus::End;
  for (int i = 0; i < 100 && more; ++i) more = cursor.prevEntry().status != CursorStatus::End;
  if (fox) {
    IDXCURSOR idx(t.index, counter);
    idx.reset();
    idx.newTop();
    idx.nextPair();
    idx.nextEntry();
    idx.nextPair();
  } else {
    INDEXCURSOR twi(t.index, counter);
    twi.skip(3);
    twi.skip(0);
    twi.nextPair();
    twi.init();
    twi.nextPair();
  }
}

}  // namespace twinx::fuzz
