#include "platform/mapping.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace platform {

Mapping::~Mapping() { close(); }

bool Mapping::mapOpen(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  fd_ = fd;
  size_ = st.st_size;
  if (size_ == 0) return true;
  void* p = mmap(nullptr, static_cast<size_t>(size_), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) {
    fd_ = -1;
    size_ = 0;
    return false;
  }
  data_ = static_cast<uint8_t*>(p);
  return true;
}

bool Mapping::open(const std::string& path) {
  close();
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  if (!mapOpen(fd)) {
    ::close(fd);
    return false;
  }
  ownsFd_ = true;
  return true;
}

bool Mapping::map(int fd) {
  close();
  ownsFd_ = false;
  return mapOpen(fd);
}

void Mapping::close() {
  if (data_) munmap(data_, static_cast<size_t>(size_));
  if (fd_ >= 0 && ownsFd_) ::close(fd_);
  data_ = nullptr;
  size_ = 0;
  fd_ = -1;
  ownsFd_ = false;
}

}  // namespace platform

namespace platform {
void Mapping::dropResident() {
  if (data_ && size_ > 0) ::madvise(data_, static_cast<size_t>(size_), MADV_DONTNEED);
}

void Mapping::dropResident(int64_t offset, int64_t length) {
  if (!data_ || offset < 0 || length <= 0 || offset >= size_) return;
  const int64_t page = ::sysconf(_SC_PAGESIZE);
  const int64_t first = (offset + page - 1) / page * page;
  const int64_t end = std::min(offset + length, size_) / page * page;
  if (end > first) ::madvise(data_ + first, static_cast<size_t>(end - first), MADV_DONTNEED);
}
}  // namespace platform

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstring>

namespace platform {
namespace {

// The jump of the copy in progress, if any: a bus error inside it (the
// mapped file was shortened) returns there instead of ending the program.
thread_local sigjmp_buf* volatile copyJump = nullptr;
struct sigaction previousBusAction {};

void onBusError(int signal, siginfo_t* info, void* context) {
  if (copyJump != nullptr) siglongjmp(*copyJump, 1);
  // Not a fault of a guarded copy: the disposition that was there before.
  if (previousBusAction.sa_flags & SA_SIGINFO) {
    previousBusAction.sa_sigaction(signal, info, context);
    return;
  }
  sigaction(SIGBUS, &previousBusAction, nullptr);
  if (previousBusAction.sa_handler != SIG_DFL && previousBusAction.sa_handler != SIG_IGN)
    previousBusAction.sa_handler(signal);
  // Returning re-runs the faulting access under the old disposition.
}

void guardBusErrors() {
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGBUS, &action, &previousBusAction) == 0;
  }();
  (void)installed;
}

}  // namespace

ReadView::~ReadView() { close(); }

bool ReadView::map(int fd, int64_t size) {
  close();
  if (fd < 0 || size <= 0) return false;
  guardBusErrors();
  void* p = mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) return false;
  data_ = static_cast<const uint8_t*>(p);
  size_ = size;
  broken_ = false;
  resident_ = givenBack_ = 0;
  lastPage_ = -2;
  return true;
}

void ReadView::close() {
  if (data_) munmap(const_cast<uint8_t*>(data_), static_cast<size_t>(size_));
  data_ = nullptr;
  size_ = 0;
  broken_ = false;
}

bool ReadView::copyConcurrently(int64_t offset, void* buffer, int64_t size) const {
  if (data_ == nullptr || broken_.load(std::memory_order_relaxed) || offset < 0 || size < 0 ||
      offset > size_ - size)
    return false;
  sigjmp_buf jump;
  if (sigsetjmp(jump, 0) != 0) {
    copyJump = nullptr;
    broken_.store(true, std::memory_order_relaxed);
    return false;
  }
  // The fences keep the copy between the two stores, which the compiler
  // could otherwise take for dead.
  copyJump = &jump;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(buffer, data_ + offset, static_cast<size_t>(size));
  std::atomic_signal_fence(std::memory_order_seq_cst);
  copyJump = nullptr;
  return true;
}

bool ReadView::copy(int64_t offset, void* buffer, int64_t size) {
  if (!copyConcurrently(offset, buffer, size)) return false;
  countPages(offset, size);
  return true;
}

namespace {
constexpr int64_t kPageBytes = 4096;
// A copy this near the one before it reads on through the file.
constexpr int64_t kNearPages = 16;
}  // namespace

void ReadView::countPages(int64_t offset, int64_t size) {
  if (residentLimit_ <= 0) return;
  const int64_t first = offset / kPageBytes;
  const int64_t last = (offset + std::max<int64_t>(size, 1) - 1) / kPageBytes;
  if (lastPage_ >= 0 && first >= lastPage_ - kNearPages && first <= lastPage_ + kNearPages) {
    // Reading on: only the pages past the furthest one read count.
    resident_ += std::max<int64_t>(0, last - lastPage_) * kPageBytes;
    lastPage_ = std::max(lastPage_, last);
  } else {
    resident_ += (last - first + 1) * kPageBytes;
    lastPage_ = last;
  }
  if (resident_ <= residentLimit_) return;
  ::madvise(const_cast<uint8_t*>(data_), static_cast<size_t>(size_), MADV_DONTNEED);
  ++givenBack_;
  resident_ = 0;
}

}  // namespace platform
