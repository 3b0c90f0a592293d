#pragma once
// A whole file mapped into memory for reading and writing, so that sorting
// it in place touches its bytes without a system call per entry.
#include <atomic>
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
  // The same for the whole pages within `length` bytes from `offset`.
  void dropResident(int64_t offset, int64_t length);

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
//
// The pages read stay mapped into the process, and each counts in its
// resident size. A view made with a resident limit (a pass that reads the
// file once, front to back) counts the pages its copies bring in and gives
// them all back whenever that passes the limit; they stay in the system's
// cache. A view without one keeps them: a pass that comes back to the same
// pages (the runs of an index, each read in record order) would otherwise
// take a page fault for each of them again, several times a copy's cost.
class ReadView {
 public:
  static constexpr int64_t kResidentLimit = int64_t{64} << 20;
  // `residentLimit` 0: every page read is kept.
  explicit ReadView(int64_t residentLimit = 0) : residentLimit_(residentLimit) {}
  ~ReadView();
  ReadView(const ReadView&) = delete;
  ReadView& operator=(const ReadView&) = delete;

  // Maps the first `size` bytes of the file open as descriptor `fd` (which
  // stays the caller's). False when it cannot be mapped.
  bool map(int fd, int64_t size);
  void close();
  bool isOpen() const { return data_ != nullptr && !broken_.load(std::memory_order_relaxed); }
  int64_t size() const { return size_; }
  // Copies `size` bytes from `offset`; false when they lie outside the
  // mapping or the file no longer holds them.
  bool copy(int64_t offset, void* buffer, int64_t size);
  // The same, safe to call from several threads at once: the pages it
  // brings in are not counted (see countRead).
  bool copyConcurrently(int64_t offset, void* buffer, int64_t size) const;
  // Counts the pages of `size` bytes from `offset` as read, as copy does.
  void countRead(int64_t offset, int64_t size) { countPages(offset, size); }

  // How often the view has given its pages back.
  int64_t pagesGivenBack() const { return givenBack_; }

 private:
  void countPages(int64_t offset, int64_t size);
  int64_t residentLimit_;
  const uint8_t* data_ = nullptr;
  int64_t size_ = 0;
  mutable std::atomic<bool> broken_{false};
  int64_t resident_ = 0;   // bytes brought in since the pages were last given back
  int64_t lastPage_ = -2;  // the furthest page the copies have reached since
  int64_t givenBack_ = 0;
};

}  // namespace platform
