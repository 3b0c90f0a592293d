/*
 * Builds and checks TWI headers in memory and sorts runs of entries. The sort orders small items
 * of prefix and position first, then gathers the whole entries in that order.
 */
#include "index/twi.hpp"

#include <algorithm>

namespace twinx::twi {

std::string headerImage(const std::string& fieldName, int keyLenField) {
  std::string h(static_cast<size_t>(kHeaderSize), ' ');
  auto* p = reinterpret_cast<uint8_t*>(h.data());
  std::memcpy(p, kSignature.data(), kSignature.size());
  putInt16(p + kKeyLenFieldOffset, keyLenField);
  putInt32(p + kFileLengthOffset, kHeaderSize);
  // Ten name bytes, NUL padded, and 54 blanks fill bytes 19 to 82, just short of the value at 83.
  std::string name = fieldName.substr(0, 10);
  name.resize(10, '\0');
  name.append(54, ' ');
  std::memcpy(p + kNameOffset, name.data(), name.size());
  putInt16(p + 83, 10);
  putInt16(p + 85, 1);
  return h;
}

bool hasSignature(const uint8_t* bytes, size_t size) {
  return size >= kSignature.size() && std::memcmp(bytes, kSignature.data(), kSignature.size()) == 0;
}

Header readHeader(const uint8_t* bytes, size_t size) {
  Header h;
  // The key length field ends at byte 14, hence at least 15 bytes.
  if (!hasSignature(bytes, size) || size < kKeyLenFieldOffset + 2) return h;
  h.keyLenField = getInt16(bytes + kKeyLenFieldOffset);
  h.valid = h.keyLenField >= 9;
  return h;
}

void EntrySorter::sort(const uint8_t* from, uint8_t* to, int64_t n) {
  if (n < 2) {
    if (n == 1 && from != to) std::memcpy(to, from, e_);
    return;
  }
  const size_t m = static_cast<size_t>(n), e = e_;
  items_.resize(m);
  // Positions are 32-bit, so a run must not exceed 2^32 entries.
  for (size_t k = 0; k < m; ++k) items_[k] = {entryPrefix(from + k * e, e), static_cast<uint32_t>(k)};
  std::sort(items_.begin(), items_.end(), [from, e](const Item& a, const Item& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    return compareAfterPrefix(from + a.index * e, from + b.index * e, e) < 0;
  });
  uint8_t* out = to;
  // Gathering in place would overwrite entries still to be read: with order 1, 0, filling slot 0
  // destroys the entry slot 1 needs.
  if (from == to) {
    buffer_.resize(m * e);
    out = buffer_.data();
  }
  for (size_t k = 0; k < m; ++k) std::memcpy(out + k * e, from + items_[k].index * e, e);
  if (out != to) std::memcpy(to, out, m * e);
}

void sortEntries(uint8_t* entries, int64_t n, int entrySize) {
  EntrySorter(entrySize).sort(entries, entries, n);
}

}  // namespace twinx::twi
