#pragma once
// The search parameters, the parameter file name and the report destination.
#include <array>
#include <string>

#include "platform/files.hpp"

namespace twinx {

// The value of a parameter that names nothing (no field, index or format).
inline const std::string NotDefined = "Not defined";

// Parameter numbers: the index of each parameter in ParamState::Params.
enum ParamNo {
  Search1Param = 1,
  Search2Param,
  SortParam,
  IndexParam,
  FormatParam,
  SoundexParam,
  AlnumParam,
  SearchTypeParam,
  ExcludeParam,
  ReportParam
};

struct ParamState {
  std::array<std::string, 11> Params;  // 0 = table name, 1..10 the parameters
  int Search1FieldNo = 0;
  int Search2FieldNo = 0;
  int SortFieldNo = 0;
  int ExcludeFieldNo = 0;
  std::string ParamFileName;
  std::string FmtName;
  // The deletion report.
  platform::File ReportFile;
  int ReportError = 0;
  // Goto, Advance: the count last accepted.
  std::string LastAdvance;
};

}  // namespace twinx
