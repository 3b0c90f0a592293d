#pragma once
// What a long operation of an engine (an index build or conversion, a scan
// of the table, a cursor walking a long run) tells whoever runs it, and
// what it asks them. The screens draw the progress and read Esc (asking
// first when the operation wants the stop confirmed); batch mode writes to
// standard error and stops on a signal; tests count the calls. The engine
// itself knows nothing of the screen.
#include <cstdint>

namespace twinx {

class Progress {
 public:
  virtual ~Progress() = default;
  // `done` of `total` units are behind the operation.
  virtual void advance(int64_t /*done*/, int64_t /*total*/) {}
  // True when the operation is to stop before its next step (Esc, a
  // signal). Polled often; an implementation reads the keyboard without
  // waiting.
  virtual bool stopRequested() { return false; }
};

// The progress of an operation that nobody watches: it never stops.
inline Progress& unwatched() {
  static Progress none;
  return none;
}

}  // namespace twinx
