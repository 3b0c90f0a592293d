#pragma once
// Writing a whole buffer to a file descriptor, through short writes and
// interrupted calls.
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace platform {

// Writes all `size` bytes: 0 when they were written, else the error
// (EIO when the descriptor took no byte without saying why).
inline int writeAll(int fd, const void* bytes, size_t size) {
  const char* p = static_cast<const char*>(bytes);
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    done += static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace platform
