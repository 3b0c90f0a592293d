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

struct SearchState {
  int PairAction = 0;
  int SearchRunning = 0;
  int AutoDeleted = 0;
  // The running pass could not write a deletion's report line: it stops.
  bool ReportFailed = false;
  int ZoomWhich = 1;
  int FormatActive = 0;
  // Analysed format layout: Items[0..ItemCount-1] are the rows 1..ItemCount,
  // each of four texts in elements 1..4 (element 0 unused).
  std::vector<std::array<std::string, 5>> Items;
  int ItemCount = 0;
  int FormatStatus = 0;
  // The exclude range of the running pass, computed at its first use.
  bool ExcludeKnown = false;
  ExcludeRange Exclude;
};

}  // namespace twinx
