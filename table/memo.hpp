#pragma once
// Memo files: .DBT of two kinds and .FPT.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/codepage.hpp"
#include "platform/files.hpp"
#include "table/state.hpp"

namespace twinx {

// DBaseByBlock is a .DBT of a table whose version byte does not say which
// dBASE layout it has: a block that starts FF FF 08 00 is read as dBASE IV,
// any other as dBASE III.
enum class MemoLayout { DBase3 = 0, DBase4 = 1, FoxPro = 2, DBaseByBlock = 3 };

// The most bytes of a memo text read, the most lines (slots) of a memo and
// the width of a memo line.
constexpr size_t kMostMemoText = 5120;
constexpr size_t kMostMemoSlots = 100;
constexpr size_t kMemoLineWidth = 67;

// Which memo file a table of version byte `version` has, and its name:
// the table name without its last three characters, then "fpt" or "dbt".
MemoLayout memoLayout(int version);
std::string memoFileName(const std::string& tableName, int version);

// The block number held by a memo field's value (blanks, or digits right
// aligned or zero padded), rounded to a whole 32-bit number; 0 when the
// record has no memo.
int64_t memoBlockNumber(const std::string& value);

// The text of memo `block`, at most 5120 bytes; empty when the block lies
// beyond the file or the file's block size is 0.
std::string readMemo(platform::File& file, MemoLayout layout, int64_t block);

// The lines of a memo text as the viewer shows them: at most 100 slots of
// at most 67 characters, the 100th being the truncation notice when the
// text holds more. The number of slots S is lines + 1 (100 when
// truncated).
// In a UTF-8 memo a line cut for its length never ends inside a
// character, and a character ending in byte 8D hex is no soft return.
std::vector<std::string> memoLines(const std::string& text,
                                   platform::CodePage page = platform::CodePage::Cp437);
int memoSlotCount(const std::vector<std::string>& lines);

// Opens the memo file of the table open in `table` unless it is open for
// it already (the memo file stays open between views); false when it is
// missing or cannot be opened.
bool useMemoFile(TableState& table);
// Close the memo file (loading parameters closes every file).
void forgetMemoFile(TableState& table);

}  // namespace twinx
