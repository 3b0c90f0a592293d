#pragma once
// Redrawing both record windows when the record layout changes.
#include "shell/twinx.hpp"

namespace twinx {

// The records in the layout of the analysed format file: the top window
// cleared and drawn; the bottom window too unless it shows the field list.
void redrawFormatLayout(Twinx& t);
// The records in the standard layout: names in columns 3 to 12, values from
// column 14; the bottom window shows the field list while it is up.
void redrawStandardLayout(Twinx& t);

}  // namespace twinx
