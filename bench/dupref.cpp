// Reference programs for the benchmarks: the shortest routes to what twinx
// does, so that its figures can be read against them.
//
//   twinx_dupref dedupe TABLE [nolock] [field=N] [soundex]
//                                       automatic duplicate removal on field
//                                       N (1, NAME, unless given), its keys
//                                       made as File, Index makes them
//                                       (plain or Soundex): read the records,
//                                       sort (key, record bytes, record)
//                                       entries, write "*" into every later
//                                       equal record of a run (pwrite under
//                                       an fcntl record lock unless
//                                       "nolock"); prints the deleted record
//                                       numbers
//   twinx_dupref read FILE              one sequential read of the file
//   twinx_dupref sorttwi FILE           std::sort of the entries of a TWI file
//                                       in memory; prints the sort's own time
//   twinx_dupref csv TABLE OUT          the records as CSV (fields trimmed)
//   twinx_dupref lines TABLE OUT        the fixed-width records, one a line
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "index/keys.hpp"

namespace {

[[noreturn]] void fail(const std::string& what) {
  std::perror(what.c_str());
  std::exit(1);
}

std::vector<char> readWhole(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) fail("fstat");
  std::vector<char> bytes(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
    if (n <= 0) fail("read");
    got += static_cast<size_t>(n);
  }
  return bytes;
}

struct Table {
  int fd = -1;
  std::vector<char> bytes;
  size_t header = 0, length = 0, count = 0;
  std::vector<std::pair<size_t, size_t>> fields;  // offset in record, length
  const char* record(size_t r) const { return bytes.data() + header + (r - 1) * length; }
};

Table openTable(const char* path, int flags) {
  Table t;
  t.fd = open(path, flags | O_CLOEXEC);
  if (t.fd < 0) fail(path);
  t.bytes = readWhole(t.fd);
  const auto* b = reinterpret_cast<const uint8_t*>(t.bytes.data());
  t.header = b[8] | (b[9] << 8);
  t.length = b[10] | (b[11] << 8);
  t.count = (t.bytes.size() - t.header) / t.length;
  size_t at = 1;
  for (size_t d = 32; d + 32 <= t.header && b[d] != 0x0d; d += 32) {
    t.fields.push_back({at, b[d + 16]});
    at += b[d + 16];
  }
  return t;
}

// The automatic search's job done the short way: entries of (key, record)
// sorted on the key, then on the record's bytes, then on the record number
// as the index orders it (low byte first), so that equal records stand
// together inside each run of equal keys and the first of them in index
// order is the one kept; every later one is marked under a lock. O(n log n)
// however long the runs are.
int dedupe(const char* path, bool locks, int field, bool soundex) {
  Table t = openTable(path, O_RDWR);
  if (field < 1 || static_cast<size_t>(field) > t.fields.size()) {
    std::fputs("dedupe: no such field\n", stderr);
    std::exit(2);
  }
  const int keyPos = static_cast<int>(t.fields[static_cast<size_t>(field - 1)].first) + 1;
  const int keyLen = static_cast<int>(t.fields[static_cast<size_t>(field - 1)].second);
  const size_t n = t.count;
  std::vector<char> keys(n * static_cast<size_t>(keyLen));
  for (size_t r = 1; r <= n; ++r)
    twinx::makeKeyInto(t.record(r), static_cast<int>(t.length), keyPos, keyLen, soundex, false,
                       keys.data() + (r - 1) * static_cast<size_t>(keyLen));
  std::vector<uint32_t> order(n);
  for (size_t r = 0; r < n; ++r) order[r] = static_cast<uint32_t>(r + 1);
  auto keyOf = [&](uint32_t r) { return keys.data() + (r - 1) * static_cast<size_t>(keyLen); };
  auto littleEndianLess = [](uint32_t a, uint32_t b) {
    for (int k = 0; k < 4; ++k) {
      const uint8_t x = static_cast<uint8_t>(a >> (8 * k)), y = static_cast<uint8_t>(b >> (8 * k));
      if (x != y) return x < y;
    }
    return false;
  };
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    int c = std::memcmp(keyOf(a), keyOf(b), static_cast<size_t>(keyLen));
    if (c == 0) c = std::memcmp(t.record(a), t.record(b), t.length);
    return c != 0 ? c < 0 : littleEndianLess(a, b);
  });
  std::vector<uint32_t> deleted;
  for (size_t i = 1; i < n; ++i) {
    const uint32_t kept = order[i - 1], r = order[i];
    if (std::memcmp(keyOf(kept), keyOf(r), static_cast<size_t>(keyLen)) != 0) continue;
    if (std::memcmp(t.record(kept), t.record(r), t.length) != 0 || t.record(r)[0] == '*') continue;
    const off_t at = static_cast<off_t>(t.header + (r - 1) * t.length);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = at + 1;
    lock.l_len = static_cast<off_t>(t.length);
    if (locks && fcntl(t.fd, F_OFD_SETLK, &lock) != 0) continue;
    if (pwrite(t.fd, "*", 1, at) != 1) fail("pwrite");
    if (locks) {
      lock.l_type = F_UNLCK;
      fcntl(t.fd, F_OFD_SETLK, &lock);
    }
    deleted.push_back(r);
  }
  std::sort(deleted.begin(), deleted.end());
  std::string out;
  for (uint32_t r : deleted) out += std::to_string(r) + "\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

int sequentialRead(const char* path) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail(path);
  std::vector<char> buffer(1 << 20);
  uint64_t total = 0, sum = 0;
  for (;;) {
    ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n < 0) fail("read");
    if (n == 0) break;
    total += static_cast<uint64_t>(n);
    sum += static_cast<uint8_t>(buffer[static_cast<size_t>(n) - 1]);
  }
  std::printf("%llu bytes (%llu)\n", static_cast<unsigned long long>(total), static_cast<unsigned long long>(sum));
  return 0;
}

template <size_t E>
void sortFixed(char* entries, size_t n) {
  auto* first = reinterpret_cast<std::array<uint8_t, E>*>(entries);
  std::sort(first, first + n, [](const auto& a, const auto& b) { return std::memcmp(a.data(), b.data(), E) < 0; });
}

int sortTwi(const char* path) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail(path);
  std::vector<char> bytes = readWhole(fd);
  if (bytes.size() < 255) fail("not a TWI file");
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t e = static_cast<size_t>(b[13] | (b[14] << 8)) - 4;
  const size_t n = (bytes.size() - 255) / e;
  auto start = std::chrono::steady_clock::now();
  if (e == 34) {
    sortFixed<34>(bytes.data() + 255, n);
  } else if (e == 36) {
    sortFixed<36>(bytes.data() + 255, n);
  } else {
    std::fprintf(stderr, "entry size %zu not supported\n", e);
    return 1;
  }
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  bool ok = true;
  for (size_t k = 1; k < n && ok; ++k) ok = std::memcmp(bytes.data() + 255 + (k - 1) * e, bytes.data() + 255 + k * e, e) <= 0;
  std::printf("sort %.6f s %s\n", s, ok ? "sorted" : "NOT SORTED");
  return 0;
}

int exportCsv(const char* path, const char* outPath) {
  Table t = openTable(path, O_RDONLY);
  FILE* out = std::fopen(outPath, "wb");
  if (!out) fail(outPath);
  std::string buffer;
  buffer.reserve(1 << 22);
  for (size_t r = 1; r <= t.count; ++r) {
    const char* rec = t.record(r);
    for (size_t f = 0; f < t.fields.size(); ++f) {
      if (f) buffer += ',';
      const char* p = rec + t.fields[f].first;
      size_t a = 0, b = t.fields[f].second;
      while (a < b && p[a] == ' ') ++a;
      while (b > a && p[b - 1] == ' ') --b;
      bool quote = std::memchr(p + a, ',', b - a) || std::memchr(p + a, '"', b - a);
      if (!quote) {
        buffer.append(p + a, b - a);
        continue;
      }
      buffer += '"';
      for (size_t k = a; k < b; ++k) {
        if (p[k] == '"') buffer += '"';
        buffer += p[k];
      }
      buffer += '"';
    }
    buffer += '\n';
    if (buffer.size() > (1 << 22) - 4096) {
      std::fwrite(buffer.data(), 1, buffer.size(), out);
      buffer.clear();
    }
  }
  std::fwrite(buffer.data(), 1, buffer.size(), out);
  if (std::fclose(out) != 0) fail(outPath);
  return 0;
}

int exportLines(const char* path, const char* outPath) {
  Table t = openTable(path, O_RDONLY);
  FILE* out = std::fopen(outPath, "wb");
  if (!out) fail(outPath);
  std::setvbuf(out, nullptr, _IOFBF, 1 << 22);
  for (size_t r = 1; r <= t.count; ++r) {
    std::fwrite(t.record(r), 1, t.length, out);
    std::fputc('\n', out);
  }
  if (std::fclose(out) != 0) fail(outPath);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "dedupe" && argc >= 3) {
    bool locks = true, soundex = false;
    int field = 1;
    for (int k = 3; k < argc; ++k) {
      const std::string a = argv[k];
      if (a == "nolock") locks = false;
      if (a == "soundex") soundex = true;
      if (a.starts_with("field=")) field = std::atoi(a.c_str() + 6);
    }
    return dedupe(argv[2], locks, field, soundex);
  }
  if (mode == "read" && argc == 3) return sequentialRead(argv[2]);
  if (mode == "sorttwi" && argc == 3) return sortTwi(argv[2]);
  if (mode == "csv" && argc == 4) return exportCsv(argv[2], argv[3]);
  if (mode == "lines" && argc == 4) return exportLines(argv[2], argv[3]);
  std::fputs("usage: twinx_dupref dedupe TABLE [nolock] [field=N] [soundex] | read FILE | sorttwi FILE | csv TABLE OUT | lines TABLE OUT\n",
             stderr);
  return 2;
}
