// Opening an index. INDEXTYPE tells the kinds apart by their first page,
// and CONVERTNDX reads dBASE .NDX files as follows:
//
// .NDX header, page 0 (bytes 0..511):
//   offset  size  meaning
//        0     4  root page number, little-endian
//        4     4  pages in the file as the header counts them (used for
//                 the progress only); INDEXTYPE takes a file whose 32-bit
//                 number at 8 is above 0 for dBASE IV, else dBASE III
//       18     2  key record size S: child page, record number and key
//                 (9 .. 504, or the file is not usable)
//       24   488  key expression, ending at a zero byte; dBASE ends it at
//                 its first blank as well (INDEXTYPE: a first byte of
//                 40..121 marks a dBASE index)
//
// .NDX node: page n at byte n * 512.
//   offset  size  meaning
//        0     2  key count, little-endian (the two bytes after it are not
//                 part of it), held to the (512 - 8) / S records that fit
//        4     .  the key records, S bytes each:
//                   0  4  child page (little-endian); below 1 in a leaf
//                   4  4  record number (little-endian; four blanks: 0)
//                   8  .  S - 8 key bytes
//                 after the last of them, the first 4 bytes of one more
//                 record: the page right of every key (0: none)
// A leaf's records go into the TWI file in order, key then record number;
// the children are walked after the leaf records of their node.
#include "index/open.hpp"

#include <algorithm>
#include <vector>

#include "index/cursor.hpp"
#include "index/twi.hpp"
#include "platform/replacement.hpp"
#include "platform/text.hpp"

namespace twinx {

namespace {

constexpr int64_t kPage = kIndexPage;
// The first page of a foreign index.
constexpr int kFoxExpressionOffset = 16;
// The option bits of a FoxBase header; a compact index keeps its keys
// compressed in nodes of another layout, which the cursor cannot read.
constexpr int kFoxOptionsOffset = 14;
constexpr uint8_t kFoxCompact = 0x20;
constexpr int kNdxExpressionOffset = 24;
constexpr int kExpressionBytes = 488;
constexpr int kNdxRootOffset = 0;
constexpr int kNdxPagesOffset = 4;
constexpr int kNdxVersionOffset = 8;  // above 0: dBASE IV
constexpr int kNdxKeyRecordSizeOffset = 18;
// A key expression starts with a byte of this range.
constexpr uint8_t kExpressionFirst = 40, kExpressionLast = 121;
// An .NDX node: the key count, then key records from offset 4 of S bytes:
// child page, record number, key.
constexpr int kNdxRecords = 4;
constexpr int kNdxChild = 0, kNdxRecordNo = 4, kNdxKey = 8;
// What a node holds besides its key records: the count and the last child.
constexpr int kNdxNodeOverhead = kNdxRecords + 4;
// The smallest usable key record: child page, record number, one key byte.
constexpr int kNdxMinKeyRecord = kNdxKey + 1;

// The TWI signature: kind, key length field and the field name as key.
IndexType twiKind(IndexState& ix, const uint8_t* head, size_t got) {
  twi::Header h = twi::readHeader(head, got);
  if (!h.valid || got < static_cast<size_t>(twi::kNameOffset + 20))
    return {IndexKind::None, IndexProblem::NotCompatible, {}};
  ix.KeyLenField = h.keyLenField;
  return {IndexKind::Twi, IndexProblem::None,
          withoutTrailingBlanks(
              std::string(reinterpret_cast<const char*>(head + twi::kNameOffset), 20))};
}

// The key expression of a foreign header, or empty when it has none.
std::string foreignExpression(const uint8_t* head, bool foxBase) {
  const char* text =
      reinterpret_cast<const char*>(head + (foxBase ? kFoxExpressionOffset : kNdxExpressionOffset));
  std::string area(text, kExpressionBytes);
  size_t zero = area.find('\0');
  if (foxBase) return (zero == std::string::npos || zero == 0) ? "" : area.substr(0, zero);
  // A dBASE expression ends at its first blank; the bytes after its zero
  // byte are left-over memory and are not part of it.
  std::string expr = zero == std::string::npos ? area : area.substr(0, zero);
  size_t blank = expr.find(' ');
  if (blank != std::string::npos && blank > 0) return upperAscii(expr.substr(0, blank));
  if (zero == std::string::npos || zero == 0) return "";
  return upperAscii(expr);
}


// Conversion of one .NDX file.
struct NdxWalk {
  platform::File ndx;
  int keyRecordSize = 0;
  int64_t totalPages = 0;  // as the header says, for the progress only
  int64_t pagesInFile = 0;
  int64_t visited = 0;
  std::vector<bool> seen;
  std::string out;
  bool damaged = false;
  bool abandoned = false;  // Esc, and Yes to "Stop building the index?"
};

constexpr int kMaxDepth = 64;
constexpr size_t kFlushBytes = 64 * 1024;

void flushOutput(IndexState& ix, NdxWalk& w) {
  if (!w.out.empty() && !ix.IndexFile.append(w.out.data(), static_cast<int64_t>(w.out.size())))
    w.damaged = true;
  w.out.clear();
}

// Appends the leaf entries under `page` in key order. A page outside the
// file, one seen before or a tree deeper than any real index marks the
// file damaged and ends the walk. Each page asks whether to stop first,
// then reports the pages walked.
void WALKNDX(IndexState& ix, NdxWalk& w, Progress& progress, int64_t page, int depth) {
  if (w.damaged || w.abandoned) return;
  if (progress.stopRequested()) {
    w.abandoned = true;
    return;
  }
  if (page < 1 || page >= w.pagesInFile || w.seen[static_cast<size_t>(page)] || depth > kMaxDepth) {
    w.damaged = true;
    return;
  }
  w.seen[static_cast<size_t>(page)] = true;
  ++w.visited;
  progress.advance(w.visited, w.totalPages);
  std::vector<uint8_t> node(kPage);
  if (w.ndx.readAt(page * kPage, node.data(), kPage) != kPage) {
    w.damaged = true;
    return;
  }
  // The key count is a 16-bit word (dBASE III writes two unrelated bytes
  // after it), held to the entries that fit in the page.
  const int size = w.keyRecordSize;
  int count = std::min<int>(node[0] | (node[1] << 8),
                           static_cast<int>((kPage - kNdxNodeOverhead) / size));
  auto entry = [&](int i) { return node.data() + kNdxRecords + static_cast<ptrdiff_t>(i) * size; };
  for (int i = 0; i < count; ++i) {
    const uint8_t* e = entry(i);
    if (twi::getInt32(e + kNdxChild) < 1) {
      w.out.append(reinterpret_cast<const char*>(e + kNdxKey), static_cast<size_t>(size - kNdxKey));
      uint8_t rec[4];
      bool blanks =
          std::all_of(e + kNdxRecordNo, e + kNdxKey, [](uint8_t b) { return b == ' '; });
      twi::putInt32(rec, blanks ? 0 : twi::getInt32(e + kNdxRecordNo));
      w.out.append(reinterpret_cast<const char*>(rec), 4);
      if (w.out.size() >= kFlushBytes) flushOutput(ix, w);
    }
  }
  for (int i = 0; i < count && !w.damaged && !w.abandoned; ++i) {
    int32_t child = twi::getInt32(entry(i));
    if (child != 0) WALKNDX(ix, w, progress, child, depth + 1);
  }
  int32_t last = twi::getInt32(entry(count));
  if (last != 0 && !w.damaged && !w.abandoned) WALKNDX(ix, w, progress, last, depth + 1);
}

}  // namespace

std::string twiNameFor(const std::string& indexName) {
  size_t base = indexName.find_last_of("/\\");
  base = base == std::string::npos ? 0 : base + 1;
  size_t dot = indexName.find('.', base);
  std::string dir = indexName.substr(0, base);
  if (dot == std::string::npos) return dir + "TWI";
  return indexName.substr(0, dot + 1) + "TWI";
}

std::string_view indexProblemText(IndexProblem problem) {
  switch (problem) {
    case IndexProblem::CantOpen: return "can't be opened.";
    case IndexProblem::NotCompatible: return "not Dbase-compatible.";
    case IndexProblem::None: break;
  }
  return "";
}

IndexType INDEXTYPE(IndexState& ix, const std::string& name) {
  ix.IndexFile.close();
  IndexType type;
  std::vector<uint8_t> head(kPage);
  int64_t got = 0;
  if (platform::CANOPEN(name) || !ix.IndexFile.open(name, platform::File::Mode::Read)) {
    type.problem = IndexProblem::CantOpen;
  } else if ((got = ix.IndexFile.readAt(0, head.data(), kPage)) >= 13 &&
             twi::hasSignature(head.data(), static_cast<size_t>(got))) {
    type = twiKind(ix, head.data(), static_cast<size_t>(got));
  } else if (got < kPage) {
    type.problem = IndexProblem::NotCompatible;
  } else {
    auto startsExpression = [](uint8_t b) { return b >= kExpressionFirst && b <= kExpressionLast; };
    const bool fox = startsExpression(head[kFoxExpressionOffset]);
    if (fox && (head[kFoxOptionsOffset] & kFoxCompact)) {
      type.problem = IndexProblem::NotCompatible;
    } else if (fox) {
      type.kind = IndexKind::FoxBase;
    } else if (startsExpression(head[kNdxExpressionOffset])) {
      type.kind = twi::getInt32(head.data() + kNdxVersionOffset) > 0 ? IndexKind::DBase4
                                                                      : IndexKind::DBase3;
    } else {
      type.problem = IndexProblem::NotCompatible;
    }
    if (type.usable()) {
      type.keyExpression = withoutTrailingBlanks(foreignExpression(head.data(), fox));
      if (type.keyExpression.empty()) type = {IndexKind::None, IndexProblem::NotCompatible, {}};
    }
  }
  if (type.keyExpression.size() > 20) type.keyExpression = type.keyExpression.substr(0, 20) + "...";
  return type;
}

void CURSORRESET(IndexState& ix) { IDXCURSOR(ix).reset(); }

void readFirstEntry(IndexState& ix) {
  const int keyLen = std::max(0, ix.KeyLenField - 8);
  std::vector<uint8_t> e(static_cast<size_t>(keyLen + 4));
  if (ix.IndexFile.readAt(twi::kHeaderSize, e.data(), keyLen + 4) == keyLen + 4) {
    ix.FirstKey.assign(reinterpret_cast<const char*>(e.data()), static_cast<size_t>(keyLen));
    ix.FirstRecNo = twi::getInt32(e.data() + keyLen);
  } else {
    ix.FirstKey.assign(static_cast<size_t>(keyLen), ' ');
    ix.FirstRecNo = 0;
  }
}

NdxConversion CONVERTNDX(IndexState& ix, const std::string& ndxName, const std::string& twiName,
                         Progress& progress) {
  ix.IndexFile.close();
  NdxWalk w;
  if (platform::CANOPEN(ndxName) || !w.ndx.open(ndxName, platform::File::Mode::Read))
    return NdxConversion::CantOpen;
  std::vector<uint8_t> head(kPage);
  bool usable = w.ndx.readAt(0, head.data(), kPage) == kPage;
  w.keyRecordSize = twi::getInt16(head.data() + kNdxKeyRecordSizeOffset);
  w.totalPages = static_cast<uint32_t>(twi::getInt32(head.data() + kNdxPagesOffset));
  w.pagesInFile = w.ndx.size() / kPage;
  // A key record holds the child page, the record number and a key byte at
  // least, and one of them must fit in a page.
  usable = usable && w.keyRecordSize >= kNdxMinKeyRecord &&
           w.keyRecordSize <= kPage - kNdxNodeOverhead;
  // The TWI file is written beside the file of its name and takes its
  // place once complete: a conversion stopped, failed or cut off leaves a
  // TWI file already there as it was.
  platform::StagedFile staged;
  if (usable) {
    if (staged.create(platform::osPath(twiName)) != 0 ||
        !ix.IndexFile.open(staged.path(), platform::File::Mode::ReadWrite))
      return NdxConversion::CantOpen;
    // The key expression up to its zero byte, blank padded: dBASE leaves
    // whatever its memory held after the zero byte.
    std::string name(reinterpret_cast<const char*>(head.data() + kNdxExpressionOffset), 20);
    name.resize(std::min(name.find('\0'), name.size()));
    name.resize(20, ' ');
    std::string image = twi::headerImage("", w.keyRecordSize);
    std::copy(name.begin(), name.end(), image.begin() + twi::kNameOffset);
    ix.IndexFile.writeAt(0, image.data(), static_cast<int64_t>(image.size()));
    w.seen.assign(static_cast<size_t>(std::max<int64_t>(w.pagesInFile, 1)), false);
    try {
      WALKNDX(ix, w, progress, static_cast<uint32_t>(twi::getInt32(head.data() + kNdxRootOffset)), 0);
      flushOutput(ix, w);
    } catch (...) {
      // The program ends in the middle (a signal in batch mode, a failed
      // write): a part of the index must not stay to be taken for all of it.
      ix.IndexFile.close();
      throw;
    }
  }
  if (!usable || w.damaged || w.abandoned) {
    ix.IndexFile.close();
    return w.abandoned ? NdxConversion::Stopped : NdxConversion::NotCompatible;
  }
  // The file stays open as IndexFile under its new name.
  if (staged.publish() != 0) {
    ix.IndexFile.close();
    return NdxConversion::CantOpen;
  }
  ix.KeyLenField = w.keyRecordSize;
  return NdxConversion::Converted;
}

}  // namespace twinx
