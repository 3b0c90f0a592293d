#pragma once
// The code page a table's text is written in, for showing it: the /CP:
// option, else the .cpg file beside the table (as GIS tools write it), else
// the language driver byte of the header (offset 29), else 437.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/codepage.hpp"
#include "table/state.hpp"

namespace twinx {

// The code page a language driver byte names; nothing for 0 and for the
// values no writer uses or whose code page cannot be shown.
std::optional<platform::CodePage> languageDriverCodePage(uint8_t driver);
// The .cpg file of a table: its name without the extension, then ".cpg".
std::string cpgFileName(const std::string& tableName);
// The code page of the table just opened (TableName, TableHeader and
// CommandCodePage set).
platform::CodePage tableCodePage(const TableState& table);
// What the Info box shows: "1252", "UTF-8".
std::string codePageText(const TableState& table);

}  // namespace twinx
