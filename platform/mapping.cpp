#include "platform/mapping.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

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
}  // namespace platform
