// Memo files: finding the memo file and reading memo texts.
//
// A memo field holds the number n of the memo's first block, as digits
// (blanks for no memo). Every memo file is cut into blocks; block 0 holds
// the file's header, and memo n starts at n * the block size.
//
// dBASE III .DBT: blocks of 512 bytes; the header is not read. The text
// runs from the start of block n up to the first byte 1A hex, across as
// many blocks as it takes.
//
// dBASE IV .DBT, little-endian:
//   header  offset size meaning
//            0      4   next free block (not read)
//           20      2   block size
//   block   offset size meaning
//            0      4   FF FF 08 00
//            4      4   length of the memo: these 8 bytes and the text
//            8      -   the text
//
// .FPT, big-endian:
//   header  offset size meaning
//            0      4   next free block (not read)
//            6      2   block size
//   block   offset size meaning
//            0      4   block type (not read)
//            4      4   length of the text
//            8      -   the text
//
// A .DBT of a table whose version byte names neither layout is read as
// dBASE IV when its header's block size is not 0 and block n starts
// FF FF 08 00, as dBASE III otherwise. A memo is read up to 5120 bytes;
// a block size of 0 or a length of 0 (or less) is an empty memo.
#include "table/memo.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

namespace twinx {

namespace {

constexpr int64_t kDBase3Block = 512;
// dBASE III blocks are read while the text holds no more than this: whole
// blocks of 512 bytes then stop once the 5120 bytes shown are read.
constexpr size_t kDBase3EnoughText = 5100;
// The header bytes read: enough for either block size.
constexpr size_t kMemoHeaderRead = 22;
constexpr size_t kDBase4BlockSizeAt = 20;
constexpr size_t kFptBlockSizeAt = 6;
// Every dBASE IV and .FPT block starts with 8 bytes, the memo's length at
// offset 4.
constexpr size_t kBlockHead = 8;
constexpr size_t kBlockLengthAt = 4;
constexpr std::string_view kDBase4Mark("\xff\xff\x08\x00", 4);
const char* const kTruncated = "        *** Memo truncated at line #100 ***";

uint32_t littleEndian(const unsigned char* p, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

uint32_t bigEndian(const unsigned char* p, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
  return v;
}

// `length` bytes at `offset`, fewer at the end of the file.
std::string readBytesAt(platform::File& file, int64_t offset, size_t length) {
  std::string bytes(length, '\0');
  int64_t got = file.readAt(offset, bytes.data(), static_cast<int64_t>(length));
  bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return bytes;
}

// dBASE III: the text runs up to the first byte 1A hex, read in blocks.
std::string readDBase3(platform::File& file, int64_t block) {
  std::string text;
  int64_t offset = block * kDBase3Block;
  while (text.size() <= kDBase3EnoughText) {
    std::string piece = readBytesAt(file, offset, kDBase3Block);
    if (piece.empty()) break;
    size_t end = piece.find('\x1a');
    text += piece.substr(0, end);
    if (end != std::string::npos || piece.size() < kDBase3Block) break;
    offset += kDBase3Block;
  }
  if (text.size() > kMostMemoText) text.resize(kMostMemoText);
  return text;
}

// dBASE IV and FoxPro: a block header of 8 bytes gives the length.
std::string readCounted(platform::File& file, MemoLayout layout, int64_t block) {
  std::string head = readBytesAt(file, 0, kMemoHeaderRead);
  if (head.size() < kMemoHeaderRead) return {};
  const auto* h = reinterpret_cast<const unsigned char*>(head.data());
  int64_t blockSize = layout == MemoLayout::FoxPro ? bigEndian(h + kFptBlockSizeAt, 2)
                                                   : littleEndian(h + kDBase4BlockSizeAt, 2);
  if (blockSize == 0) return {};
  int64_t offset = block * blockSize;
  std::string blockHead = readBytesAt(file, offset, kBlockHead);
  if (blockHead.size() < kBlockHead) return {};
  const auto* b = reinterpret_cast<const unsigned char*>(blockHead.data());
  int64_t length = layout == MemoLayout::FoxPro
                       ? int64_t{bigEndian(b + kBlockLengthAt, 4)}
                       : int64_t{littleEndian(b + kBlockLengthAt, 4)} - static_cast<int64_t>(kBlockHead);
  if (length <= 0) return {};
  return readBytesAt(file, offset + static_cast<int64_t>(kBlockHead),
                     static_cast<size_t>(std::min<int64_t>(length, kMostMemoText)));
}

// dBASE IV opens every block with FF FF 08 00; no dBASE III text starts so.
bool dBase4Block(platform::File& file, int64_t block) {
  std::string head = readBytesAt(file, kDBase4BlockSizeAt, 2);
  if (head.size() < 2) return false;
  const int64_t blockSize = littleEndian(reinterpret_cast<const unsigned char*>(head.data()), 2);
  return blockSize > 0 && readBytesAt(file, block * blockSize, kDBase4Mark.size()) == kDBase4Mark;
}

// The length of a cut of `length` bytes of `text` from `pos`, shortened so
// that the cut does not fall inside a UTF-8 character.
size_t characterBoundary(const std::string& text, size_t pos, size_t length) {
  const size_t end = pos + length;  // the first byte left for the next line
  auto continuation = [&](size_t i) { return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; };
  if (end >= text.size() || !continuation(end)) return length;
  size_t lead = end;
  while (lead > pos && end - lead < 3 && continuation(lead)) --lead;
  if (lead > pos && static_cast<unsigned char>(text[lead]) >= 0xC2) return lead - pos;
  return length;
}

// The same in a double-byte code page: the cut does not part a character's
// two bytes. The bytes are walked from `pos`, where a character starts.
size_t doubleByteBoundary(const std::string& text, size_t pos, size_t length, platform::CodePage page) {
  const size_t end = pos + length;
  for (size_t i = pos; i < end;) {
    const size_t step = platform::doubleByteLead(page, static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
    if (i + step > end) return i - pos;
    i += step;
  }
  return length;
}

// Whether the last byte of `line` is the second byte of a double-byte
// character (so that it is no dBASE soft return).
bool endsInDoubleByteCharacter(const std::string& line, platform::CodePage page) {
  bool second = false;
  for (size_t i = 0; i < line.size(); ++i) {
    second = false;
    if (platform::doubleByteLead(page, static_cast<unsigned char>(line[i])) && i + 1 < line.size()) {
      ++i;
      second = true;
    }
  }
  return second;
}

// Whether the last bytes of `line` form one whole UTF-8 character of more
// than one byte (so that its last byte is no dBASE soft return).
bool endsInUtf8Character(const std::string& line) {
  size_t start = line.size();
  while (start > 0 && line.size() - start < 4 &&
         (static_cast<unsigned char>(line[start - 1]) & 0xC0) == 0x80)
    --start;
  if (start == 0 || start == line.size()) return false;
  const std::vector<platform::Glyph> tail =
      platform::decodeText(std::string_view(line).substr(start - 1), platform::CodePage::Utf8);
  return !tail.empty() && tail[0].ch != platform::kReplacement;
}

}  // namespace

MemoLayout memoLayout(int version) {
  if (version == 0xF5) return MemoLayout::FoxPro;
  if (version == 0x8B) return MemoLayout::DBase4;
  if (version == 0x83) return MemoLayout::DBase3;
  return MemoLayout::DBaseByBlock;
}

std::string memoFileName(const std::string& tableName, int version) {
  std::string base = tableName.size() >= 3 ? tableName.substr(0, tableName.size() - 3) : tableName;
  return base + (memoLayout(version) == MemoLayout::FoxPro ? "fpt" : "dbt");
}

int64_t memoBlockNumber(const std::string& value) {
  size_t i = 0;
  while (i < value.size() && value[i] == ' ') ++i;
  bool negative = i < value.size() && value[i] == '-';
  if (i < value.size() && (value[i] == '-' || value[i] == '+')) ++i;
  double number = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) number = number * 10 + (value[i] - '0');
  if (i < value.size() && value[i] == '.') {
    double scale = 0.1;
    for (++i; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i, scale /= 10)
      number += (value[i] - '0') * scale;
  }
  number = std::floor(number + 0.5);
  number = std::min(number, static_cast<double>(std::numeric_limits<int32_t>::max()));
  return static_cast<int64_t>(negative ? -number : number);
}

std::string readMemo(platform::File& file, MemoLayout layout, int64_t block) {
  if (block <= 0 || !file.isOpen()) return {};
  if (layout == MemoLayout::DBaseByBlock)
    layout = dBase4Block(file, block) ? MemoLayout::DBase4 : MemoLayout::DBase3;
  return layout == MemoLayout::DBase3 ? readDBase3(file, block) : readCounted(file, layout, block);
}

std::vector<std::string> memoLines(const std::string& text, platform::CodePage page) {
  using platform::CodePage;
  const bool utf8 = page == CodePage::Utf8;
  const bool doubleByte =
      page == CodePage::Cp932 || page == CodePage::Cp936 || page == CodePage::Cp949 || page == CodePage::Cp950;
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    if (lines.size() == kMostMemoSlots - 1) {
      lines.push_back(kTruncated);
      break;
    }
    size_t lf = text.find('\n', pos);
    size_t candidate = lf == std::string::npos ? text.size() - pos : lf - pos + 1;
    size_t reach = lf == std::string::npos ? candidate + 2 : candidate;  // as if it had a line end
    if (reach > kMemoLineWidth) {
      std::string line = text.substr(pos, kMemoLineWidth);
      size_t blank = line.rfind(' ');
      if (blank != std::string::npos)
        line.resize(blank + 1);
      else if (utf8)
        line.resize(characterBoundary(text, pos, line.size()));
      else if (doubleByte)
        line.resize(doubleByteBoundary(text, pos, line.size(), page));
      lines.push_back(line);
      pos += line.size();
      continue;
    }
    std::string line = text.substr(pos, candidate);
    if (lf != std::string::npos) {
      // The line feed goes, and the return before it (13, or the soft
      // return 141); a bare line feed takes nothing else with it.
      line.pop_back();
      if (!line.empty() &&
          (line.back() == '\r' || (line.back() == '\x8d' && !(utf8 && endsInUtf8Character(line)) &&
                                    !(doubleByte && endsInDoubleByteCharacter(line, page)))))
        line.pop_back();
    }
    lines.push_back(line);
    pos += candidate;
  }
  return lines;
}

int memoSlotCount(const std::vector<std::string>& lines) {
  // Only a truncated memo has 100 lines, the notice being the last.
  if (lines.size() >= kMostMemoSlots) return static_cast<int>(kMostMemoSlots);
  return static_cast<int>(lines.size()) + 1;
}

bool useMemoFile(TableState& table) {
  if (table.MemoFile.isOpen() && table.MemoTableName == table.TableName) return true;
  forgetMemoFile(table);
  std::string name = memoFileName(table.TableName, table.TableVersion);
  if (!platform::fileExists(name) || platform::CANOPEN(name)) return false;
  if (!table.MemoFile.open(name, platform::File::Mode::Read)) return false;
  table.MemoTableName = table.TableName;
  table.MemoLayoutKind = static_cast<int>(memoLayout(table.TableVersion));
  return true;
}

void forgetMemoFile(TableState& table) {
  table.MemoFile.close();
  table.MemoTableName.clear();
}

}  // namespace twinx
