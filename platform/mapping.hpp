#pragma once
// A whole file mapped into memory for reading and writing, so that sorting
// it in place touches its bytes without a system call per entry.
#include <cstdint>
#include <string>

namespace platform {

class Mapping {
 public:
  Mapping() = default;
  ~Mapping();
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;

  // Opens the file at the operating-system path `path` for reading and
  // writing (never creating it) and maps it whole. False when it cannot be
  // opened or mapped; an empty file opens with size 0 and no bytes.
  bool open(const std::string& path);
  // Maps the whole file open as descriptor `fd` (which stays the caller's).
  bool map(int fd);
  void close();
  // Gives the pages read so far back (the bytes stay in the file and are
  // read again when touched).
  void dropResident();

  uint8_t* data() { return data_; }
  int64_t size() const { return size_; }
  bool isOpen() const { return fd_ >= 0; }

 private:
  bool mapOpen(int fd);
  uint8_t* data_ = nullptr;
  int64_t size_ = 0;
  int fd_ = -1;
  bool ownsFd_ = false;
};

}  // namespace platform

namespace platform {

// A file mapped read-only, for reading scattered records without a system
// call each. Another program may shorten the file while it is mapped; a
// read of a page that no longer exists is caught and reported as a failed
// read (and every later read fails too), never as a crash.
class ReadView {
 public:
  ReadView() = default;
  ~ReadView();
  ReadView(const ReadView&) = delete;
  ReadView& operator=(const ReadView&) = delete;

  // Maps the first `size` bytes of the file open as descriptor `fd` (which
  // stays the caller's). False when it cannot be mapped.
  bool map(int fd, int64_t size);
  void close();
  bool isOpen() const { return data_ != nullptr && !broken_; }
  int64_t size() const { return size_; }
  // Copies `size` bytes from `offset`; false when they lie outside the
  // mapping or the file no longer holds them.
  bool copy(int64_t offset, void* buffer, int64_t size);

 private:
  const uint8_t* data_ = nullptr;
  int64_t size_ = 0;
  bool broken_ = false;
};

}  // namespace platform
