#pragma once
// The parameter file (.SPT): the table name and the first nine search
// parameters, one text line each, every line ended by CR LF. The Print
// Report parameter is not stored.
#include <array>
#include <string>
#include <vector>

namespace twinx {

constexpr int ParamFileLines = 10;

// The bytes of a parameter file for Params(0)..Params(9), values as held
// (the NUL fill of field names included).
std::string paramFileImage(const std::array<std::string, 11>& params);

// The lines of a parameter file image, each without its line end. CR LF is
// the line end the program writes; a lone LF or CR is taken as one too, so
// that files edited elsewhere still load. A line end at the very end of the
// image does not begin another line.
std::vector<std::string> paramFileLines(const std::string& image);

}  // namespace twinx
