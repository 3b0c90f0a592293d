#pragma once
// The search pass on the screen: the record counter, the "Automatic
// Delete" box, Esc, the action menu on a matching pair and the messages
// that close a pass.
#include <string>

#include "index/screens/counter.hpp"
#include "index/state.hpp"
#include "search/pass.hpp"
#include "search/state.hpp"
#include "table/state.hpp"
#include "tui/ui.hpp"

namespace twinx {

// The "Automatic Delete" box (screen 1 saved under it) with its deletion
// counter showing `deleted`.
void AUTOBOX(Ui& ui, int deleted);
// The dialog of a deletion refused because its journal entry could not be
// written (`failure` says why): the search stops there.
void showJournalStop(Ui& ui, const std::string& failure, int64_t notDeleted);

// The view of the full-screen program over the states a pass draws: the
// table and search it shows, the index only read for whether it is in use.
class ScreenPassView final : public PassView {
 public:
  ScreenPassView(Ui& ui, TableState& table, SearchState& search, const IndexState& index)
      : t_{ui, table, search, index}, counter_(ui, table) {}
  void begin(bool automatic) override;
  void progress(int64_t done, int64_t total) override;
  bool stopRequested() override;
  Progress& counter() override { return counter_; }
  PairAnswer review() override;
  void deleted(int count) override;
  void journalRefused(const std::string& failure, int64_t notDeleted) override;
  void reportFailed(int deleted) override;
  void plainEnd(bool automatic, bool stopped, int failedAfter) override;
  void indexStopped(bool atEnd) override;
  void automaticEnd() override;
  void indexEnd() override;
  void beyondTable() override;

 private:
  // The states the view works on.
  struct States {
    Ui& ui;
    TableState& table;
    SearchState& search;
    const IndexState& index;
  };
  void pressAnyKey(int row);
  States t_;
  RecordCounter counter_;
  bool boxed_ = false;  // an automatic pass: save slot 1 holds the screen under its box
};

}  // namespace twinx
