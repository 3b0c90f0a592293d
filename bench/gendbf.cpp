// Deterministic test tables for the benchmarks.
//
//   twinx_gendbf DIR RECORDS [SEED]
//
// writes into DIR:
//   T.DBF    the table in record order: NAME C(30), ADDRESS C(30), CITY C(20),
//            ZIP C(10), PHONE C(12), AMOUNT N(10,2); CITY holds one of 30
//            names
//   S.DBF    the same records with only a last name in NAME, drawn from
//            100 000 names with a skewed (Zipf-like, exponent 0.7)
//            distribution: the commonest covers about 1% of the records
//   Z.DBF    the same records as T.DBF sorted on ZIP (ties keep record
//            order)
//   U.TWI    an unsorted index on NAME, entries in record order, as File,
//            Index leaves it for the sorter
//   T.NDX    a dBASE III index on NAME
//   T.IDX    a FoxBase index on NAME
//   T.GRP, Z.GRP  the planted groups with their record numbers in T.DBF
//            and Z.DBF: one line per group, "E r1 r2 [r3]" for exact
//            duplicates, "N<field> r1 r2" for near duplicates
//
// Every base record has its own address (a permutation of the base index),
// so two records are equal in every byte only when they were planted as
// duplicates, and equal apart from one field only when they were planted as
// a near duplicate differing in that field.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "index/twi.hpp"

namespace {

uint64_t splitmix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

struct Rng {
  uint64_t state;
  uint64_t next() { return splitmix(state++); }
  uint64_t below(uint64_t n) { return next() % n; }
};

const char* const kSyllables[] = {"AB", "AL", "AN", "AR", "BA", "BE", "BO", "CA", "CO", "DA", "DE",
                                  "DO", "EL", "EN", "ER", "FA", "GA", "GO", "HA", "HE", "KA", "KO",
                                  "LA", "LE", "LI", "LO", "MA", "ME", "MI", "MO", "NA", "NE", "NO",
                                  "OR", "PA", "PE", "RA", "RE", "RO", "SA", "SE", "SO", "TA", "TE",
                                  "TO", "VA", "VE", "WI"};
constexpr int kSyl = sizeof kSyllables / sizeof kSyllables[0];
const char* const kLastTails[] = {"", "N", "S", "RT", "LL", "NSON", "MAN", "TON", "RD", "CK", "Y", "WSKI"};
constexpr int kTails = sizeof kLastTails / sizeof kLastTails[0];
const char* const kStreets[] = {"MAIN", "OAK", "PINE", "MAPLE", "CEDAR", "ELM", "WASHINGTON", "LAKE",
                                "HILL", "PARK", "RIVER", "CHURCH", "MILL", "SPRING", "NORTH", "SOUTH",
                                "WEST", "EAST", "HIGHLAND", "FOREST", "MEADOW", "SUNSET", "LINCOLN",
                                "JACKSON", "FRANKLIN"};
constexpr int kStreetNames = sizeof kStreets / sizeof kStreets[0];
const char* const kSuffixes[] = {"ST", "AVE", "RD", "DR", "LN", "CT", "BLVD", "WAY", "PL", "TER"};
constexpr int kSuffixCount = sizeof kSuffixes / sizeof kSuffixes[0];
// House numbers 1..9999 on 25 x 10 x 4 streets (the last factor a number
// prefix such as "2ND"): 9 999 000 distinct addresses.
constexpr uint64_t kHouses = 9999;
constexpr uint64_t kAddressSpace = kHouses * kStreetNames * kSuffixCount * 40;
constexpr uint64_t kPhoneSpace = 10000000000ULL;
const char* const kCities[] = {"SPRINGFIELD", "RIVERSIDE", "FRANKLIN", "GREENVILLE", "BRISTOL",
                               "CLINTON", "FAIRVIEW", "SALEM", "MADISON", "GEORGETOWN", "ARLINGTON",
                               "ASHLAND", "BURLINGTON", "CLAYTON", "DAYTON", "DOVER", "HUDSON",
                               "KINGSTON", "LEBANON", "MILFORD", "NEWPORT", "OXFORD", "TROY",
                               "WINCHESTER", "AUBURN", "CENTERVILLE", "MARION", "JACKSON",
                               "WASHINGTON", "CHESTER"};
constexpr int kCityCount = sizeof kCities / sizeof kCities[0];

// Field order and layout.
enum Field { Name = 1, Address, City, Zip, Phone, Amount };
struct FieldSpec {
  const char* name;
  char type;
  int length;
  int decimals;
};
const FieldSpec kFields[] = {{"NAME", 'C', 30, 0}, {"ADDRESS", 'C', 30, 0}, {"CITY", 'C', 20, 0},
                             {"ZIP", 'C', 10, 0},  {"PHONE", 'C', 12, 0},   {"AMOUNT", 'N', 10, 2}};
constexpr int kFieldCount = 6;
constexpr int kRecordLength = 1 + 30 + 30 + 20 + 10 + 12 + 10;
constexpr int kHeaderLength = 32 + 32 * kFieldCount + 1;
const char* const kFieldLetters = "?NACZPM";  // group tags N<letter>

// One record to write: the base it copies and how it differs.
struct Item {
  uint64_t time;     // position order
  uint32_t base;     // base record index
  uint32_t alt;      // unique alternative value index for ADDRESS and PHONE
  uint8_t variant;   // 0 exact, else the field that differs
  uint32_t group;    // planted group + 1, 0 for none
};

// The skewed last names: name k (0-based) has weight 1 / (k + 1)^0.7.
constexpr int kSkewedNames = 100000;
std::vector<double> skewedCumulative() {
  std::vector<double> c(kSkewedNames);
  double sum = 0;
  for (int k = 0; k < kSkewedNames; ++k) c[static_cast<size_t>(k)] = sum += 1.0 / std::pow(k + 1.0, 0.7);
  for (double& v : c) v /= sum;
  return c;
}

struct Generator {
  uint64_t seed;
  uint64_t bases;
  bool skewed = false;  // NAME holds a skewed last name only
  std::vector<double> cumulative = skewedCumulative();

  std::string skewedName(uint64_t h, bool other) const {
    const double u = static_cast<double>(h >> 11) / 9007199254740992.0;
    size_t k = static_cast<size_t>(std::lower_bound(cumulative.begin(), cumulative.end(), u) - cumulative.begin());
    if (k >= cumulative.size()) k = cumulative.size() - 1;
    if (other) k = (k + 1) % cumulative.size();
    // A distinct name per rank: three syllables and a tail.
    std::string s;
    uint64_t v = k;
    for (int i = 0; i < 3; ++i, v /= kSyl) s += kSyllables[v % kSyl];
    return s + kLastTails[v % kTails];
  }

  // Permutation of [0, space): multiplication by a unit modulo space.
  static uint64_t permute(uint64_t v, uint64_t mult, uint64_t space) {
    return (v % space * mult + 12345) % space;  // v, mult < 2^26: no overflow
  }

  void pad(char* out, const std::string& s, int len) const {
    int n = std::min<int>(len, static_cast<int>(s.size()));
    std::memcpy(out, s.data(), static_cast<size_t>(n));
    std::memset(out + n, ' ', static_cast<size_t>(len - n));
  }

  std::string name(uint64_t h, bool other) const {
    uint64_t last = h % (kSyl * kSyl * kTails);
    uint64_t first = (h >> 20) % (kSyl * kSyl);
    if (other) first = (first + 1 + (h >> 40) % (kSyl * kSyl - 1)) % (kSyl * kSyl);
    char initial = static_cast<char>('A' + (h >> 50) % 26);
    std::string s = std::string(kSyllables[last % kSyl]) + kSyllables[(last / kSyl) % kSyl] +
                    kLastTails[last / (kSyl * kSyl)] + ", " + kSyllables[first % kSyl] +
                    kSyllables[first / kSyl] + " " + initial;
    return s;
  }

  std::string address(uint64_t index) const {
    uint64_t a = permute(index, 1000003, kAddressSpace);
    uint64_t house = a % kHouses + 1;
    a /= kHouses;
    const char* street = kStreets[a % kStreetNames];
    a /= kStreetNames;
    const char* suffix = kSuffixes[a % kSuffixCount];
    a /= kSuffixCount;
    std::string s = std::to_string(house) + " ";
    if (a > 0) {
      static const char* const ord[] = {"ST", "ND", "RD", "TH"};
      s += std::to_string(a) + (a % 10 >= 1 && a % 10 <= 3 && a / 10 != 1 ? ord[a % 10 - 1] : ord[3]) + " ";
    }
    return s + street + " " + suffix;
  }

  void record(const Item& it, char* out) const {
    uint64_t h = splitmix(seed * 0x100000001b3ULL ^ it.base);
    uint64_t h2 = splitmix(h);
    out[0] = ' ';
    char* p = out + 1;
    pad(p, skewed ? skewedName(h, it.variant == Name) : name(h, it.variant == Name), 30);
    p += 30;
    pad(p, address(it.variant == Address ? it.alt : it.base), 30);
    p += 30;
    uint64_t city = h2 % kCityCount;
    if (it.variant == City) city = (city + 1) % kCityCount;
    pad(p, kCities[city], 20);
    p += 20;
    uint64_t zip5 = 10000 + (h2 >> 8) % 30000, plus4 = (h2 >> 24) % 10000;
    if (it.variant == Zip) plus4 = (plus4 + 1) % 10000;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%05llu-%04llu", static_cast<unsigned long long>(zip5),
                  static_cast<unsigned long long>(plus4));
    std::memcpy(p, buf, 10);
    p += 10;
    uint64_t phone = permute(it.variant == Phone ? it.alt : it.base, 7777777, kPhoneSpace);
    std::snprintf(buf, sizeof buf, "%03llu-%03llu-%04llu", static_cast<unsigned long long>(phone / 10000000),
                  static_cast<unsigned long long>(phone / 10000 % 1000),
                  static_cast<unsigned long long>(phone % 10000));
    std::memcpy(p, buf, 12);
    p += 12;
    uint64_t cents = (h2 >> 40) % 10000000;
    if (it.variant == Amount) cents = (cents + 1) % 10000000;
    std::snprintf(buf, sizeof buf, "%7llu.%02llu", static_cast<unsigned long long>(cents / 100),
                  static_cast<unsigned long long>(cents % 100));
    std::memcpy(p, buf, 10);
  }
};

[[noreturn]] void fail(const std::string& what) {
  std::perror(what.c_str());
  std::exit(1);
}

FILE* create(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) fail(path);
  std::setvbuf(f, nullptr, _IOFBF, 1 << 22);
  return f;
}

void put16(std::string& s, size_t at, uint32_t v) {
  s[at] = static_cast<char>(v & 0xff);
  s[at + 1] = static_cast<char>((v >> 8) & 0xff);
}
void put32(std::string& s, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) s[at + k] = static_cast<char>((v >> (8 * k)) & 0xff);
}
void put32be(std::string& s, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) s[at + k] = static_cast<char>((v >> (8 * (3 - k))) & 0xff);
}

std::string dbfHeader(uint32_t records) {
  std::string h(kHeaderLength, '\0');
  h[0] = 3;
  h[1] = 126;
  h[2] = 12;
  h[3] = 20;
  put32(h, 4, records);
  put16(h, 8, kHeaderLength);
  put16(h, 10, kRecordLength);
  for (int f = 0; f < kFieldCount; ++f) {
    size_t at = 32 + 32 * static_cast<size_t>(f);
    std::memcpy(h.data() + at, kFields[f].name, std::strlen(kFields[f].name));
    h[at + 11] = kFields[f].type;
    h[at + 16] = static_cast<char>(kFields[f].length);
    h[at + 17] = static_cast<char>(kFields[f].decimals);
  }
  h[kHeaderLength - 1] = '\r';
  return h;
}

void writeTable(const std::string& path, const Generator& g, const std::vector<Item>& items,
                const std::vector<uint32_t>& order) {
  FILE* f = create(path);
  std::string head = dbfHeader(static_cast<uint32_t>(order.size()));
  std::fwrite(head.data(), 1, head.size(), f);
  char rec[kRecordLength];
  for (uint32_t k : order) {
    g.record(items[k], rec);
    std::fwrite(rec, 1, kRecordLength, f);
  }
  std::fputc(0x1a, f);
  if (std::fclose(f) != 0) fail(path);
}

// Keys of the index on NAME with their record numbers, sorted as dBASE and
// FoxBase keep them: by key, then by record number.
struct KeyEntry {
  char key[30];
  uint32_t rec;
};

void writeTwi(const std::string& path, const std::vector<KeyEntry>& inRecordOrder) {
  FILE* f = create(path);
  std::string head = twinx::twi::headerImage(std::string("NAME\0\0\0\0\0\0", 10), 38);
  put16(head, twinx::twi::kStatusOffset, twinx::twi::kWritten);
  put32(head, twinx::twi::kFileLengthOffset, static_cast<uint32_t>(255 + 34 * inRecordOrder.size()));
  std::fwrite(head.data(), 1, head.size(), f);
  std::string e(34, '\0');
  for (const KeyEntry& k : inRecordOrder) {
    std::memcpy(e.data(), k.key, 30);
    put32(e, 30, k.rec);
    std::fwrite(e.data(), 1, 34, f);
  }
  if (std::fclose(f) != 0) fail(path);
}

// dBASE III: 512-byte pages, page 0 the header; key record of 40 bytes
// (child page, record number, 30 key bytes and 2 filler bytes), 12 per page.
void writeNdx(const std::string& path, const std::vector<KeyEntry>& sorted) {
  constexpr int kSize = 40, kPerPage = 12;
  std::vector<std::string> pages(1, std::string(512, '\0'));
  struct Child {
    uint32_t page;
    const KeyEntry* last;
  };
  std::vector<Child> level;
  for (size_t k = 0; k < sorted.size(); k += kPerPage) {
    std::string page(512, '\0');
    size_t n = std::min<size_t>(kPerPage, sorted.size() - k);
    put32(page, 0, static_cast<uint32_t>(n));
    for (size_t i = 0; i < n; ++i) {
      size_t at = 4 + i * kSize;
      put32(page, at + 4, sorted[k + i].rec);
      std::memcpy(page.data() + at + 8, sorted[k + i].key, 30);
    }
    level.push_back({static_cast<uint32_t>(pages.size()), &sorted[k + n - 1]});
    pages.push_back(page);
  }
  // Interior levels: up to 13 children, the last one after the entries.
  while (level.size() > 1) {
    std::vector<Child> up;
    for (size_t k = 0; k < level.size(); k += kPerPage + 1) {
      std::string page(512, '\0');
      size_t n = std::min<size_t>(kPerPage + 1, level.size() - k);
      put32(page, 0, static_cast<uint32_t>(n - 1));
      for (size_t i = 0; i < n; ++i) {
        size_t at = 4 + i * kSize;
        put32(page, at, level[k + i].page);
        if (i + 1 < n) std::memcpy(page.data() + at + 8, level[k + i].last->key, 30);
      }
      up.push_back({static_cast<uint32_t>(pages.size()), level[k + n - 1].last});
      pages.push_back(page);
    }
    level.swap(up);
  }
  std::string& h = pages[0];
  put32(h, 0, level.empty() ? 0 : level[0].page);
  put32(h, 4, static_cast<uint32_t>(pages.size()));
  put16(h, 12, 30);
  put16(h, 14, kPerPage);
  put16(h, 18, kSize);
  std::memcpy(h.data() + 24, "NAME", 4);
  FILE* f = create(path);
  for (const std::string& p : pages) std::fwrite(p.data(), 1, 512, f);
  if (std::fclose(f) != 0) fail(path);
}

// FoxBase: 512-byte nodes at byte offsets, entries of the key and a
// big-endian pointer, 14 per node; leaves first (from offset 512), linked
// left and right, then the interior levels, the root last.
void writeIdx(const std::string& path, const std::vector<KeyEntry>& sorted) {
  constexpr int kSize = 34, kPerNode = 14;
  std::vector<std::string> nodes(1, std::string(512, '\0'));
  struct Child {
    uint32_t offset;
    const KeyEntry* last;
  };
  std::vector<Child> level;
  const size_t leaves = (sorted.size() + kPerNode - 1) / kPerNode;
  for (size_t l = 0; l < leaves; ++l) {
    std::string node(512, '\0');
    size_t k = l * kPerNode, n = std::min<size_t>(kPerNode, sorted.size() - k);
    put16(node, 0, 2);
    put16(node, 2, static_cast<uint32_t>(n));
    put32(node, 4, l == 0 ? 0xffffffffu : static_cast<uint32_t>(512 * l));
    put32(node, 8, l + 1 == leaves ? 0xffffffffu : static_cast<uint32_t>(512 * (l + 2)));
    for (size_t i = 0; i < n; ++i) {
      std::memcpy(node.data() + 12 + i * kSize, sorted[k + i].key, 30);
      put32be(node, 12 + i * kSize + 30, sorted[k + i].rec);
    }
    level.push_back({static_cast<uint32_t>(512 * nodes.size()), &sorted[k + n - 1]});
    nodes.push_back(node);
  }
  while (level.size() > 1) {
    std::vector<Child> up;
    for (size_t k = 0; k < level.size(); k += kPerNode) {
      std::string node(512, '\0');
      size_t n = std::min<size_t>(kPerNode, level.size() - k);
      put16(node, 2, static_cast<uint32_t>(n));
      put32(node, 4, 0xffffffffu);
      put32(node, 8, 0xffffffffu);
      for (size_t i = 0; i < n; ++i) {
        std::memcpy(node.data() + 12 + i * kSize, level[k + i].last->key, 30);
        put32be(node, 12 + i * kSize + 30, level[k + i].offset);
      }
      up.push_back({static_cast<uint32_t>(512 * nodes.size()), level[k + n - 1].last});
      nodes.push_back(node);
    }
    level.swap(up);
  }
  if (!level.empty()) {
    std::string& root = nodes[level[0].offset / 512];
    put16(root, 0, static_cast<uint32_t>(static_cast<uint8_t>(root[0]) | 1));
  }
  std::string& h = nodes[0];
  put32(h, 0, level.empty() ? 512 : level[0].offset);
  put32(h, 4, 0xffffffffu);
  put32(h, 8, static_cast<uint32_t>(512 * nodes.size()));
  put16(h, 12, 30);
  std::memcpy(h.data() + 16, "NAME", 4);
  FILE* f = create(path);
  for (const std::string& n : nodes) std::fwrite(n.data(), 1, 512, f);
  if (std::fclose(f) != 0) fail(path);
}

void writeGroups(const std::string& path, const std::vector<std::vector<uint32_t>>& members,
                 const std::vector<uint8_t>& kind, const std::vector<uint32_t>& recordOf) {
  FILE* f = create(path);
  for (size_t g = 0; g < members.size(); ++g) {
    if (kind[g] == 0)
      std::fputs("E", f);
    else
      std::fprintf(f, "N%c", kFieldLetters[kind[g]]);
    std::vector<uint32_t> recs;
    for (uint32_t item : members[g]) recs.push_back(recordOf[item]);
    std::sort(recs.begin(), recs.end());
    for (uint32_t r : recs) std::fprintf(f, " %u", r);
    std::fputc('\n', f);
  }
  if (std::fclose(f) != 0) fail(path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: twinx_gendbf DIR RECORDS [SEED]\n", stderr);
    return 2;
  }
  const std::string dir = argv[1];
  const uint64_t total = std::strtoull(argv[2], nullptr, 10);
  const uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
  if (total < 100 || total > 20000000) {
    std::fputs("twinx_gendbf: RECORDS must lie between 100 and 20000000\n", stderr);
    return 2;
  }
  // Planted: 2% exact copies (one group in ten holds two copies), 1% near
  // copies spread over the six fields.
  const uint64_t exactGroups = total / 55;  // 10% triples: copies = 1.1 x groups ~ 2%
  const uint64_t nearGroups = total / 100;
  const uint64_t tripleEvery = 10;
  uint64_t planted = 0;
  for (uint64_t g = 0; g < exactGroups; ++g) planted += g % tripleEvery == 0 ? 2 : 1;
  planted += nearGroups;
  const uint64_t bases = total - planted;
  Generator gen{seed, bases};
  Rng rng{seed * 7919 + 17};

  std::vector<Item> items;
  items.reserve(total);
  constexpr uint64_t kSlot = 1024;
  for (uint64_t b = 0; b < bases; ++b)
    items.push_back({b * kSlot + kSlot / 2, static_cast<uint32_t>(b), 0, 0, 0});

  // Distinct sources, none used twice.
  std::vector<uint32_t> pool(bases);
  for (uint64_t b = 0; b < bases; ++b) pool[b] = static_cast<uint32_t>(b);
  uint64_t drawn = 0;
  auto drawSource = [&] {
    uint64_t k = drawn + rng.below(bases - drawn);
    std::swap(pool[drawn], pool[k]);
    return pool[drawn++];
  };
  std::vector<std::vector<uint32_t>> members;
  std::vector<uint8_t> kind;
  uint32_t nextAlt = static_cast<uint32_t>(bases);
  auto plant = [&](uint8_t variant, int copies) {
    uint32_t s = drawSource();
    uint32_t g = static_cast<uint32_t>(members.size());
    members.push_back({s});
    kind.push_back(variant);
    items[s].group = g + 1;
    for (int c = 0; c < copies; ++c) {
      uint64_t from = items[s].time + 1, to = bases * kSlot;
      Item copy{from + rng.below(to - from), s, 0, variant, g + 1};
      if (variant == Address || variant == Phone) copy.alt = nextAlt++;
      members[g].push_back(static_cast<uint32_t>(items.size()));
      items.push_back(copy);
    }
  };
  for (uint64_t g = 0; g < exactGroups; ++g) plant(0, g % tripleEvery == 0 ? 2 : 1);
  for (uint64_t g = 0; g < nearGroups; ++g) plant(static_cast<uint8_t>(1 + g % kFieldCount), 1);

  // Record order: by time; items[k] gets record number recordOf[k].
  std::vector<uint32_t> order(items.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = static_cast<uint32_t>(k);
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    return items[a].time != items[b].time ? items[a].time < items[b].time : a < b;
  });
  std::vector<uint32_t> recordOf(items.size());
  for (size_t r = 0; r < order.size(); ++r) recordOf[order[r]] = static_cast<uint32_t>(r + 1);
  // The sources of near copies and exact groups: members[g][0] is an item
  // index, as are the copies.

  writeTable(dir + "/T.DBF", gen, items, order);
  writeGroups(dir + "/T.GRP", members, kind, recordOf);
  gen.skewed = true;
  writeTable(dir + "/S.DBF", gen, items, order);
  gen.skewed = false;

  // Keys on NAME, in record order, then sorted by key and record number.
  std::vector<KeyEntry> keys(order.size());
  char rec[kRecordLength];
  std::vector<uint64_t> zipOf(order.size());
  for (size_t r = 0; r < order.size(); ++r) {
    gen.record(items[order[r]], rec);
    std::memcpy(keys[r].key, rec + 1, 30);
    keys[r].rec = static_cast<uint32_t>(r + 1);
    zipOf[r] = std::strtoull(std::string(rec + 81, 5).c_str(), nullptr, 10) * 10000 +
               std::strtoull(std::string(rec + 87, 4).c_str(), nullptr, 10);
  }
  writeTwi(dir + "/U.TWI", keys);
  std::vector<KeyEntry> sorted = keys;
  std::sort(sorted.begin(), sorted.end(), [](const KeyEntry& a, const KeyEntry& b) {
    int c = std::memcmp(a.key, b.key, 30);
    return c != 0 ? c < 0 : a.rec < b.rec;
  });
  keys.clear();
  keys.shrink_to_fit();
  writeNdx(dir + "/T.NDX", sorted);
  writeIdx(dir + "/T.IDX", sorted);
  sorted.clear();
  sorted.shrink_to_fit();

  // The copy sorted on ZIP, ties in record order.
  std::vector<uint32_t> byZip(order.size());
  for (size_t r = 0; r < byZip.size(); ++r) byZip[r] = static_cast<uint32_t>(r);
  std::stable_sort(byZip.begin(), byZip.end(), [&](uint32_t a, uint32_t b) { return zipOf[a] < zipOf[b]; });
  std::vector<uint32_t> zOrder(byZip.size()), zRecordOf(items.size());
  for (size_t z = 0; z < byZip.size(); ++z) {
    zOrder[z] = order[byZip[z]];
    zRecordOf[zOrder[z]] = static_cast<uint32_t>(z + 1);
  }
  writeTable(dir + "/Z.DBF", gen, items, zOrder);
  writeGroups(dir + "/Z.GRP", members, kind, zRecordOf);

  uint64_t exactCopies = 0;
  for (size_t g = 0; g < members.size(); ++g)
    if (kind[g] == 0) exactCopies += members[g].size() - 1;
  std::printf("generated %llu records (%llu bytes each): %llu exact duplicates in %llu groups, %llu near duplicates\n",
              static_cast<unsigned long long>(total), static_cast<unsigned long long>(kRecordLength),
              static_cast<unsigned long long>(exactCopies), static_cast<unsigned long long>(exactGroups),
              static_cast<unsigned long long>(nearGroups));
  return 0;
}
