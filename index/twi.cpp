#include "index/twi.hpp"

#include <algorithm>

namespace twinx::twi {

std::string headerImage(const std::string& fieldName, int keyLenField) {
  std::string h(static_cast<size_t>(kHeaderSize), ' ');
  auto* p = reinterpret_cast<uint8_t*>(h.data());
  std::memcpy(p, kSignature.data(), kSignature.size());
  putInt16(p + kKeyLenFieldOffset, keyLenField);
  putInt32(p + kFileLengthOffset, kHeaderSize);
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
  if (!hasSignature(bytes, size) || size < kKeyLenFieldOffset + 2) return h;
  h.keyLenField = getInt16(bytes + kKeyLenFieldOffset);
  h.valid = h.keyLenField >= 9;
  return h;
}

namespace {

// Sort item: the first eight bytes of an entry as a big-endian number (zero
// padded), which orders like the bytes themselves, and the entry's index.
struct Item {
  uint64_t prefix;
  uint32_t index;
};

}  // namespace

void sortEntries(uint8_t* entries, int64_t n, int entrySize) {
  if (n < 2) return;
  const size_t e = static_cast<size_t>(entrySize);
  std::vector<Item> items(static_cast<size_t>(n));
  for (int64_t k = 0; k < n; ++k) {
    items[static_cast<size_t>(k)] = {entryPrefix(entries + k * e, e), static_cast<uint32_t>(k)};
  }
  const size_t rest = e > 8 ? e - 8 : 0;
  std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    return rest != 0 && std::memcmp(entries + a.index * e + 8, entries + b.index * e + 8, rest) < 0;
  });
  std::vector<uint8_t> sorted(static_cast<size_t>(n) * e);
  for (size_t k = 0; k < items.size(); ++k) {
    std::memcpy(sorted.data() + k * e, entries + items[k].index * e, e);
  }
  std::memcpy(entries, sorted.data(), sorted.size());
}

}  // namespace twinx::twi
