// SQLite's file formats, as far as salvaging the prefs table needs them: the database header, the
// free list, table-leaf pages and their cells and records, and the write-ahead log's frames.

#include "platform/store/page_scan.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>

namespace tv {

namespace {

uint32_t Be32(std::string_view s, size_t at) {
  if (at + 4 > s.size()) return 0;
  const auto b = [&](size_t k) { return uint32_t(static_cast<unsigned char>(s[at + k])); };
  return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}
uint32_t Be16(std::string_view s, size_t at) {
  if (at + 2 > s.size()) return 0;
  return uint32_t(static_cast<unsigned char>(s[at])) << 8 | uint32_t(static_cast<unsigned char>(s[at + 1]));
}

// A varint at `at` within [at, end); false when it runs past the end.
bool Varint(std::string_view s, size_t& at, size_t end, uint64_t& out) {
  out = 0;
  for (int i = 0; i < 9; ++i) {
    if (at >= end || at >= s.size()) return false;
    const unsigned char c = static_cast<unsigned char>(s[at++]);
    if (i == 8) {
      out = (out << 8) | c;
      return true;
    }
    out = (out << 7) | (c & 0x7f);
    if (!(c & 0x80)) return true;
  }
  return true;
}

bool PowerOfTwoPageSize(uint32_t n) { return n >= 512 && n <= 65536 && (n & (n - 1)) == 0; }

size_t SerialSize(uint64_t t) {
  static const size_t kInt[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
  if (t < 10) return kInt[t];
  if (t >= 12) return size_t((t - 12) / 2);
  return std::numeric_limits<size_t>::max();  // 10, 11: reserved
}

// One cell of a table-leaf page: a record of a text key and one value.
bool ParseCell(std::string_view page, size_t at, size_t usable, std::string& key, KeyValues::Value& value) {
  uint64_t payload = 0, rowid = 0;
  if (!Varint(page, at, usable, payload) || !Varint(page, at, usable, rowid)) return false;
  // Payloads that spill onto overflow pages are left alone: keys and settings are short.
  if (payload > usable - 35 || at + payload > usable) return false;
  const size_t end = at + size_t(payload);
  size_t h = at;
  uint64_t headerSize = 0;
  if (!Varint(page, h, end, headerSize) || headerSize < 2 || at + headerSize > end) return false;
  uint64_t types[3];
  int n = 0;
  while (h < at + headerSize) {
    if (n == 3) return false;
    if (!Varint(page, h, at + size_t(headerSize), types[n++])) return false;
  }
  if (n != 2) return false;
  size_t body = at + size_t(headerSize);
  const uint64_t keyType = types[0], valueType = types[1];
  if (keyType < 13 || keyType % 2 == 0) return false;  // the key is a text
  const size_t keyLen = SerialSize(keyType);
  const size_t valueLen = SerialSize(valueType);
  if (valueLen == std::numeric_limits<size_t>::max() || body + keyLen + valueLen != end) return false;
  if (keyLen == 0 || keyLen > 1024) return false;
  key.assign(page.substr(body, keyLen));
  if (key.find('\0') != std::string::npos) return false;
  body += keyLen;
  if (valueType >= 1 && valueType <= 6) {
    int64_t v = static_cast<signed char>(page[body]);
    for (size_t k = 1; k < valueLen; ++k) v = (v << 8) | static_cast<unsigned char>(page[body + k]);
    value = int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
  } else if (valueType == 8 || valueType == 9) {
    value = int32_t(valueType - 8);
  } else if (valueType >= 12) {
    value = std::string(page.substr(body, valueLen));  // text, or a blob read as text
  } else {
    return false;  // NULL or a float: not written by this store
  }
  return true;
}

void ScanLeaf(std::string_view page, size_t headerAt, size_t usable, std::map<std::string, KeyValues::Value>& out,
              bool replace) {
  if (headerAt + 8 > page.size() || page[headerAt] != 0x0d) return;
  const uint32_t cells = Be16(page, headerAt + 3);
  for (uint32_t i = 0; i < cells; ++i) {
    const size_t ptrAt = headerAt + 8 + 2 * size_t(i);
    if (ptrAt + 2 > usable) break;
    const size_t cellAt = Be16(page, ptrAt);
    if (cellAt < headerAt + 8 || cellAt >= usable) continue;
    std::string key;
    KeyValues::Value value;
    if (!ParseCell(page, cellAt, usable, key, value)) continue;
    if (replace || !out.count(key)) out[key] = std::move(value);
  }
}

struct WalFrames {
  uint32_t pageSize = 0;
  std::map<uint32_t, std::string_view> pages;  // the newest committed copy of each page
};

// The log's committed frames of its current generation (salts as in the header), checksums aside:
// after damage, a page that still parses is worth more than SQLite's all-or-nothing rule.
WalFrames ReadWalFrames(std::string_view wal) {
  WalFrames w;
  const uint32_t magic = Be32(wal, 0);
  if (wal.size() < 32 || (magic != 0x377f0682 && magic != 0x377f0683)) return w;
  w.pageSize = Be32(wal, 8);
  if (w.pageSize == 1) w.pageSize = 65536;
  if (!PowerOfTwoPageSize(w.pageSize)) return {};
  const uint32_t salt1 = Be32(wal, 16), salt2 = Be32(wal, 20);
  std::map<uint32_t, std::string_view> pending;
  for (size_t at = 32; at + 24 + w.pageSize <= wal.size(); at += 24 + w.pageSize) {
    if (Be32(wal, at + 8) != salt1 || Be32(wal, at + 12) != salt2) break;
    pending[Be32(wal, at)] = wal.substr(at + 24, w.pageSize);
    if (Be32(wal, at + 4) != 0) {  // a commit frame
      for (auto& [no, p] : pending) w.pages[no] = p;
      pending.clear();
    }
  }
  return w;
}

void WalChecksum(bool nativeLittle, std::string_view data, uint32_t& s0, uint32_t& s1) {
  for (size_t i = 0; i + 8 <= data.size(); i += 8) {
    uint32_t x0 = Be32(data, i), x1 = Be32(data, i + 4);
    if (nativeLittle) {
      x0 = __builtin_bswap32(x0);
      x1 = __builtin_bswap32(x1);
    }
    s0 += x0 + s1;
    s1 += x1 + s0;
  }
}

}  // namespace

std::map<std::string, KeyValues::Value> ScanPrefsPages(std::string_view db, std::string_view wal) {
  std::map<std::string, KeyValues::Value> out;
  // The header is trusted only while its fixed bytes are intact (the magic text, the payload
  // fractions 64/32/32): garbage there must not pick the page size or a free list.
  const bool header = db.size() >= 100 && db.substr(0, 16) == std::string_view("SQLite format 3\0", 16) &&
                      db[21] == 64 && db[22] == 32 && db[23] == 32;
  uint32_t pageSize = header ? Be16(db, 16) : 0;
  if (pageSize == 1) pageSize = 65536;
  const WalFrames frames = ReadWalFrames(wal);
  if (!PowerOfTwoPageSize(pageSize)) pageSize = frames.pageSize ? frames.pageSize : 4096;
  const uint32_t reserved = header ? uint32_t(static_cast<unsigned char>(db[20])) : 0;
  const size_t usable = pageSize - std::min<uint32_t>(reserved, pageSize / 2);

  // Pages on the free list hold old rows that were moved or replaced; they are not read.
  std::set<uint32_t> free;
  if (header) {
    uint32_t trunk = Be32(db, 32);
    for (int guard = 0; trunk != 0 && guard < 100000; ++guard) {
      const size_t at = size_t(trunk - 1) * pageSize;
      if (at + 8 > db.size() || !free.insert(trunk).second) break;
      const uint32_t leaves = std::min<uint32_t>(Be32(db, at + 4), (pageSize - 8) / 4);
      for (uint32_t i = 0; i < leaves; ++i) free.insert(Be32(db, at + 8 + 4 * size_t(i)));
      trunk = Be32(db, at);
    }
  }
  const size_t dbPages = db.size() / pageSize;
  for (size_t no = 1; no <= dbPages; ++no) {
    if (free.count(uint32_t(no)) || frames.pages.count(uint32_t(no))) continue;
    ScanLeaf(db.substr((no - 1) * pageSize, pageSize), no == 1 ? 100 : 0, usable, out, false);
  }
  if (frames.pageSize == pageSize)
    for (const auto& [no, page] : frames.pages) ScanLeaf(page, no == 1 ? 100 : 0, usable, out, true);
  return out;
}

WalCheck CheckWal(std::string_view wal) {
  WalCheck c;
  if (wal.size() < 32) return c;
  c.present = true;
  const uint32_t magic = Be32(wal, 0);
  uint32_t pageSize = Be32(wal, 8);
  if (pageSize == 1) pageSize = 65536;
  if ((magic != 0x377f0682 && magic != 0x377f0683) || Be32(wal, 4) != 3007000 || !PowerOfTwoPageSize(pageSize))
    return c;
  const bool little = magic == 0x377f0682;
  uint32_t s0 = 0, s1 = 0;
  WalChecksum(little, wal.substr(0, 24), s0, s1);
  if (s0 != Be32(wal, 24) || s1 != Be32(wal, 28)) return c;
  c.headerOk = true;
  const uint32_t salt1 = Be32(wal, 16), salt2 = Be32(wal, 20);
  bool damaged = false;
  int sinceCommit = 0;
  for (size_t at = 32; at + 24 + pageSize <= wal.size(); at += 24 + pageSize) {
    if (Be32(wal, at + 8) != salt1 || Be32(wal, at + 12) != salt2) break;  // an older generation
    ++c.frames;
    if (damaged) {
      ++c.lostFrames;
      continue;
    }
    WalChecksum(little, wal.substr(at, 8), s0, s1);
    WalChecksum(little, wal.substr(at + 24, pageSize), s0, s1);
    if (s0 != Be32(wal, at + 16) || s1 != Be32(wal, at + 20)) {
      damaged = true;
      ++c.lostFrames;
      continue;
    }
    ++sinceCommit;
    if (Be32(wal, at + 4) != 0) {
      c.validFrames += sinceCommit;
      sinceCommit = 0;
    }
  }
  // A damaged frame at the very end is a write cut short (the process died in it), not damage.
  if (c.lostFrames == 1 && c.frames > 0) c.lostFrames = 0;
  return c;
}

}  // namespace tv
