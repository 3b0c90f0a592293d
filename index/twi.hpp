#pragma once
// The TWI index file, shared by twinx and keymill.
//
// A 255-byte header, then one entry per record: the key, then the record
// number as a 32-bit little-endian integer. Entry k (1-based) starts at byte
// 255 + (k - 1) * E, E = key length + 4. The header holds the signature, the
// key length field (key length + 8), the file length, the index field's name
// and the status word. A usable file is sorted ascending on the whole entry
// compared as unsigned bytes (key, then the record number's bytes low byte
// first).
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace twinx::twi {

inline constexpr std::string_view kSignature = "Twinx 1.1 TWI";  // IndexSignature
constexpr int64_t kHeaderSize = 255;
constexpr int kKeyLenFieldOffset = 13;
constexpr int kFileLengthOffset = 15;
constexpr int kNameOffset = 19;
constexpr int kStatusOffset = 84;

// Values of the status word (IndexStatus).
enum Status : int {
  kStarted = 1,    // left by a sort that stopped before it finished
  kWritten = 2,    // all entries written; sorted by twinx itself, or needed no sort
  kAbandoned = 3,  // the user abandoned the build or the sort
  kUnderWay = 4,   // likewise: the entries may be half rewritten
  kSorted = 5,     // sorted by keymill
};

inline int16_t getInt16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }
inline int32_t getInt32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) |
                              (static_cast<uint32_t>(p[3]) << 24));
}
inline void putInt16(uint8_t* p, int v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void putInt32(uint8_t* p, int64_t v) {
  for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(v >> (8 * k));
}

// The 255 header bytes of a new file, as left by writing, in this order:
// 255 blanks, the signature, the key length field, the length 255, the
// field's first 10 descriptor bytes and 54 blanks, the 16-bit value 10 at 83
// and the 16-bit value 1 at 85. The builder writes the status word at 84
// afterwards.
std::string headerImage(const std::string& fieldName, int keyLenField);

// The header's bytes reduced to what they say.
struct Header {
  bool valid = false;  // signature present and a usable key length field
  int keyLenField = 0;
  int entrySize() const { return keyLenField - 4; }
  int keyLength() const { return keyLenField - 8; }
};
// `bytes` holds at least the first 15 bytes of the file (fewer: invalid).
// A key length field below 9 (no key byte) is not usable.
Header readHeader(const uint8_t* bytes, size_t size);
bool hasSignature(const uint8_t* bytes, size_t size);

inline int64_t entryOffset(int64_t k, int entrySize) { return kHeaderSize + (k - 1) * entrySize; }
// Whole entries in a file of `fileLength` bytes; a trailing partial entry
// does not count.
inline int64_t entryCount(int64_t fileLength, int entrySize) {
  return (entrySize <= 0 || fileLength <= kHeaderSize) ? 0 : (fileLength - kHeaderSize) / entrySize;
}

inline int compareEntries(const uint8_t* a, const uint8_t* b, int entrySize) {
  return std::memcmp(a, b, static_cast<size_t>(entrySize));
}

// The first eight bytes of an entry of `entrySize` bytes as one number in
// the entries' order (big-endian); an entry shorter than eight bytes is
// zero padded.
inline uint64_t entryPrefix(const uint8_t* a, size_t entrySize) {
  uint64_t v = 0;
  if (entrySize >= sizeof v) {
    std::memcpy(&v, a, sizeof v);
    return __builtin_bswap64(v);
  }
  for (size_t k = 0; k < sizeof v; ++k) v = (v << 8) | (k < entrySize ? a[k] : 0);
  return v;
}

// The entries a and b of `entrySize` bytes compared from their ninth byte
// on (the first eight having been found equal), eight bytes at a time:
// negative, zero or positive as a is before, equal to or after b.
inline int compareAfterPrefix(const uint8_t* a, const uint8_t* b, size_t entrySize) {
  size_t k = 8;
  for (; k + 8 <= entrySize; k += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + k, 8);
    std::memcpy(&y, b + k, 8);
    if (x != y) return __builtin_bswap64(x) < __builtin_bswap64(y) ? -1 : 1;
  }
  for (; k < entrySize; ++k)
    if (a[k] != b[k]) return a[k] < b[k] ? -1 : 1;
  return 0;
}

// Sorts runs of entries ascending through a list of (first eight bytes,
// position) items, which nearly always decide a comparison without
// touching the entries; its lists are kept for the next run.
class EntrySorter {
 public:
  explicit EntrySorter(int entrySize) : e_(static_cast<size_t>(entrySize)) {}
  // The `n` entries at `from` into `to`, which is `from` (in place) or
  // does not overlap it.
  void sort(const uint8_t* from, uint8_t* to, int64_t n);

 private:
  struct Item {
    uint64_t prefix;
    uint32_t index;
  };
  size_t e_;
  std::vector<Item> items_;
  std::vector<uint8_t> buffer_;
};

// Sort `n` contiguous entries of `entrySize` bytes in place, ascending.
void sortEntries(uint8_t* entries, int64_t n, int entrySize);

}  // namespace twinx::twi
