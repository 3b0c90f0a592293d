#pragma once
// A working copy of a file that replaces the original in one step: the
// copy lives, nameless, in the original's directory until publish() puts
// it in the original's place. A process killed before that leaves the
// original exactly as it was, and no stray file.
#include <cstdint>
#include <string>

#include "platform/mapping.hpp"

namespace platform {

class ReplacementFile {
 public:
  ReplacementFile() = default;
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // A file of `size` zero bytes, to be filled through mapping(), that is to
  // replace the file at the operating-system path `path` (symbolic links
  // followed), with its permissions. False when the directory or the file
  // system cannot hold one (no space, no nameless files there).
  bool create(const std::string& path, int64_t size);
  Mapping& mapping() { return map_; }
  // Puts the copy in place of the original; false when that failed (the
  // original is unchanged then).
  bool publish();

 private:
  void discard();
  std::string target_;
  int fd_ = -1;
  Mapping map_;
};

}  // namespace platform
