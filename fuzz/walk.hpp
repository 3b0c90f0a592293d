#pragma once
// A bounded walk of the index in use with every cursor command.
#include "index/cursor.hpp"
#include "shell/twinx.hpp"

namespace twinx::fuzz {

inline void walkCursor(Twinx& t) {
  int64_t top = 0, bottom = 0;
  std::string key;
  int status = 0;
  auto command = [&](int c, const std::string& k = "") {
    key = k;
    status = c;
    cursorCommand(t, c, top, bottom, key, status);
  };
  command(cursor::FirstEntry);
  for (int i = 0; i < 300 && status != cursor::End; ++i) command(cursor::NextPair);
  command(cursor::FirstEntry);
  for (int i = 0; i < 100 && status != cursor::End; ++i) command(cursor::NextEntry);
  for (int i = 0; i < 100 && status != cursor::End; ++i) command(cursor::PrevEntry);
  command(cursor::SkipEntry, "3");
  command(cursor::NewTop);
  command(cursor::NextPair);
  command(cursor::Init);
  command(cursor::NextPair);
}

}  // namespace twinx::fuzz
