#include "platform/wholefile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/files.hpp"
#include "platform/writeall.hpp"

namespace platform {

int writeWholeFile(const std::string& name, const std::string& bytes) {
  std::string path = osPath(name);
  if (path.empty()) return ENOENT;
  // An existing file is replaced where it really lives (a symbolic link
  // stays a link) and keeps its permissions.
  mode_t mode = 0666;
  bool replacing = false;
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0) {
    replacing = true;
    if (!S_ISREG(old.st_mode)) return EISDIR;
    // A file its owner made read-only is not replaced behind its back.
    if (::access(path.c_str(), W_OK) != 0) return errno;
    char real[PATH_MAX];
    if (::realpath(path.c_str(), real)) path = real;
    mode = old.st_mode & 07777;
  }
  const size_t slash = path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // A hidden name, so that no file list shows a copy left by a crash.
  const std::string temporary = dir + "." + base + ".new-" + std::to_string(::getpid());
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
  if (fd < 0) return errno;
  int error = writeAll(fd, bytes.data(), bytes.size());
  if (!error && replacing && ::fchmod(fd, mode) != 0) error = errno;
  if (!error && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && !error) error = errno;
  if (!error && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error) ::unlink(temporary.c_str());
  return error;
}

}  // namespace platform
