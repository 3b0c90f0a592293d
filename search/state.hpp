#pragma once
// Search passes, the pair review and the format-file layout.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace twinx {

constexpr char PageBreak = '\xfe';

// Bytes of a record in front of the exclude field (delete mark included) and
// behind it.
struct ExcludeRange {
  int before = 0;
  int after = 0;
};

// What a search keeps from pair to pair and leaves behind when it ends
// (the screens and batch mode read it after the pass).
struct SearchState {
  // The answer to the last matching pair (pair_action in search/pass.hpp):
  // the pass reads it on the next pairs and at its end (Delete 1 moves on
  // to the next top; Stop ends an index pass, and a record-order pass
  // ended on it closes without the end-of-search message).
  int PairAction = 0;
  // 1 while a record-order pass goes on; 0 once Stop was chosen or a
  // deletion could not be reported or journaled.
  int SearchRunning = 0;
  // The deletions of the running (or last) automatic pass.
  int AutoDeleted = 0;
  // The running pass could not write a deletion's report line: it stops.
  bool ReportFailed = false;
  // True while the action menu of a matching pair runs: a record deleted
  // then is deleted as one of the pair, only while the other stays.
  bool Reviewing = false;
  // The record a zoom shows: 1 top, 2 bottom, 3 the table structure.
  int ZoomWhich = 1;
  // 1 when the records are drawn by the format file's layout.
  int FormatActive = 0;
  // Analysed format layout: Items[0..ItemCount-1] are the rows 1..ItemCount,
  // each of four texts in elements 1..4 (element 0 unused).
  std::vector<std::array<std::string, 5>> Items;
  int ItemCount = 0;
  // The outcome of the last analysis (FormatAnalysed, ... in search/format.hpp).
  int FormatStatus = 0;
  // The exclude range of the running pass, computed at its first use.
  bool ExcludeKnown = false;
  ExcludeRange Exclude;
};

}  // namespace twinx
