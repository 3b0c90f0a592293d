// A memo file of each kind beside a table with a memo field: the block read
// for block numbers from the input, the viewer's line splitting and the
// viewer itself.
#include "fuzz/session.hpp"
#include "table/memo.hpp"

using namespace twinx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // First byte: the memo kind; second: the block asked for.
  const MemoLayout layout = static_cast<MemoLayout>(data[0] % 3);
  const int64_t block = data[1];
  fuzz::writeFile("MEMO.BIN", data + 2, size - 2);
  fuzz::Session s("Esc Esc Esc");
  fuzz::guarded([&] {
    platform::File file;
    if (!file.open("MEMO.BIN", platform::File::Mode::Read)) return;
    std::string text = readMemo(file, layout, block);
    memoSlotCount(memoLines(text));
    memoLines(std::string(reinterpret_cast<const char*>(data), size));
  });
  // The viewer over a table of the matching version with its memo file.
  static constexpr const char* kTables[] = {"tests/data/table/pydbf/PEOPLE3M.DBF",
                                            "tests/data/table/xbase64/PEOPLE4M.DBF",
                                            "tests/data/table/pydbf/PEOPLEFP.DBF"};
  static constexpr const char* kMemos[] = {"TABLE.DBT", "TABLE.DBT", "TABLE.FPT"};
  const int kind = static_cast<int>(layout);
  fuzz::copyFile(kTables[kind], "TABLE.DBF");
  std::filesystem::rename("MEMO.BIN", kMemos[kind]);
  fuzz::guarded([&] {
    if (!s.openTable("TABLE.DBF")) return;
    FIRSTMEMOFIELD(s.t.table);
    MEMOVIEW(s.t, std::to_string(block), 1);
  });
  std::filesystem::remove(kMemos[kind]);
  return 0;
}
