#pragma once
// Index files for tests: TWI files from a list of entries, and FoxBase .IDX
// files laid out node by node as FoxBase lays them out.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "index/twi.hpp"
#include "shell/twinx.hpp"

namespace twinx::test {

using Entry = std::pair<std::string, int64_t>;  // key, record number

inline std::string le32(int64_t v) {
  std::string s(4, '\0');
  for (int k = 0; k < 4; ++k) s[static_cast<size_t>(k)] = static_cast<char>(v >> (8 * k));
  return s;
}
inline std::string be32(int64_t v) {
  std::string s(4, '\0');
  for (int k = 0; k < 4; ++k) s[static_cast<size_t>(k)] = static_cast<char>(v >> (24 - 8 * k));
  return s;
}

// A TWI file of `entries` (keys all `keyLen` long) with status word `status`.
inline std::string twiImage(int keyLen, const std::vector<Entry>& entries, int status = 2,
                            const std::string& field = "NAME") {
  std::string image = twi::headerImage(field, keyLen + 8);
  twi::putInt16(reinterpret_cast<uint8_t*>(image.data()) + twi::kStatusOffset, status);
  for (const auto& [key, rec] : entries) image += key + le32(rec);
  return image;
}

// The entries of a TWI file image.
inline std::vector<Entry> twiEntries(const std::string& image) {
  std::vector<Entry> out;
  if (image.size() < 255) return out;
  const int e = twi::getInt16(reinterpret_cast<const uint8_t*>(image.data()) + 13) - 4;
  for (size_t at = 255; e > 4 && at + static_cast<size_t>(e) <= image.size(); at += static_cast<size_t>(e)) {
    out.push_back({image.substr(at, static_cast<size_t>(e - 4)),
                   twi::getInt32(reinterpret_cast<const uint8_t*>(image.data()) + at + e - 4)});
  }
  return out;
}

// One node of an .IDX file: attribute (2 leaf, 3 root and leaf, 0 or 1
// interior), entries (key, record number or child byte offset), and the
// byte offsets of its neighbours (-1 none).
struct IdxNode {
  int attr = 2;
  std::vector<Entry> entries;
  int64_t left = -1;
  int64_t right = -1;
};

// An .IDX file: the header (root offset, key length, expression) and the
// nodes at offsets 512, 1024, ... in the order given.
inline std::string idxImage(int keyLen, int64_t rootOffset, const std::vector<IdxNode>& nodes,
                            const std::string& expression = "LAST") {
  std::string image(512, '\0');
  image.replace(0, 4, le32(rootOffset));
  image.replace(4, 4, le32(-1));
  image.replace(8, 4, le32(512 * static_cast<int64_t>(nodes.size() + 1)));
  image[12] = static_cast<char>(keyLen);
  image.replace(16, expression.size(), expression);
  for (const auto& n : nodes) {
    std::string node(512, '\0');
    node[0] = static_cast<char>(n.attr);
    node[2] = static_cast<char>(n.entries.size());
    node.replace(4, 4, le32(n.left));
    node.replace(8, 4, le32(n.right));
    size_t at = 12;
    for (const auto& [key, pointer] : n.entries) {
      std::string k = key;
      k.resize(static_cast<size_t>(keyLen), ' ');
      node.replace(at, k.size() + 4, k + be32(pointer));
      at += k.size() + 4;
    }
    image += node;
  }
  return image;
}

// Leaves at 512, 1024, ... linked both ways, under one interior root
// placed after them (or, for one leaf, a root that is also the leaf).
inline std::string idxLeaves(int keyLen, const std::vector<std::vector<Entry>>& leaves) {
  std::vector<IdxNode> nodes;
  const int64_t count = static_cast<int64_t>(leaves.size());
  for (int64_t k = 0; k < count; ++k) {
    IdxNode leaf;
    leaf.attr = count == 1 ? 3 : 2;
    leaf.entries = leaves[static_cast<size_t>(k)];
    leaf.left = k == 0 ? -1 : 512 * k;
    leaf.right = k == count - 1 ? -1 : 512 * (k + 2);
    nodes.push_back(leaf);
  }
  if (count == 1) return idxImage(keyLen, 512, nodes);
  IdxNode root;
  root.attr = 1;
  for (int64_t k = 0; k < count; ++k)
    root.entries.push_back({leaves[static_cast<size_t>(k)].back().first, 512 * (k + 1)});
  nodes.push_back(root);
  return idxImage(keyLen, 512 * (count + 1), nodes);
}

}  // namespace twinx::test

namespace twinx::test {

// One page of an .NDX file: entries of (left child page, record, key),
// the child page after the last entry, and the two bytes that follow the
// 16-bit key count (dBASE III leaves left-over bytes there).
struct NdxEntry {
  int64_t child;
  int64_t record;
  std::string key;
};
struct NdxPage {
  std::vector<NdxEntry> entries;
  int64_t lastChild = 0;
  int countHigh = 0;
  int countOverride = -1;  // a key count to store instead of the real one
};

// An .NDX file: header page 0, then pages 1, 2, ... in the order given.
inline std::string ndxImage(int keyLen, int64_t root, const std::vector<NdxPage>& pages,
                            const std::string& expression = "LAST", int keyRecordSize = 0) {
  const int size = keyRecordSize ? keyRecordSize : keyLen + 8;
  std::string image(512, '\0');
  image.replace(0, 4, le32(root));
  image.replace(4, 4, le32(static_cast<int64_t>(pages.size()) + 1));
  image[12] = static_cast<char>(keyLen);
  image[18] = static_cast<char>(size);
  image[19] = static_cast<char>(size >> 8);
  image.replace(24, expression.size(), expression);
  for (const auto& p : pages) {
    std::string page(512, '\0');
    int count = p.countOverride >= 0 ? p.countOverride : static_cast<int>(p.entries.size());
    page[0] = static_cast<char>(count);
    page[1] = static_cast<char>(count >> 8);
    page[2] = static_cast<char>(p.countHigh);
    page[3] = static_cast<char>(p.countHigh >> 8);
    size_t at = 4;
    for (const auto& e : p.entries) {
      std::string key = e.key;
      key.resize(static_cast<size_t>(size - 8), ' ');
      page.replace(at, static_cast<size_t>(size), le32(e.child) + le32(e.record) + key);
      at += static_cast<size_t>(size);
    }
    if (at + 4 <= 512) page.replace(at, 4, le32(p.lastChild));
    image += page;
  }
  return image;
}

}  // namespace twinx::test
