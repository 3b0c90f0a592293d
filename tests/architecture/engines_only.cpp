// The engines linked with the platform layer alone. It opens the table
// named on the command line and reads every record, so that the test runs
// what it linked; the exit status says whether that worked.
#include <cstdio>
#include <string>

#include "table/dbf.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: twinx_engines_only TABLE\n");
    return 2;
  }
  twinx::TableState table;
  table.TableName = argv[1];
  if (twinx::OPENDBF(table) != twinx::TableOpened || table.RecCount <= 0) return 1;
  std::string record;
  for (int64_t n = 1; n <= table.RecCount; ++n)
    if (!twinx::readRecord(table, n, record)) return 1;
  std::printf("%lld records\n", static_cast<long long>(table.RecCount));
  return 0;
}
