#pragma once
// An index cursor's progress on the screen: the record counter of the
// title line follows the top record, and Esc stops the walk.
#include <cstdint>

#include "platform/progress.hpp"

namespace twinx {

struct Ui;
struct TableState;

class RecordCounter final : public Progress {
 public:
  RecordCounter(Ui& ui, const TableState& table) : ui_(ui), table_(table) {}
  // Shows `record` in the counter (blinking past the table's last record).
  void advance(int64_t record, int64_t total) override;
  // True when Esc is waiting; any other key waiting is taken and ignored.
  bool stopRequested() override;

 private:
  Ui& ui_;
  const TableState& table_;
};

}  // namespace twinx
