#pragma once
// A small file written whole: the new content goes into a file of its own
// beside the old one and takes the old one's place only when it is complete,
// so a full disk, a size limit or a killed program never leaves a file
// half written or emptied.
#include <string>

namespace platform {

// Makes `bytes` the content of the file `name` (a program name, see
// osPath). Returns 0 when done, else the operating system's error number;
// the old file, if there was one, is then as it was and nothing new is left
// in the directory.
int writeWholeFile(const std::string& name, const std::string& bytes);

}  // namespace platform
