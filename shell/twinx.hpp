#pragma once
// The whole state of one run of twinx: one plain struct per subsystem.
#include "index/state.hpp"
#include "params/state.hpp"
#include "search/state.hpp"
#include "table/state.hpp"
#include "tui/menu.hpp"
#include "tui/ui.hpp"

namespace twinx {

struct ShellState {
  int MainItem = 1;       // remembered item of the main menu
};

struct Twinx;

// The function keys of every menu: FKEYACTION on the program state.
class ShellFunctionKeys final : public FunctionKeys {
 public:
  explicit ShellFunctionKeys(Twinx& t) : t_(t) {}
  void act(int scan) override;

 private:
  Twinx& t_;
};

struct Twinx {
  // The Ui's function-key handler points back into this state, so a Twinx
  // is neither copied nor moved.
  explicit Twinx(platform::Console& keys, int lines = 25) : ui(keys, lines) {
    ui.functionKeys = &functionKeys;
  }
  Twinx(const Twinx&) = delete;
  Twinx& operator=(const Twinx&) = delete;

  Ui ui;
  TableState table;
  IndexState index;
  SearchState search;
  ParamState params;
  ShellState shell;
  ShellFunctionKeys functionKeys{*this};
};

}  // namespace twinx
