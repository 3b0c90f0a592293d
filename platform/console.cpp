/*
 * Turns the compact key notation of scripts into key texts and plays them back as a console.
 * parseKeyScript yields each key with its typed-ahead flag, push appends them to keys_, and poll,
 * wait and discardWaiting move the one index next_ through that list. Read entries stay in the
 * list, so a later push carries on where reading stopped, even after the script had run out.
 */
#include "platform/console.hpp"

#include <map>

#include "platform/cp437.hpp"

namespace platform {

namespace {

const std::map<std::string, Key>& namedKeys() {
  static const std::map<std::string, Key> names = {
      {"Enter", "\r"},
      {"Esc", "\x1b"},
      {"Tab", "\t"},
      {"BS", "\b"},
      {"Space", " "},
      {"ShiftTab", extendedKey(keys::ShiftTab)},
      {"Up", extendedKey(keys::Up)},
      {"Down", extendedKey(keys::Down)},
      {"Left", extendedKey(keys::Left)},
      {"Right", extendedKey(keys::Right)},
      {"Home", extendedKey(keys::Home)},
      {"End", extendedKey(keys::End)},
      {"PgUp", extendedKey(keys::PgUp)},
      {"PgDn", extendedKey(keys::PgDn)},
      {"Ins", extendedKey(keys::Ins)},
      {"Del", extendedKey(keys::Del)},
      {"CtrlLeft", extendedKey(keys::CtrlLeft)},
      {"CtrlRight", extendedKey(keys::CtrlRight)},
      {"CtrlEnd", extendedKey(keys::CtrlEnd)},
      {"F1", extendedKey(keys::F1)},
      {"F2", extendedKey(keys::F2)},
      {"F3", extendedKey(keys::F3)},
      {"F4", extendedKey(keys::F4)},
      {"F5", extendedKey(keys::F5)},
      {"F6", extendedKey(keys::F6)},
      {"F7", extendedKey(keys::F7)},
      {"F8", extendedKey(keys::F8)},
      {"F9", extendedKey(keys::F9)},
      {"F10", extendedKey(keys::F10)},
  };
  return names;
}

}  // namespace

std::vector<std::pair<Key, bool>> parseKeyScript(const std::string& script) {
  std::vector<std::pair<Key, bool>> out;
  size_t i = 0;
  while (i < script.size()) {
    if (script[i] == ' ') {
      ++i;
      continue;
    }
    bool ahead = false;
    // A ! is a prefix only when something other than a blank follows; alone it is the key itself,
    // and "!!" is a typed-ahead !.
    if (script[i] == '!' && i + 1 < script.size() && script[i + 1] != ' ') {
      ahead = true;
      ++i;
    }
    if (script[i] == '"') {
      size_t end = script.find('"', i + 1);
      if (end == std::string::npos) throw std::invalid_argument("unterminated text in key script");
      // The flag holds for the whole text: !"ab" gives two typed-ahead keys.
      for (char c : utf8ToCp437(script.substr(i + 1, end - i - 1))) out.push_back({Key(1, c), ahead});
      i = end + 1;
      continue;
    }
    size_t end = script.find(' ', i);
    if (end == std::string::npos) end = script.size();
    std::string word = script.substr(i, end - i);
    i = end;
    auto it = namedKeys().find(word);
    if (it != namedKeys().end()) {
      out.push_back({it->second, ahead});
      continue;
    }
    std::string cp = utf8ToCp437(word);
    // Names were tried first, so the rest must convert to exactly one byte: é passes although it
    // has two bytes in UTF-8, F11 gives three and throws.
    if (cp.size() != 1) throw std::invalid_argument("unknown key in script: " + word);
    out.push_back({cp, ahead});
  }
  return out;
}

ScriptedConsole::ScriptedConsole(const std::string& script) { push(script); }

void ScriptedConsole::push(const std::string& script) {
  // Parsing ends before the first key is appended, so a script that throws leaves keys_ unchanged.
  for (auto& [key, ahead] : parseKeyScript(script)) keys_.push_back({key, ahead});
}

std::optional<Key> ScriptedConsole::poll() {
  // An unflagged key at the head holds back the flagged ones behind it until wait() takes it.
  if (next_ < keys_.size() && keys_[next_].typedAhead) return keys_[next_++].key;
  return std::nullopt;
}

void ScriptedConsole::discardWaiting() {
  ++discards;
  while (next_ < keys_.size() && keys_[next_].typedAhead) ++next_;
}

Key ScriptedConsole::wait() {
  if (next_ >= keys_.size()) throw ScriptExhausted{};
  return keys_[next_++].key;
}

}  // namespace platform
