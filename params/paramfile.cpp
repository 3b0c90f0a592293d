/*
 * Joins parameters 0 to 9 into one CR LF ended image, omitting element 10.
 */
#include "params/paramfile.hpp"

namespace twinx {

std::string paramFileImage(const std::array<std::string, 11>& params) {
  std::string image;
  for (int k = 0; k < ParamFileLines; ++k) {
    image += params[k];
    image += "\r\n";
  }
  return image;
}

}  // namespace twinx
