// The read-only view of a file: what it copies, and the pages it gives
// back while a pass reads on through a large file.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/mapping.hpp"
#include "tests/harness/harness.hpp"

namespace platform {
namespace {

constexpr int64_t kRecord = 113;
constexpr int64_t kRecords = 40000;  // about 4.5 MB
constexpr int64_t kLimit = 512 * 1024;

std::string recordText(int64_t n) {
  std::string r = std::to_string(n);
  r.resize(static_cast<size_t>(kRecord), static_cast<char>('A' + n % 26));
  return r;
}

class ReadViewPages : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string bytes;
    for (int64_t n = 0; n < kRecords; ++n) bytes += recordText(n);
    twinx::test::writeBytes("BIG.DAT", bytes);
    fd_ = ::open("BIG.DAT", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override { ::close(fd_); }
  std::string read(ReadView& view, int64_t n) {
    std::string r(static_cast<size_t>(kRecord), '?');
    EXPECT_TRUE(view.copy(n * kRecord, r.data(), kRecord)) << n;
    return r;
  }
  twinx::test::TempDir dir_;
  int fd_ = -1;
};

TEST_F(ReadViewPages, ReadingOnThroughTheFileGivesThePagesBackAndStillReadsEveryRecord) {
  ReadView view(kLimit);
  ASSERT_TRUE(view.map(fd_, kRecords * kRecord));
  // Front to back, stepping back to the start of each run of 50 as a pass
  // by runs of equal keys does.
  for (int64_t run = 0; run < kRecords; run += 50) {
    for (int64_t n = run; n < run + 50 && n < kRecords; ++n) ASSERT_EQ(read(view, n), recordText(n));
    for (int64_t n = run; n < run + 50 && n < kRecords; ++n) ASSERT_EQ(read(view, n), recordText(n));
  }
  // 4.5 MB read on through, pages given back after every half MB.
  EXPECT_GE(view.pagesGivenBack(), 7);
  EXPECT_LE(view.pagesGivenBack(), 9);
  EXPECT_EQ(read(view, 7), recordText(7));  // read again after they were given back
}

}  // namespace
}  // namespace platform
