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
  // followed), with its permissions, and its owner and group where this
  // process may give them. False when the directory or the file system
  // cannot hold one (no space, no nameless files there).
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

// A new file, written through its own name, that is to take the place of
// another file once it is complete: it lives under a hidden name in the
// same directory, so that the rename which puts it in place is one step.
// Until then whoever has the old file open, or opens it by name, sees it
// whole; a writer that stops, fails or unwinds on an exception removes the
// new file and leaves the old one as it was (a process killed outright
// leaves the hidden file behind).
class StagedFile {
 public:
  StagedFile() = default;
  ~StagedFile() { discard(); }
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Creates the empty file that is to replace the operating-system path
  // `path` (symbolic links followed): with the permissions of the file
  // there, or, where there is none, those of a newly created file. 0 when
  // done, else the error number: the directory missing or not writable,
  // the file there not a regular file or not writable.
  int create(const std::string& path);
  // The new file's operating-system path; empty when there is none.
  const std::string& path() const { return staged_; }
  // Puts the new file in the place of the original. 0 when done, else the
  // error number; the new file is removed then and the original is as it
  // was.
  int publish();
  // Removes the new file unless it was published.
  void discard();

 private:
  std::string target_;
  std::string staged_;
};

}  // namespace platform
