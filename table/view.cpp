#include "table/view.hpp"

#include <algorithm>

#include "table/dbf.hpp"

namespace twinx {

RecordView::RecordView(TableState& table, ViewPages pages)
    : table_(table), view_(pages == ViewPages::GivenBack ? platform::ReadView::kResidentLimit : 0) {
  if (!table.TableFile.isOpen()) return;
  limit_ = table.TableFile.size();
  view_.map(table.TableFile.fd(), limit_);
}

void RecordView::refresh() {
  if (table_.TableFile.isOpen()) limit_ = table_.TableFile.size();
}

bool RecordView::readPart(int64_t n, int at, char* buffer, int size) {
  bool mapped = false;
  const bool whole = readBytes(n, at, buffer, size, mapped);
  if (mapped) view_.countRead(SEEKRECORD(table_, n) - 1 + at, size);
  return whole;
}

bool RecordView::readConcurrently(int64_t n, char* buffer) const {
  const int length = table_.RecordLength();
  bool mapped = false;
  if (n >= 1) return readBytes(n, 0, buffer, length, mapped);
  std::fill(buffer, buffer + length, ' ');
  return false;
}

void RecordView::countRead(int64_t first, int64_t last) {
  if (first < 1 || last < first) return;
  const int64_t from = SEEKRECORD(table_, first) - 1;
  view_.countRead(from, SEEKRECORD(table_, last) - 1 + table_.RecordLength() - from);
}

// `mapped` tells whether the bytes came from the mapping.
bool RecordView::readBytes(int64_t n, int at, char* buffer, int size, bool& mapped) const {
  if (n < 1 || at < 0 || size < 0 || at + size > table_.RecordLength()) return false;
  const int64_t offset = SEEKRECORD(table_, n) - 1 + at;
  // A read-only table's marks held in memory show over the file's.
  auto held = [&] {
    if (at != 0 || size < 1 || table_.HeldMarks.empty()) return true;
    auto mark = table_.HeldMarks.find(n);
    if (mark != table_.HeldMarks.end()) buffer[0] = mark->second;
    return true;
  };
  if (offset <= limit_ - size && view_.copyConcurrently(offset, buffer, size)) {
    mapped = true;
    return held();
  }
  int64_t got = table_.TableFile.isOpen() ? table_.TableFile.readAt(offset, buffer, size) : 0;
  if (got < 0) got = 0;
  if (got == size) return held();
  std::fill(buffer + got, buffer + size, ' ');
  return false;
}

bool RecordView::read(int64_t n, char* buffer) {
  const int length = table_.RecordLength();
  if (n >= 1) return readPart(n, 0, buffer, length);
  std::fill(buffer, buffer + length, ' ');
  return false;
}

bool RecordView::read(int64_t n, std::string& buffer) {
  buffer.resize(static_cast<size_t>(table_.RecordLength()));
  return read(n, buffer.data());
}

}  // namespace twinx
