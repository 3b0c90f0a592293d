#pragma once
// Files, names, directory listings and record locks.
//
// Names inside the program are code page 437 text as the user typed them
// ("\" or "/" separate directories). At the operating system they are UTF-8.
// DOS names are case-blind and this file system is not: when a file to be
// opened does not exist with the exact case, the unique name in the same
// directory that matches case-insensitively is used. Files that are created
// get the name as given. All offsets and sizes are 64-bit.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The operating-system path for a program name: separators turned into "/",
// code page 437 turned into UTF-8, and, when no file of the exact name
// exists, the unique case-insensitive match in its directory.
std::string osPath(const std::string& name);

enum class LockResult { Locked, Violation, Failed };

class File {
 public:
  enum class Mode { Read, ReadWrite, Create, Append };
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Open `name` (a program name, see osPath). Create truncates or creates;
  // Append creates when missing and writes at the end. Returns false on
  // failure, with errno kept in lastError().
  bool open(const std::string& name, Mode mode);
  void close();
  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  int lastError() const { return error_; }

  // Positioned reads and writes; a read returns the number of bytes read
  // (short at the end of the file), -1 on an error.
  int64_t readAt(int64_t offset, void* buffer, int64_t size);
  int64_t writeAt(int64_t offset, const void* buffer, int64_t size);
  // Appending write (Append mode, or at the current end of the file).
  bool append(const void* buffer, int64_t size);
  int64_t size() const;
  bool truncate(int64_t size);
  // Make written data durable before returning.
  bool sync();

  // Non-blocking write lock over [offset, offset + length): an
  // open-file-description lock where the system has them. Violation when
  // another process holds an overlapping lock (EAGAIN or EACCES), Failed for
  // any other failure.
  LockResult lockRange(int64_t offset, int64_t length);
  // The same as a read lock: it may share its range with other read locks,
  // and keeps others from taking a write lock over it.
  LockResult lockRangeShared(int64_t offset, int64_t length);
  void unlockRange(int64_t offset, int64_t length);

 private:
  LockResult takeLock(short type, int64_t offset, int64_t length);
  int fd_ = -1;
  int error_ = 0;
};

// Opens the file for reading and writing and closes it again at once; true
// when that failed.
bool CANOPEN(const std::string& name);

// True when a regular file matches `name` (wildcards "?" and "*" allowed in
// its last part); false for an empty name.
bool fileExists(const std::string& name);

// The regular files (no directories, no hidden dot files) in the directory
// of `mask` whose names match its last part, case-insensitively, DOS-style
// ("*.*" also matches a name without a dot). At most `limit` names, in
// directory order, converted to code page 437.
std::vector<std::string> listFiles(const std::string& mask, size_t limit);

// DOS mask matching of one name, case-insensitive.
bool matchMask(const std::string& mask, const std::string& name);

bool removeFile(const std::string& name);

// Free bytes of the file system that holds (or would hold) `name`; 0 when it
// cannot be read.
int64_t freeSpace(const std::string& name);

// The local date.
std::tm today();

}  // namespace platform
