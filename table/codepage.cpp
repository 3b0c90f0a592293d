/*
 * Finds the code page a table's text is written in. tableCodePage asks its sources in a fixed
 * order, the command line, the .cpg file beside the table and the header's language driver byte,
 * and the first that gives a page wins. It needs TableName and TableHeader filled in and changes
 * nothing; the caller stores the result in TableCodePage, which codePageText reads.
 */
#include "table/codepage.hpp"

#include "platform/files.hpp"

namespace twinx {

using platform::CodePage;

// A driver byte not listed, 0 included, gives no page, which leaves the fallback to the caller.
std::optional<CodePage> languageDriverCodePage(uint8_t driver) {
  switch (driver) {
    case 0x01: case 0x09: case 0x0B: case 0x0D: case 0x0F: case 0x11: case 0x15: case 0x18:
    case 0x19: case 0x1B:
      return CodePage::Cp437;
    case 0x02: case 0x0A: case 0x0E: case 0x10: case 0x12: case 0x14: case 0x16: case 0x1A:
    case 0x1D: case 0x25: case 0x37:
      return CodePage::Cp850;
    case 0x03: case 0x57: case 0x58: case 0x59:
      return CodePage::Cp1252;
    case 0x04: return CodePage::Mac10000;
    case 0x08: case 0x17: case 0x66: return CodePage::Cp865;
    case 0x1C: case 0x6C: return CodePage::Cp863;
    case 0x1F: case 0x22: case 0x23: case 0x40: case 0x64: case 0x87: return CodePage::Cp852;
    case 0x24: return CodePage::Cp860;
    case 0x26: case 0x65: return CodePage::Cp866;
    case 0x50: case 0x7C: return CodePage::Cp874;
    case 0x67: return CodePage::Cp861;
    case 0x6A: case 0x86: return CodePage::Cp737;
    case 0x6B: case 0x88: return CodePage::Cp857;
    case 0x96: return CodePage::Mac10007;
    case 0x97: return CodePage::Mac10029;
    case 0x98: return CodePage::Mac10006;
    case 0xC8: return CodePage::Cp1250;
    case 0xC9: return CodePage::Cp1251;
    case 0xCA: return CodePage::Cp1254;
    case 0xCB: return CodePage::Cp1253;
    case 0xCC: return CodePage::Cp1257;
    case 0x13: case 0x7B: return CodePage::Cp932;
    case 0x4D: case 0x7A: return CodePage::Cp936;
    case 0x4E: case 0x79: return CodePage::Cp949;
    case 0x4F: case 0x78: return CodePage::Cp950;
    // 0x68 (895, Kamenicky) and 0x69 (620, Mazovia) are DOS pages without a
    // table here: such tables show as 437.
    default: return std::nullopt;
  }
}

// A dot counts only after the last separator: "data/cust.dbf" gives "data/cust.cpg", but
// "a.b/cust" gives "a.b/cust.cpg".
std::string cpgFileName(const std::string& tableName) {
  const size_t sep = tableName.find_last_of("\\/");
  const size_t dot = tableName.rfind('.');
  const bool hasExtension = dot != std::string::npos && (sep == std::string::npos || dot > sep);
  return (hasExtension ? tableName.substr(0, dot) : tableName) + ".cpg";
}

namespace {

// The code page the .cpg file beside the table names: its first line.
std::optional<CodePage> cpgCodePage(const std::string& tableName) {
  const std::string name = cpgFileName(tableName);
  if (!platform::fileExists(name)) return std::nullopt;
  platform::File file;
  if (!file.open(name, platform::File::Mode::Read)) return std::nullopt;
  char text[64];
  const int64_t n = file.readAt(0, text, sizeof text);
  if (n <= 0) return std::nullopt;
  std::string line(text, static_cast<size_t>(n));
  // A UTF-8 byte order mark would otherwise become part of the name looked up.
  if (line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
  // Without a line end find_first_of returns npos, and the whole text is kept.
  line = line.substr(0, line.find_first_of("\r\n"));
  return platform::codePageNamed(line);
}

}  // namespace

CodePage tableCodePage(const TableState& table) {
  if (table.CommandCodePage) return *table.CommandCodePage;
  if (auto page = cpgCodePage(table.TableName)) return *page;
  // Byte 29 exists only in a header of at least 30 bytes; a shorter one goes straight to 437.
  if (table.TableHeader.size() > 29)
    if (auto page = languageDriverCodePage(table.TableHeader[29])) return *page;
  return CodePage::Cp437;
}

std::string codePageText(const TableState& table) { return platform::codePageName(table.TableCodePage); }

}  // namespace twinx
