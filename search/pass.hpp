#pragma once
// What a search pass tells whoever runs it, and what it asks them. The
// screen draws the record counter and the "Automatic Delete" box, reads Esc
// and runs the action menu on a matching pair; batch mode writes a line per
// pair, shows its progress on standard error and stops on a signal. The
// pass itself (pairs, duplicate test, marks, report, locks) is the same. A
// view is built with references to what it draws and reports.
#include <cstdint>
#include <string>

#include "platform/progress.hpp"

namespace twinx {

// The answers to a matching pair that SearchState::PairAction keeps, as the
// action menu numbers its items.
namespace pair_action {
constexpr int None = 0, DeleteTop = 1, DeleteBottom = 2, Zoom = 3, Memo = 4, Recall = 5, Continue = 6,
              Stop = 7;
}  // namespace pair_action

// What the user did with a matching pair: `action` is kept as PairAction;
// `endSearch` when Stop was chosen (the pass ends). Esc gives Stop as the
// action without ending a record-order pass.
struct PairAnswer {
  int action = pair_action::Continue;
  bool endSearch = false;
};

class PassView {
 public:
  virtual ~PassView() = default;
  // The pass starts (after the report header); `automatic` for the
  // automatic search types.
  virtual void begin(bool automatic) = 0;
  // `done` of `total` records (record order) or index entries behind the
  // pass; called once per top record or index pair.
  virtual void progress(int64_t done, int64_t total) = 0;
  // True when the pass is to end before its next pair (Esc, a signal). It
  // ends through its closing steps; the pair in hand is not resolved.
  virtual bool stopRequested() = 0;
  // The record counter and the look at the keyboard that goes with it:
  // the index cursor reports each top record it takes up to it and asks it
  // whether to stop; an automatic pass does the same for the tops of a run
  // that it walks without the cursor, and asks it while it reads a long
  // run.
  virtual Progress& counter() = 0;
  // One candidate pair was put to the duplicate test.
  virtual void tested() {}
  // An interactive search found the pair CurRec/BottomRec matching: the
  // screen shows it and runs the action menu; a preview lists it and
  // answers Continue.
  virtual PairAnswer review() = 0;
  // An automatic search marked BottomRec deleted, the count-th deletion of
  // the pass (its report line is written).
  virtual void deleted(int count) = 0;
  // True when the view writes something for every deletion as it is
  // made (a line of a run's output): the pass then writes each deletion
  // at once, never gathering them (see gatherDeletions).
  virtual bool showsEachDeletion() const { return false; }
  // A deletion was refused because its journal entry could not be written
  // (`failure` says why); the pass stops. `notDeleted` records were left
  // as they were: more than one when deletions gathered were given up.
  virtual void journalRefused(const std::string& failure, int64_t notDeleted) = 0;
  // The pass stopped because a deletion's report line could not be
  // written (no mark was made for it); the `deleted` deletions made until
  // then were made, each with its line.
  virtual void reportFailed(int deleted) = 0;
  // The closing steps that show something: the end of a record-order pass
  // (`stopped` when the user stopped it on a pair, `failedAfter` the
  // deletions made when a report line could not be written, else -1), the
  // end of the index (`atEnd`) or Esc reached inside an interactive index
  // pass, the end of an automatic index pass (the counter box is closed),
  // the pair shown again after an index pass, and an index entry that
  // points beyond the table (the pass ends there).
  virtual void plainEnd(bool automatic, bool stopped, int failedAfter) = 0;
  virtual void indexStopped(bool atEnd) = 0;
  virtual void automaticEnd() = 0;
  virtual void indexEnd() = 0;
  virtual void beyondTable() = 0;
};

}  // namespace twinx
