#pragma once
// Keys of index entries: the Soundex coding, the letters-and-digits reduction
// and the key of one record.
#include <string>

namespace twinx {

// Writes the Soundex digits of `source` into `dest` from its first position
// and returns their number: 0 for an empty source, -1 (nothing written) when
// the two texts differ in length. Unlike the common Soundex, the first letter
// is coded like the others, the code is neither cut nor padded, and any
// letter of digit 0 or any non-letter between two letters of one digit lets
// that digit be written again.
int SOUNDEXCODE(const std::string& source, std::string& dest);

// The letters and digits of `text` in order, followed by as many blanks as
// trailed the text.
std::string ALNUMONLY(const std::string& text);

// The key of a record: `fieldLen` bytes from the 1-based position
// `fieldPos`, upper-cased (a..z), then Soundex-coded (code digits, then
// blanks) or reduced to letters and digits (padded with blanks), or neither.
std::string MAKEKEY(const std::string& record, int fieldPos, int fieldLen, bool soundex,
                    bool alnum);

// The longest key a TWI file holds: its key length field, key length + 8,
// is a signed 16-bit number. Longer character fields cannot be indexed.
constexpr int kMaxKeyLength = 32767 - 8;

// MAKEKEY into `out` (fieldLen bytes) from raw record bytes, without
// allocating; the builder calls this once per record. fieldLen is
// 1..kMaxKeyLength.
void makeKeyInto(const char* record, int recordLen, int fieldPos, int fieldLen, bool soundex,
                 bool alnum, char* out);

}  // namespace twinx
