/*
 * Checks the layout of a TWI file and the order of its entries. The header tests compare a built
 * header byte by byte and read it back; the entry tests cover the arithmetic that places
 * fixed-size entries after the 255 header bytes. The order tests build entries as byte strings and
 * compare sortEntries, and a quicksort driven through partitionEntries, with a plain unsigned byte
 * sort.
 */
#include "index/twi.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "tests/index/budget_sort.hpp"

namespace twinx::twi {
namespace {

TEST(TwiHeader, BytesAsWrittenBeforeAndAfterTheStatusWord) {
  // The explicit length keeps the zero bytes; without it the string would end after LAST.
  std::string name("LAST\0\0\0\0\0\0", 10);
  std::string h = headerImage(name, 28);
  ASSERT_EQ(h.size(), 255u);
  EXPECT_EQ(h.substr(0, 13), "Twinx 1.1 TWI");
  // The number passed in, 28, is stored low byte first at offset 13.
  EXPECT_EQ(h.substr(13, 2), std::string("\x1c\x00", 2));
  EXPECT_EQ(h.substr(15, 4), std::string("\xff\x00\x00\x00", 4));
  EXPECT_EQ(h.substr(19, 10), name);
  EXPECT_EQ(h.substr(29, 54), std::string(54, ' '));
  EXPECT_EQ(h.substr(83, 4), std::string("\x0a\x00\x01\x00", 4));
  EXPECT_EQ(h.substr(87), std::string(168, ' '));
  // The builder's status word overwrites bytes 84 and 85.
  putInt16(reinterpret_cast<uint8_t*>(h.data()) + kStatusOffset, kWritten);
  EXPECT_EQ(h.substr(83, 4), std::string("\x0a\x02\x00\x00", 4));
}

TEST(TwiHeader, Recognition) {
  // 13 is the key length 5 plus 8. An entry takes 4 less, 9 bytes: the key and a 4-byte record
  // number.
  std::string h = headerImage("ZIP", 13);
  auto* p = reinterpret_cast<const uint8_t*>(h.data());
  Header ok = readHeader(p, h.size());
  EXPECT_TRUE(ok.valid);
  EXPECT_EQ(ok.keyLenField, 13);
  EXPECT_EQ(ok.entrySize(), 9);
  EXPECT_EQ(ok.keyLength(), 5);
  EXPECT_FALSE(readHeader(p, 12).valid);  // too short for the signature
  std::string other = h;
  other[12] = 'X';
  EXPECT_FALSE(readHeader(reinterpret_cast<const uint8_t*>(other.data()), other.size()).valid);
  // A field of 8 leaves a key length of 0, which makes the header invalid.
  std::string noKey = headerImage("ZIP", 8);
  EXPECT_FALSE(readHeader(reinterpret_cast<const uint8_t*>(noKey.data()), noKey.size()).valid);
}

TEST(TwiEntries, CountIgnoresPartialEntries) {
  // At 263 bytes only 8 of an entry's 9 are there, so it does not count; 264 completes it. A file
  // shorter than the header has 0 entries, not a negative number.
  const struct {
    int64_t length;
    int entrySize;
    int64_t count;
  } cases[] = {{255, 9, 0}, {263, 9, 0}, {264, 9, 1}, {255 + 9 * 7 + 4, 9, 7}, {100, 9, 0}};
  for (const auto& c : cases) EXPECT_EQ(entryCount(c.length, c.entrySize), c.count) << c.length;
  EXPECT_EQ(entryOffset(1, 9), 255);
  // Entries are numbered from 1, so the third starts at 255 + 2 * 9.
  EXPECT_EQ(entryOffset(3, 9), 273);
}

// The record number goes in low byte first whatever the machine's byte order, since the sort
// compares these bytes as they stand.
std::string entry(const std::string& key, uint32_t rec) {
  std::string e = key;
  for (int k = 0; k < 4; ++k) e += static_cast<char>(rec >> (8 * k));
  return e;
}

TEST(TwiOrder, UnsignedBytesOfKeyThenRecordNumberLowByteFirst) {
  // Record 256 (00 01 00 00) before record 1 (01 00 00 00); bytes above 127
  // after ASCII; shorter-looking keys are blank padded.
  std::vector<std::string> expected = {entry("AB ", 256), entry("AB ", 1), entry("AB ", 2),
                                       entry("ABC", 3), entry("\x80XX", 4)};
  std::vector<std::string> shuffled = expected;
  std::mt19937 rng(7);
  std::shuffle(shuffled.begin(), shuffled.end(), rng);
  std::string buf;
  for (auto& e : shuffled) buf += e;
  sortEntries(reinterpret_cast<uint8_t*>(buf.data()), 5, 7);
  std::string want;
  for (auto& e : expected) want += e;
  EXPECT_EQ(buf, want);
}

// Entries of every size, sorted both ways, agree with a plain sort of the
// byte strings.
TEST(TwiOrder, SortAndPartitionAgreeWithByteOrder) {
  // The fixed seed gives the same entries on each run, so a failure can be repeated.
  std::mt19937 rng(11);
  for (int entrySize : {5, 7, 8, 9, 24}) {
    for (int n : {0, 1, 2, 3, 50, 1000}) {
      std::vector<std::string> entries;
      for (int k = 0; k < n; ++k) {
        std::string key(static_cast<size_t>(entrySize - 4), 'A');
        // Three letters make many equal keys, above all in 5-byte entries with a one-byte key, so
        // the record number bytes often decide. Numbers up to 69999 reach into the third byte.
        for (auto& ch : key) ch = static_cast<char>('A' + rng() % 3);
        entries.push_back(entry(key, static_cast<uint32_t>(rng() % 70000)));
      }
      std::string buf;
      for (auto& e : entries) buf += e;
      std::string viaPartition = buf;
      std::sort(entries.begin(), entries.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](char x, char y) {
                                              // Plain char may be signed, which would put record
                                              // bytes above 127 first.
                                              return static_cast<uint8_t>(x) <
                                                     static_cast<uint8_t>(y);
                                            });
      });
      std::string want;
      for (auto& e : entries) want += e;
      sortEntries(reinterpret_cast<uint8_t*>(buf.data()), n, entrySize);
      EXPECT_EQ(buf, want) << entrySize << " " << n;

      // Quicksort made only of partitions.
      auto* first = reinterpret_cast<uint8_t*>(viaPartition.data());
      // Ranges still to be sorted, both ends included and counted from 1. Fewer than two entries
      // need no partition.
      std::vector<std::pair<int64_t, int64_t>> ranges;
      if (n > 1) ranges.push_back({1, n});
      while (!ranges.empty()) {
        auto [lo, hi] = ranges.back();
        ranges.pop_back();
        int64_t i = 0, j = 0;
        // The callback asks whether to stop; false lets the partition run to its end. It sets i
        // and j so that lo..j and i..hi are what is left to sort, and ranges of one entry are
        // dropped.
        ASSERT_TRUE(test::budget::partitionEntries(first, entrySize, lo, hi, i, j, [] { return false; }));
        if (lo < j) ranges.push_back({lo, j});
        if (i < hi) ranges.push_back({i, hi});
      }
      EXPECT_EQ(viaPartition, want) << entrySize << " " << n;
    }
  }
}

TEST(TwiOrder, InterruptedPartitionStops) {
  // The two entries start out of order, so a swap made before the stop would show in the buffer.
  std::string buf = entry("B", 1) + entry("A", 2);
  int64_t i = 0, j = 0;
  EXPECT_FALSE(
      test::budget::partitionEntries(reinterpret_cast<uint8_t*>(buf.data()), 5, 1, 2, i, j, [] { return true; }));
  EXPECT_EQ(buf, entry("B", 1) + entry("A", 2));
}

}  // namespace
}  // namespace twinx::twi
