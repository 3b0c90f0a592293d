#pragma once
// The parameter file (.SPT): the table name and the first nine search
// parameters, one text line each, every line ended by CR LF. The Print
// Report parameter is not stored. It is read back with textLines
// (platform/text.hpp), which keeps every byte of a line, a 1A included.
#include <array>
#include <string>

namespace twinx {

constexpr int ParamFileLines = 10;

// The bytes of a parameter file for Params(0)..Params(9), values as held
// (the NUL fill of field names included).
std::string paramFileImage(const std::array<std::string, 11>& params);

}  // namespace twinx
