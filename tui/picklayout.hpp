#pragma once
// The arithmetic of a pick box: slot width, gap, columns and pages.
#include <string>
#include <vector>

namespace twinx {

struct PickLayout {
  int width = 0;    // longest entry
  int gap = 1;      // blanks between columns
  int columns = 1;  // columns per page
  int rows = 1;     // entries per column
  int perPage() const { return columns * rows; }
};

// Layout of the entries `items` in a box whose frame lies on rows
// top/bottom and columns left/right.
PickLayout pickLayout(const std::vector<std::string>& items, int top, int left, int bottom, int right);
// Column of the page's j-th column (1-based).
int pickColumn(const PickLayout& layout, int left, int j);
// The first entry shown: kept from `first`, 1 when all entries fit, else
// moved by whole columns until `current` is on the page.
int pickFirstShown(const PickLayout& layout, int first, int current, int n);
// The file box's columns for n names.
std::pair<int, int> fileBoxColumns(int n);

}  // namespace twinx
