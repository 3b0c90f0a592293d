#include "table/screens/fieldpick.hpp"

#include <algorithm>

namespace twinx {

std::vector<PickField> pickFields(const TableState& table) {
  std::vector<PickField> fields;
  const int count = std::clamp(table.FieldCount, 0, 128);
  for (int k = 1; k <= count; ++k) {
    const std::string name = table.FieldTable[k].name();
    fields.push_back({name.substr(0, name.find('\0')), table.FieldTable[k].type() == 'M'});
  }
  return fields;
}

}  // namespace twinx
