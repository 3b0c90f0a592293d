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

RecordView::Mark RecordView::writeMarkOver(int64_t n, char mark, const char* judged) {
  if (n < 1 || !table_.TableFile.isOpen()) return Mark::Gone;
  const int length = table_.RecordLength();
  const int64_t offset = SEEKRECORD(table_, n) - 1;
  std::string now(static_cast<size_t>(length), ' ');
  // The bytes as the file holds them, without the marks this program holds.
  const bool whole = (offset <= limit_ - length && view_.copyConcurrently(offset, now.data(), length)) ||
                     table_.TableFile.readAt(offset, now.data(), length) == length;
  if (!whole) return Mark::Gone;
  if (now[0] != ' ' || now.compare(1, std::string::npos, judged + 1, static_cast<size_t>(length - 1)) != 0)
    return Mark::Changed;
  return table_.TableFile.writeAt(offset, &mark, 1) == 1 ? Mark::Made : Mark::Failed;
}

RecordView::~RecordView() {
  if (table_.Pending.View == this) table_.Pending.View = nullptr;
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
  // The marks this program holds and the file does not show yet show over
  // the file's.
  auto held = [&] {
    if (at == 0 && size >= 1) overlayUnwrittenMarks(table_, n, buffer, 1);
    return true;
  };
  if (offset <= limit_ - size && view_.copyConcurrently(offset, buffer, size)) {
    // A file cut short since it was measured still shows its last page,
    // as zero bytes past its new end: a zero delete mark, which no writer
    // writes, has the file measured again before the bytes are believed.
    const bool maybeGone = at == 0 && size >= 1 && buffer[0] == '\0' && table_.TableFile.isOpen() &&
                           offset > table_.TableFile.size() - size;
    if (!maybeGone) {
      mapped = true;
      return held();
    }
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
