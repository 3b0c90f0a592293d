// Files, names, directory listings and record locks on POSIX.
#include "platform/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/cp437.hpp"
#include "platform/text.hpp"

namespace platform {

namespace {

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameCaseBlind(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool isRegular(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The one entry of `dir` whose name equals `part` but for case; empty when
// there is none or more than one.
std::string uniqueCaseBlindEntry(const std::string& dir, const std::string& part) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::string found;
  int matches = 0;
  while (dirent* e = ::readdir(d)) {
    if (sameCaseBlind(e->d_name, part)) {
      found = e->d_name;
      ++matches;
    }
  }
  ::closedir(d);
  return matches == 1 ? found : std::string();
}

// Separators as "/"; the bytes are kept.
std::string unixName(const std::string& name) {
  std::string s = name;
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

// The length of the UTF-8 sequence at `i` (2-4 bytes, well formed, no
// surrogates or overlong forms), or 0 when there is none there.
size_t utf8Sequence(const std::string& s, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  size_t len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
  if (len == 0 || i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  const unsigned char d = byte(i + 1);
  if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d >= 0xA0) || (c == 0xF0 && d < 0x90) || (c == 0xF4 && d >= 0x90))
    return 0;
  return len;
}

}  // namespace

bool isUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
    } else if (size_t len = utf8Sequence(s, i)) {
      i += len;
    } else {
      return false;
    }
  }
  return true;
}

namespace {

// A part of a path as it is looked for: the bytes as they stand, or read as
// code page 437 when they are no UTF-8.
std::string legacyPart(const std::string& part) { return isUtf8(part) ? part : cp437ToUtf8(part); }

// Index of the last separator ("\" or "/") of a program name, npos if none.
size_t lastSeparator(const std::string& name) { return name.find_last_of("\\/"); }

// The printer names and the devices that stand for them.
std::string printerDevice(const std::string& name) {
  static const char* const names[] = {"LPT1:", "LPT2:", "LPT3:"};
  for (int i = 0; i < 3; ++i)
    if (sameCaseBlind(name, names[i])) return "/dev/lp" + std::to_string(i);
  return {};
}

// Glob matching of `name` against `mask`, case-blind: "?" one character,
// "*" any run of characters.
bool globMatch(const char* m, const char* n) {
  const char* starM = nullptr;
  const char* starN = nullptr;
  while (*n) {
    if (*m == '*') {
      starM = m++;
      starN = n;
    } else if (*m && (*m == '?' || lowerAscii(*m) == lowerAscii(*n))) {
      ++m;
      ++n;
    } else if (starM) {
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (*m == '*') ++m;
  return *m == '\0';
}

}  // namespace

std::string osPath(const std::string& name) {
  std::string path = unixName(name);
  if (path.empty() || exists(path)) return path;
  std::string resolved = path[0] == '/' ? "/" : "";
  size_t pos = path[0] == '/' ? 1 : 0;
  bool found = true;  // every part so far exists
  while (pos <= path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(pos, end - pos);
    if (!part.empty()) {
      std::string chosen = part;
      if (!found) {
        chosen = legacyPart(part);  // to be created: as given
      } else if (part != "." && part != ".." && !exists(resolved + part)) {
        const std::string legacy = legacyPart(part);
        if (legacy != part && exists(resolved + legacy)) {
          chosen = legacy;
        } else {
          std::string match = uniqueCaseBlindEntry(resolved, part);
          if (match.empty() && legacy != part) match = uniqueCaseBlindEntry(resolved, legacy);
          found = !match.empty();
          chosen = found ? match : legacy;
        }
      }
      resolved += chosen;
      if (end < path.size()) resolved += '/';
    } else if (end < path.size() && !resolved.empty() && resolved.back() != '/') {
      resolved += '/';
    }
    pos = end + 1;
  }
  return resolved;
}

std::string displayName(const std::string& name) {
  const bool utf8 = isUtf8(name);
  std::string out;
  for (size_t i = 0; i < name.size();) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x80) {
      out += (c >= 0x20 || c == 0) ? static_cast<char>(c) : '?';
      ++i;
    } else if (!utf8) {
      out += static_cast<char>(c);  // a DOS name in code page 437
      ++i;
    } else {
      const size_t len = utf8Sequence(name, i);
      out += utf8ToCp437(name.substr(i, len));
      i += len;
    }
  }
  return out;
}

std::vector<Glyph> nameGlyphs(const std::string& name) {
  if (!isUtf8(name)) return decodeGlyphs(displayName(name), CodePage::Cp437);
  std::string text = name;
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 && c != 0) c = '?';
  return decodeGlyphs(text, CodePage::Utf8);
}

std::vector<Glyph> nameGlyphs(const std::string& name, size_t room) {
  const std::vector<Glyph> shown = nameGlyphs(name);
  if (shown.size() <= room) return shown;
  // Three dots, so that a cut just after a "/" cannot read as "../".
  return decodeGlyphs("...", CodePage::Cp437) + glyphCells(shown, shown.size() - (room - 3), room - 3);
}

std::string typedName(const std::string& cp437) { return cp437ToUtf8(cp437); }

File::~File() { close(); }

File::File(File&& other) noexcept
    : fd_(other.fd_), error_(other.error_), appending_(other.appending_), stream_(other.stream_) {
  other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    error_ = other.error_;
    appending_ = other.appending_;
    stream_ = other.stream_;
    other.fd_ = -1;
  }
  return *this;
}

bool File::open(const std::string& name, Mode mode, bool exact) {
  close();
  std::string device = printerDevice(name);
  int flags = O_CLOEXEC | O_NOCTTY;
  switch (mode) {
    case Mode::Read: flags |= O_RDONLY; break;
    case Mode::ReadWrite: flags |= O_RDWR; break;
    case Mode::Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case Mode::Append: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
  }
  if (!device.empty()) flags = O_CLOEXEC | O_NOCTTY | O_WRONLY | O_APPEND;  // written in sequence
  std::string path = !device.empty() ? device : exact ? unixName(name) : osPath(name);
  if (path.empty()) {
    error_ = ENOENT;
    return false;
  }
  // Only regular files are tables, indexes or reports: opening a FIFO or a
  // directory by mistake must neither block nor succeed.
  struct stat before;
  if (device.empty() && ::stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) {
    error_ = S_ISDIR(before.st_mode) ? EISDIR : kNotRegularFile;
    return false;
  }
  int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) {
    error_ = errno;
    return false;
  }
  struct stat st;
  bool usable = ::fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || (!device.empty() && S_ISCHR(st.st_mode)));
  if (!usable) {
    ::close(fd);
    error_ = S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile;
    return false;
  }
  fd_ = fd;
  error_ = 0;
  appending_ = (flags & O_APPEND) != 0;
  return true;
}

bool File::openDescriptor(int fd) {
  close();
  fd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  error_ = fd_ < 0 ? errno : 0;
  stream_ = fd_ >= 0;
  return fd_ >= 0;
}

void File::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  stream_ = false;
}

int64_t File::readAt(int64_t offset, void* buffer, int64_t size) {
  if (fd_ < 0 || offset < 0 || size < 0) return -1;
  int64_t done = 0;
  auto* p = static_cast<char*>(buffer);
  while (done < size) {
    ssize_t n = ::pread(fd_, p + done, static_cast<size_t>(size - done), offset + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      return -1;
    }
    if (n == 0) break;
    done += n;
  }
  return done;
}

int64_t File::writeAt(int64_t offset, const void* buffer, int64_t size) {
  if (fd_ < 0 || offset < 0 || size < 0) return -1;
  int64_t done = 0;
  const auto* p = static_cast<const char*>(buffer);
  while (done < size) {
    ssize_t n = ::pwrite(fd_, p + done, static_cast<size_t>(size - done), offset + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      return -1;
    }
    done += n;
  }
  return done;
}

bool File::append(const void* buffer, int64_t size, int64_t* written) {
  if (written) *written = 0;
  if (fd_ < 0 || size < 0) return false;
  if (!appending_ && !stream_) {
    int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0 && !(flags & O_APPEND)) {
      int64_t done = writeAt(this->size(), buffer, size);
      if (written) *written = done > 0 ? done : 0;
      return done == size;
    }
  }
  int64_t done = 0;
  const auto* p = static_cast<const char*>(buffer);
  while (done < size) {
    ssize_t n = ::write(fd_, p + done, static_cast<size_t>(size - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      if (written) *written = done;
      return false;
    }
    done += n;
  }
  if (written) *written = done;
  return true;
}

int64_t File::size() const {
  if (fd_ < 0) return 0;
  // Only the size is asked for: a file system with fine-grained change
  // times then has no reason to give the next write a new time of its
  // own, which would make every delete mark written after this call
  // change the file's inode as well.
  struct statx st;
  if (::statx(fd_, "", AT_EMPTY_PATH, STATX_SIZE, &st) == 0 && (st.stx_mask & STATX_SIZE)) {
    return static_cast<int64_t>(st.stx_size);
  }
  struct stat old;
  if (::fstat(fd_, &old) != 0) return 0;
  return old.st_size;
}

bool File::isNamed(const std::string& name, bool exact) const {
  const std::string path = exact ? unixName(name) : osPath(name);
  struct stat open {}, named {};
  if (fd_ < 0 || path.empty() || ::fstat(fd_, &open) != 0 || ::stat(path.c_str(), &named) != 0) return false;
  return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

bool File::truncate(int64_t size) {
  if (fd_ < 0 || ::ftruncate(fd_, size) != 0) {
    error_ = errno;
    return false;
  }
  return true;
}

bool File::reserve(int64_t size) {
  // fallocate itself, not posix_fallocate: where the file system cannot
  // take the space in one step the caller writes as usual instead of having
  // every block written here first.
  if (fd_ < 0 || ::fallocate(fd_, 0, 0, size) != 0) {
    error_ = fd_ < 0 ? EBADF : errno;
    return false;
  }
  return true;
}

bool File::sync() { return fd_ >= 0 && ::fsync(fd_) == 0; }

void File::startWriteback() {
  if (fd_ >= 0) ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
}

namespace {

// One fcntl lock request: an open-file-description lock where the system
// has them (they survive another close() of the same file in this process),
// else a classic process lock.
int setLock(int fd, short type, int64_t offset, int64_t length) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = offset;
  fl.l_len = length;
#ifdef F_OFD_SETLK
  if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return 0;
  if (errno != EINVAL) return errno;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = offset;
  fl.l_len = length;
#endif
  return ::fcntl(fd, F_SETLK, &fl) == 0 ? 0 : errno;
}

}  // namespace

LockResult File::takeLock(short type, int64_t offset, int64_t length) {
  // A length of 0 would lock to the end of the file and beyond.
  if (fd_ < 0 || offset < 0 || length <= 0) return LockResult::Failed;
  int err = setLock(fd_, type, offset, length);
  if (err == 0) return LockResult::Locked;
  error_ = err;
  return (err == EAGAIN || err == EACCES) ? LockResult::Violation : LockResult::Failed;
}

LockResult File::lockRange(int64_t offset, int64_t length) { return takeLock(F_WRLCK, offset, length); }

LockResult File::lockRangeShared(int64_t offset, int64_t length) { return takeLock(F_RDLCK, offset, length); }

void File::unlockRange(int64_t offset, int64_t length) {
  if (fd_ >= 0 && offset >= 0 && length > 0) setLock(fd_, F_UNLCK, offset, length);
}

bool CANOPEN(const std::string& name) {
  File f;
  return !f.open(name, File::Mode::ReadWrite);
}

bool fileExists(const std::string& name) {
  if (name.empty()) return false;
  size_t sep = lastSeparator(name);
  std::string last = sep == std::string::npos ? name : name.substr(sep + 1);
  if (twinx::hasWildcard(last)) return !listFiles(name, 1).empty();
  std::string path = osPath(name);
  return !path.empty() && isRegular(path);
}

std::string errorText(int error) {
  if (error == kNotRegularFile) return "not a regular file";
  return error ? std::strerror(error) : "unknown error";
}

bool sameFile(const std::string& a, const std::string& b) {
  const std::string pa = osPath(a), pb = osPath(b);
  struct stat sa {}, sb {};
  if (pa.empty() || pb.empty() || ::stat(pa.c_str(), &sa) != 0 || ::stat(pb.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::vector<std::string> listFiles(const std::string& mask, size_t limit) {
  std::vector<std::string> names;
  size_t sep = lastSeparator(mask);
  std::string dirName = sep == std::string::npos ? "" : mask.substr(0, sep + 1);
  std::string pattern = sep == std::string::npos ? mask : mask.substr(sep + 1);
  if (pattern.empty()) pattern = "*.*";
  // Masks match names as the screen shows them: one "?" per character.
  const std::string shownPattern = displayName(pattern);
  std::string dir = dirName.empty() ? "." : osPath(dirName);
  if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  DIR* d = ::opendir(dir.c_str());
  if (!d) return names;
  while (names.size() < limit) {
    dirent* e = ::readdir(d);
    if (!e) break;
    if (e->d_name[0] == '.') continue;
    const std::string name = e->d_name;
    // A backslash in a name reads as a directory separator: such a file cannot
    // be named, so it is not offered.
    if (name.find('\\') != std::string::npos) continue;
    if (!matchMask(shownPattern, displayName(name))) continue;
    if (!isRegular(dir + "/" + name)) continue;
    names.push_back(name);
  }
  ::closedir(d);
  return names;
}

bool matchMask(const std::string& mask, const std::string& name) {
  if (globMatch(mask.c_str(), name.c_str())) return true;
  // "X.*" also matches X without a dot, as DOS masks do.
  if (mask.size() >= 2 && mask.compare(mask.size() - 2, 2, ".*") == 0 &&
      name.find('.') == std::string::npos)
    return globMatch(mask.substr(0, mask.size() - 2).c_str(), name.c_str());
  return false;
}

bool removeFile(const std::string& name) {
  std::string path = osPath(name);
  return !path.empty() && ::unlink(path.c_str()) == 0;
}

std::vector<std::string> caseTwins(const std::string& path) {
  const std::string unix = unixName(path);
  const size_t sep = unix.find_last_of('/');
  const std::string dir = sep == std::string::npos ? "." : sep == 0 ? "/" : unix.substr(0, sep);
  const std::string last = sep == std::string::npos ? unix : unix.substr(sep + 1);
  std::vector<std::string> twins;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return twins;
  while (dirent* e = ::readdir(d))
    if (e->d_name != last && sameCaseBlind(e->d_name, last)) twins.emplace_back(e->d_name);
  ::closedir(d);
  return twins;
}

int64_t freeSpace(const std::string& name) {
  size_t sep = lastSeparator(name);
  std::string dir = sep == std::string::npos ? "." : osPath(name.substr(0, sep + 1));
  if (dir.empty()) dir = ".";
  // A folder that does not exist lies on the file system of the nearest one
  // above it that does: its free space is the disk's, and the file's
  // creation is what fails.
  struct statvfs vfs;
  while (::statvfs(dir.c_str(), &vfs) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) return 0;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    const size_t up = dir.find_last_of('/');
    if (dir == "." || dir == "/") return 0;
    dir = up == std::string::npos ? "." : up == 0 ? "/" : dir.substr(0, up);
  }
  return static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
}

std::tm today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  return local;
}

}  // namespace platform
