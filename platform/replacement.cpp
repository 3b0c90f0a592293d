#include "platform/replacement.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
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

// The files staged by this process are numbered, so that two at a time
// never share a name.
std::atomic<unsigned> stagedSerial{0};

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
  // The copy is to be the original, owner and group too where this
  // process may give them (the change of owner comes first, as it clears
  // the set-user and set-group bits the mode then restores).
  if (::fchown(fd_, st.st_uid, st.st_gid) != 0 && errno != EPERM) {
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

int StagedFile::create(const std::string& path) {
  discard();
  if (path.empty()) return ENOENT;
  // An existing file is replaced where it really lives (a symbolic link
  // stays a link) and keeps its permissions; one its owner made read-only
  // is not replaced behind its back.
  std::string target = path;
  mode_t mode = 0666;  // a new file's, less the umask
  bool replacing = false;
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0) {
    if (!S_ISREG(old.st_mode)) return S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
    if (::access(path.c_str(), W_OK) != 0) return errno;
    char real[PATH_MAX];
    if (::realpath(path.c_str(), real)) target = real;
    mode = old.st_mode & 07777;
    replacing = true;
  }
  const size_t slash = target.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  // A short name of its own, hidden from file lists, whatever the length of
  // the name it is to take.
  for (int tries = 0; tries < 100; ++tries) {
    const std::string name = dir + ".twinx-" + std::to_string(::getpid()) + "-" +
                             std::to_string(stagedSerial++) + ".new";
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;  // left by a process of the same number
      return errno;
    }
    // The umask may have taken bits the old file has.
    if (replacing) ::fchmod(fd, mode);
    ::close(fd);
    target_ = target;
    staged_ = name;
    return 0;
  }
  return EEXIST;
}

int StagedFile::publish() {
  if (staged_.empty()) return ENOENT;
  if (::rename(staged_.c_str(), target_.c_str()) != 0) {
    const int error = errno;
    discard();
    return error;
  }
  staged_.clear();
  return 0;
}

void StagedFile::discard() {
  if (!staged_.empty()) ::unlink(staged_.c_str());
  staged_.clear();
}

}  // namespace platform
