/*
 * Passes an index walk's progress on to the title line's counter and Esc check.
 */
#include "index/screens/counter.hpp"

#include "table/screens/records.hpp"
#include "tui/keyboard.hpp"

namespace twinx {

void RecordCounter::advance(int64_t record, int64_t /*total*/) {
  showRecordCounter(ui_, table_, record);
}

bool RecordCounter::stopRequested() { return escWaiting(ui_); }

}  // namespace twinx
