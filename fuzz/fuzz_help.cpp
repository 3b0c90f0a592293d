// A help file: topics looked up and shown.
#include "fuzz/session.hpp"
#include "tui/help.hpp"

using namespace twinx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::writeFile("FUZZ.HLP", data, size);
  // These lookups run outside guarded, so an exception from them, even an IoFailure, escapes and
  // counts as a finding.
  for (const char* topic : {"General:", "OkIndex:", "CnvtIndex:", "Zz:"}) loadHelpTopic("FUZZ.HLP", topic);
  // A key request after the final Esc throws ScriptExhausted, which guarded accepts.
  fuzz::Session s("PgDn PgDn Down End PgUp Esc");
  fuzz::guarded([&] {
    std::filesystem::copy_file("FUZZ.HLP", "twinx.hlp", std::filesystem::copy_options::overwrite_existing);
    HELP(s.t.ui, "General:", 15, 1);
  });
  std::filesystem::remove("twinx.hlp");
  return 0;
}
