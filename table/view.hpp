#pragma once
// The records of the open table as a pass reads them: through a read-only
// mapping of the file, so that reading a record costs no system call, and
// through positioned reads where the file cannot be mapped, was extended
// after the mapping was made, or has been shortened since.
#include <cstdint>
#include <string>

#include "platform/mapping.hpp"
#include "table/state.hpp"

namespace twinx {

// How a pass reads the table: once from front to back, giving the pages it
// has read back as it goes, or coming back to the same pages (the runs of
// an index), which are then kept.
enum class ViewPages { GivenBack, Kept };

class RecordView {
 public:
  // Maps the table as it stands now.
  explicit RecordView(TableState& table, ViewPages pages = ViewPages::Kept);
  ~RecordView();
  RecordView(const RecordView&) = delete;
  RecordView& operator=(const RecordView&) = delete;
  // Record n into `buffer`, record-length bytes, as readRecord reads it:
  // false when the table does not hold it whole (the bytes not read are
  // blanks).
  bool read(int64_t n, std::string& buffer);
  bool read(int64_t n, char* buffer);
  // `size` bytes of record n from its byte `at` (0: the delete mark).
  bool readPart(int64_t n, int at, char* buffer, int size);
  // Record n as read does it, safe to call from several threads at once
  // while nothing else uses the view: the pages it reads are not counted
  // until countRead is told of them.
  bool readConcurrently(int64_t n, char* buffer) const;
  // Records `first` to `last` were read by readConcurrently.
  void countRead(int64_t first, int64_t last);
  // Writes `mark` as record n's first byte, a record judged earlier under
  // locks held since, with a positioned write (a store through a mapping
  // would make the system write back the whole large cache page around
  // it): only while the file still holds record n whole and live, with the
  // bytes `judged` (record-length) after its mark, read through the view.
  // Gone when the file no longer holds it whole (another program cut the
  // table short), Changed when it holds anything else; nothing is written
  // then. Failed when the write failed.
  enum class Mark { Made, Gone, Changed, Failed };
  Mark writeMarkOver(int64_t n, char mark, const char* judged);
  // Takes the length of the file again: a record the file no longer holds
  // whole is then read by a positioned read (which comes up short), not
  // from the mapping, whose last page would show it as zero bytes. A pass
  // does this at each run it reads.
  void refresh();
  TableState& table() { return table_; }

 private:
  bool readBytes(int64_t n, int at, char* buffer, int size, bool& mapped) const;
  TableState& table_;
  platform::ReadView view_;
  int64_t limit_ = 0;  // bytes of the file as last measured
};

}  // namespace twinx
