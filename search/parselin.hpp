#pragma once
#include <string>
#include <vector>

namespace twinx {

// Split `line` into at most `count` words (count in and out); words[0] gets
// the unparsed rest. `words` must have at least count + 1 elements.
void PARSELIN(std::vector<std::string>& words, int& count, const std::string& line);

}  // namespace twinx
