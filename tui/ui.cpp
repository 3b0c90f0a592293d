/*
 * Turns a file name into a path: findDataFile asks lookIn about one directory at a time and stops
 * at the first hit.
 */
#include "tui/ui.hpp"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace twinx {
namespace {

bool sameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

// `name` in `dir`, matched case-blind; empty when absent.
std::string lookIn(const std::filesystem::path& dir, const std::string& name) {
  // With ec, a directory that cannot be opened gives an empty listing instead of an exception, so
  // the search moves on.
  std::error_code ec;
  // The exact spelling is tried first and wins over names differing only in case.
  if (std::filesystem::is_regular_file(dir / name, ec)) return (dir / name).string();
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (entry.is_regular_file(ec) && sameName(entry.path().filename().string(), name))
      return entry.path().string();
  }
  return "";
}

}  // namespace

std::string findDataFile(const Ui& ui, const std::string& name) {
  std::string found = lookIn(".", name);
  for (size_t i = 0; found.empty() && i < ui.dataDirs.size(); ++i) found = lookIn(ui.dataDirs[i], name);
  return found;
}

}  // namespace twinx
