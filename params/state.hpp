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
  TableParam = 0,  // the table the parameters belong to
  Search1Param,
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

  // The values that the search and the report ask about.
  bool soundex() const { return Params[SoundexParam] != "NO"; }
  bool alphanumeric() const { return Params[AlnumParam] != "NO"; }
  // The report destination: "None", a printer ("LPT1:") or a .DEL file.
  const std::string& reportDestination() const { return Params[ReportParam]; }
  // "None" is the one destination without lines; a report file may well be
  // named NIGHTLY.DEL.
  bool reported() const { return Params[ReportParam] != "None"; }
};

}  // namespace twinx
