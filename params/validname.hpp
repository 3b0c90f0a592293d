#pragma once
// The file-name test shared by every question that asks for a file name.
#include <string>

namespace twinx {

// True when `text` is an acceptable DOS-style file name, optionally with a
// drive letter and directories; "/" is taken as a directory separator like
// "\".
bool VALIDNAME(const std::string& text);

}  // namespace twinx
