/*
 * Keeps the rules for parameter values as plain functions on their texts, without touching screen
 * or files. The texts themselves are the state: the strings nextSearchType hands out are the ones
 * searchType and disabledParamItems later test, so their spelling must agree.
 */
#include "params/paramrules.hpp"

namespace twinx {

namespace {
const std::string AutoExclude = "Auto, Exclude...";
}

SearchType searchType(const ParamState& params) {
  const std::string& type = params.Params[SearchTypeParam];
  // Tested before the plain "A", because "Auto, Exclude..." begins with both.
  if (type.starts_with("Auto,")) return SearchType::AutoExclude;
  if (type.starts_with("A")) return SearchType::Automatic;
  return SearchType::Interactive;
}

void setDefaultParams(ParamState& params) {
  // Only the texts are reset here; the field numbers held beside them keep their values.
  for (int k : {Search1Param, Search2Param, SortParam, IndexParam, FormatParam, ExcludeParam}) {
    params.Params[k] = NotDefined;
  }
  params.Params[SoundexParam] = "NO";
  params.Params[AlnumParam] = "NO";
  params.Params[SearchTypeParam] = "Interactive";
  params.Params[ReportParam] = "None";
}

std::array<bool, 11> disabledParamItems(const std::array<std::string, 11>& params) {
  std::array<bool, 11> disabled{};
  disabled[ExcludeParam] = params[SearchTypeParam] != AutoExclude;
  disabled[SortParam] = params[IndexParam] != NotDefined;
  // The prefix covers both "Automatic" and "Auto, Exclude...".
  const bool automatic = params[SearchTypeParam].starts_with("Auto");
  for (int k : {Search1Param, Search2Param, SoundexParam, AlnumParam}) disabled[k] = automatic;
  return disabled;
}

std::string toggledYesNo(const std::string& value) { return value == "NO" ? "YES" : "NO"; }

std::string nextSearchType(const std::string& value) {
  if (value == "Interactive") return "Automatic";
  if (value == "Automatic") return AutoExclude;
  if (value == AutoExclude) return "Interactive";
  return value;
}

std::string paddedFieldName(const std::string& value) {
  std::string padded = value;
  // A 4-character name gains six NULs; one of 10 or more is returned uncut.
  if (padded.size() < 10) padded.resize(10, '\0');
  return padded;
}

}  // namespace twinx
