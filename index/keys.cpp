#include "index/keys.hpp"

#include <algorithm>
#include <cstring>

#include "platform/text.hpp"

namespace twinx {

namespace {

// Soundex digit of each letter A..Z.
constexpr char kSoundexDigits[] = "01230120022455012623010202";

inline bool isAlnumAscii(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The coding itself over `len` bytes; returns the number of digits written.
// `previous` holds the last letter's digit or the last non-letter itself,
// both as characters, and starts as none (-1). A digit is never written
// ahead of the byte being read, so `dest` may be `source`.
int soundexInto(const char* source, int len, char* dest) {
  int previous = -1;
  int count = 0;
  for (int k = 0; k < len; ++k) {
    char c = upperAscii(source[k]);
    if (c >= 'A' && c <= 'Z') {
      char d = kSoundexDigits[c - 'A'];
      if (d != '0' && d != previous) dest[count++] = d;
      previous = d;
    } else {
      previous = static_cast<unsigned char>(c);
    }
  }
  return count;
}

// The letters and digits of text[0..len) in place: kept in order from the
// first byte, then blanks up to `len`.
void alnumInPlace(char* text, int len) {
  int end = len;
  while (end > 0 && text[end - 1] == ' ') --end;
  int n = 0;
  for (int k = 0; k < end; ++k) {
    if (isAlnumAscii(text[k])) text[n++] = text[k];
  }
  std::memset(text + n, ' ', static_cast<size_t>(len - n));
}

}  // namespace

int SOUNDEXCODE(const std::string& source, std::string& dest) {
  if (source.empty()) return 0;
  if (dest.size() != source.size()) return -1;
  return soundexInto(source.data(), static_cast<int>(source.size()), dest.data());
}

std::string ALNUMONLY(const std::string& text) {
  size_t end = text.find_last_not_of(' ');
  end = end == std::string::npos ? 0 : end + 1;
  std::string result;
  result.reserve(text.size());
  for (size_t k = 0; k < end; ++k) {
    if (isAlnumAscii(text[k])) result += text[k];
  }
  result.append(text.size() - end, ' ');
  return result;
}

void makeKeyInto(const char* record, int recordLen, int fieldPos, int fieldLen, bool soundex,
                 bool alnum, char* out) {
  if (fieldLen <= 0 || fieldLen > kMaxKeyLength) return;
  // The field's bytes upper-cased straight into `out`, in one loop the
  // compiler vectorises; a record too short for the field reads blanks past
  // its end. Soundex and letters-and-digits then rework `out` in place.
  const int from = fieldPos - 1;
  if (from < 0) {
    for (int k = 0; k < fieldLen; ++k) {
      int at = from + k;
      out[k] = (at >= 0 && at < recordLen) ? upperAscii(record[at]) : ' ';
    }
  } else {
    const int inside = std::clamp(recordLen - from, 0, fieldLen);
    for (int k = 0; k < inside; ++k) {
      char c = record[from + k];
      out[k] = static_cast<char>(c - ((c >= 'a' && c <= 'z') ? 32 : 0));
    }
    std::memset(out + inside, ' ', static_cast<size_t>(fieldLen - inside));
  }
  if (soundex) {
    const int digits = soundexInto(out, fieldLen, out);
    std::memset(out + digits, ' ', static_cast<size_t>(fieldLen - digits));
  } else if (alnum) {
    alnumInPlace(out, fieldLen);
  }
}

std::string MAKEKEY(const std::string& record, int fieldPos, int fieldLen, bool soundex,
                    bool alnum) {
  if (fieldLen <= 0) return {};
  fieldLen = std::min(fieldLen, kMaxKeyLength);
  std::string key(static_cast<size_t>(fieldLen), ' ');
  makeKeyInto(record.data(), static_cast<int>(record.size()), fieldPos, fieldLen, soundex, alnum,
              key.data());
  return key;
}

}  // namespace twinx
