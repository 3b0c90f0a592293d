// Stands in for a keymill that had no room for a working copy, sorted the
// file in place and was stopped in the middle of merging: the file's first
// entry has overwritten its second (one entry lost, one doubled), the
// status word still says "written", and it exits with a failure. twinx
// must not sort and use such a file as it is.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  int fd = open(argv[1], O_RDWR);
  if (fd < 0) return 2;
  uint8_t head[255];
  if (pread(fd, head, sizeof head, 0) != static_cast<ssize_t>(sizeof head)) return 2;
  const int entry = (head[13] | (head[14] << 8)) - 4;
  if (entry <= 0 || entry > 4096) return 2;
  uint8_t first[4096];
  if (pread(fd, first, static_cast<size_t>(entry), 255) != entry) return 2;
  if (pwrite(fd, first, static_cast<size_t>(entry), 255 + entry) != entry) return 2;
  close(fd);
  return 1;
}
