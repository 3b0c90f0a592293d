#pragma once
// The fields of a table as the field list offers them.
#include <vector>

#include "table/state.hpp"
#include "tui/pick.hpp"

namespace twinx {

// Fields 1..FieldCount of `table` (at most 128) for PICKFIELD: their names
// without the trailing NULs (in the table's code page), memo fields marked.
std::vector<PickField> pickFields(const TableState& table);

}  // namespace twinx
