#pragma once
// The ten search parameters: their defaults, the dialog items that their
// values disable, and the value changes of the toggle items.
#include <array>
#include <string>

#include "params/state.hpp"

namespace twinx {

// The search type of parameter 8, as its text starts: "Auto," an
// automatic search that leaves the exclude field out, any other "A" an
// automatic one, anything else interactive.
enum class SearchType { Interactive, Automatic, AutoExclude };
SearchType searchType(const ParamState& params);
inline bool isAutomatic(SearchType type) { return type != SearchType::Interactive; }

// Params(1)..Params(10) at their defaults (Params(0) is left alone).
void setDefaultParams(ParamState& params);

// Disabled marks of the dialog items 1..10 (element 0 unused), from the
// current values: the Exclude Field only for "Auto, Exclude...", no Sort
// Field while an index gives the order, no search fields, Soundex or
// Alphanumeric only for an automatic search (which compares whole records).
std::array<bool, 11> disabledParamItems(const std::array<std::string, 11>& params);

// "NO" becomes "YES", anything else "NO".
std::string toggledYesNo(const std::string& value);
// Interactive -> Automatic -> Auto, Exclude... -> Interactive; other values stay.
std::string nextSearchType(const std::string& value);

// A field-name value padded with NUL to the 10 characters of a stored name.
std::string paddedFieldName(const std::string& value);

}  // namespace twinx
