#pragma once
// Files, names, directory listings and record locks.
//
// Names inside the program are the bytes the file system holds: a name
// picked from a listing is opened as exactly those bytes, whatever they are.
// A name typed on the screen (code page 437) becomes UTF-8 when it is typed
// (typedName); the screen shows a name through nameGlyphs. "\" and "/"
// both separate directories. DOS names are case-blind and this file system
// is not: when a file to be opened does not exist with the exact case, the
// unique name in the same directory that matches case-insensitively is used.
// A name that is no UTF-8 and does not exist as it stands is read as code
// page 437, as parameter files of the DOS program hold it. Files that are
// created get the name as given. All offsets and sizes are 64-bit.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/codepage.hpp"

namespace platform {

// The lastError() of a name that leads to no regular file (a FIFO, a
// device, a socket; a directory gives EISDIR).
constexpr int kNotRegularFile = 0x10000;
// The words of an error number, kNotRegularFile's included.
std::string errorText(int error);

// The operating-system path for a program name: separators turned into "/"
// and each part of the path as it exists: its exact bytes, else the part
// read as code page 437 when it is no UTF-8, else the unique
// case-insensitive match in its directory.
std::string osPath(const std::string& name);

// A file name in code page 437, one byte a character: a name in UTF-8
// character by character ("?" for a character the code page lacks), any
// other name byte by byte as a DOS name; control characters as "?". Masks
// are matched against it, so that "?" is one character as shown.
std::string displayName(const std::string& name);
// Whether `s` is well-formed UTF-8 (plain ASCII is).
bool isUtf8(const std::string& s);
// A file name as the screen cells show it: a name in UTF-8 with its own
// characters (a double-width one in two cells, a character the terminal
// cannot show is replaced there), any other name byte by byte in code page
// 437 as a DOS name; control characters as "?".
std::vector<Glyph> nameGlyphs(const std::string& name);
// The same in at most `room` cells (room > 3): a longer name keeps its end
// after "...", a double-width character cut there showing as a blank.
std::vector<Glyph> nameGlyphs(const std::string& name, size_t room);
// The file-system name for a text typed on the screen (code page 437).
std::string typedName(const std::string& cp437);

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
  // `exact`: the name is the file's own (separators aside), never matched
  // in another letter case.
  bool open(const std::string& name, Mode mode, bool exact = false);
  // Takes a duplicate of the open descriptor `fd` (standard output, where
  // batch mode writes its report: a file, a pipe or a terminal), which
  // append() writes at its own position, in sequence with other writers.
  bool openDescriptor(int fd);
  void close();
  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  int lastError() const { return error_; }

  // Positioned reads and writes; a read returns the number of bytes read
  // (short at the end of the file), -1 on an error.
  int64_t readAt(int64_t offset, void* buffer, int64_t size);
  int64_t writeAt(int64_t offset, const void* buffer, int64_t size);
  // Appending write (Append mode, or at the current end of the file). On a
  // failure `written`, when given, holds the bytes that did reach the file.
  bool append(const void* buffer, int64_t size, int64_t* written = nullptr);
  int64_t size() const;
  bool truncate(int64_t size);
  // Takes the disk space for the file's first `size` bytes (it grows to
  // that size when shorter), so that later writes there cannot meet a full
  // disk. False, with the error in lastError(), when the space is not there
  // or the file system cannot take it ahead.
  bool reserve(int64_t size);
  // Whether `name` still leads to this open file (not removed, not
  // replaced by another file of that name).
  bool isNamed(const std::string& name, bool exact = false) const;
  // Make written data durable before returning.
  bool sync();
  // Hand the written data to the disk without waiting for it.
  void startWriteback();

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
  bool appending_ = false;  // opened in Append mode: every write goes to the end
  bool stream_ = false;  // a descriptor taken over: written where it stands
};

// Opens the file for reading and writing and closes it again at once; true
// when that failed.
bool CANOPEN(const std::string& name);

// True when a regular file matches `name` (wildcards "?" and "*" allowed in
// its last part); false for an empty name.
bool fileExists(const std::string& name);
// Whether two names lead to one existing file (however they are spelt).
bool sameFile(const std::string& a, const std::string& b);

// The regular files (no directories, no hidden dot files) in the directory
// of `mask` whose names match its last part, case-insensitively, DOS-style
// ("*.*" also matches a name without a dot; "?" is one character as the
// screen shows it). At most `limit` names, in directory order, as the file
// system holds them.
std::vector<std::string> listFiles(const std::string& mask, size_t limit);

// DOS mask matching of one name, case-insensitive.
bool matchMask(const std::string& mask, const std::string& name);

bool removeFile(const std::string& name);

// The other entries of the folder of `path` (a name as it exists, see
// osPath) whose names differ from its last part in letter case only.
std::vector<std::string> caseTwins(const std::string& path);

// Free bytes of the file system that holds (or would hold) `name`, in a
// folder that may not exist yet; 0 when it cannot be read.
int64_t freeSpace(const std::string& name);

// The local date.
std::tm today();

}  // namespace platform
