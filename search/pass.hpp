#pragma once
// What a search pass tells whoever runs it, and what it asks them. The
// screen draws the record counter and the "Automatic Delete" box, reads Esc
// and runs the action menu on a matching pair; batch mode writes a line per
// pair, shows its progress on standard error and stops on a signal. The
// pass itself (pairs, duplicate test, marks, report, locks) is the same.
#include <cstdint>

namespace twinx {

struct Twinx;

class PassView {
 public:
  virtual ~PassView() = default;
  // The pass starts (after the report header); `automatic` for the
  // automatic search types.
  virtual void begin(Twinx& t, bool automatic) = 0;
  // `done` of `total` records (record order) or index entries behind the
  // pass; called once per top record or index pair.
  virtual void progress(Twinx& t, int64_t done, int64_t total) = 0;
  // True when the pass is to end before its next pair (Esc, a signal). It
  // ends through its closing steps; the pair in hand is not resolved.
  virtual bool stopRequested(Twinx& t) = 0;
  // One candidate pair was put to the duplicate test.
  virtual void tested(Twinx&) {}
  // An interactive search found the pair CurRec/BottomRec matching: the
  // screen shows it and runs the action menu (PairAction is the answer);
  // a preview lists it and goes on.
  virtual void review(Twinx& t) = 0;
  // An automatic search marked BottomRec deleted, the count-th deletion of
  // the pass (its report line is written).
  virtual void deleted(Twinx& t, int count) = 0;
  // The pass stopped because a deletion's report line could not be
  // written (no mark was made for it); AutoDeleted deletions were made,
  // each with its line.
  virtual void reportFailed(Twinx& t) = 0;
  // The closing steps that show something: the end of a record-order pass,
  // the end of the index (`atEnd`) or Esc reached inside an interactive
  // index pass, the end of an automatic pass (the counter box is closed),
  // the pair shown again after an index pass, and an index entry that
  // points beyond the table (the pass ends there).
  virtual void plainEnd(Twinx& t, bool automatic) = 0;
  virtual void indexStopped(Twinx& t, bool atEnd) = 0;
  virtual void automaticEnd(Twinx& t, int row) = 0;
  virtual void indexEnd(Twinx& t) = 0;
  virtual void beyondTable(Twinx& t) = 0;
};

// The view of the full-screen program.
PassView& screenView();

}  // namespace twinx
