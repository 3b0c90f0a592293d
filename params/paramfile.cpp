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

std::vector<std::string> paramFileLines(const std::string& image) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < image.size()) {
    const size_t end = image.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(image.substr(start));
      break;
    }
    lines.push_back(image.substr(start, end - start));
    start = end + 1;
    if (image[end] == '\r' && start < image.size() && image[start] == '\n') ++start;
  }
  return lines;
}

}  // namespace twinx
