#include "table/screens/fieldpick.hpp"

#include <algorithm>

#include "platform/codepage.hpp"

namespace twinx {

std::vector<PickField> pickFields(const TableState& table) {
  std::vector<PickField> fields;
  const int count = std::clamp(table.FieldCount, 0, 128);
  for (int k = 1; k <= count; ++k) {
    const std::string full = table.FieldTable[k].name();
    const std::string name = full.substr(0, full.find('\0'));
    PickField f{name, table.FieldTable[k].type() == 'M', {}};
    // A name of other letters shows them as the table's code page has them.
    if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
      f.glyphs = platform::decodeGlyphs(name, table.TableCodePage);
    fields.push_back(std::move(f));
  }
  return fields;
}

}  // namespace twinx
