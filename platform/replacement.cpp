#include "platform/replacement.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

std::string directoryOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

ReplacementFile::~ReplacementFile() { discard(); }

void ReplacementFile::discard() {
  map_.close();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool ReplacementFile::create(const std::string& path, int64_t size) {
  discard();
  char real[PATH_MAX];
  if (!::realpath(path.c_str(), real)) return false;
  target_ = real;
  struct stat st {};
  if (::stat(real, &st) != 0) return false;
  fd_ = ::open(directoryOf(target_).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, st.st_mode & 07777);
  if (fd_ < 0) return false;
  // The space is taken first, so that writing into the mapping cannot meet
  // a full disk.
  if ((size > 0 && ::posix_fallocate(fd_, 0, size) != 0) || !map_.map(fd_) || map_.size() != size) {
    discard();
    return false;
  }
  ::fchmod(fd_, st.st_mode & 07777);
  return true;
}

bool ReplacementFile::publish() {
  if (fd_ < 0) return false;
  // Give the copy a name beside the original, then rename it over the
  // original in one step.
  const std::string temporary = target_ + ".keymill-" + std::to_string(::getpid());
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  ::unlink(temporary.c_str());
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) != 0)
    return false;
  if (::rename(temporary.c_str(), target_.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  discard();
  return true;
}

}  // namespace platform
