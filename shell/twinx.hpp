#pragma once
// The whole state of one run of twinx: one plain struct per subsystem.
#include "index/state.hpp"
#include "params/state.hpp"
#include "search/state.hpp"
#include "table/state.hpp"
#include "tui/ui.hpp"

namespace twinx {

struct ShellState {
  int MainItem = 1;       // remembered item of the main menu
  int64_t SwapRecord = 0;  // record remembered for F2
};

struct Twinx {
  explicit Twinx(platform::Console& keys, int lines = 25) : ui(keys, lines) {}
  Ui ui;
  TableState table;
  IndexState index;
  SearchState search;
  ParamState params;
  ShellState shell;
};

}  // namespace twinx
