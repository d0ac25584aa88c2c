/*
 * Reads whole tables out of an Access database file that is held in memory, in the Jet 3 and Jet 4
 * formats. The File constructor checks the signature, version, length and header once and sets the
 * page size, page count and code page that the const methods then rely on. To read a table,
 * readTable finds its definition page through the catalog, which is itself a table at a fixed
 * page. It then parses the columns, takes the data pages from the usage map and cracks each live
 * row into cells. Damage that is found ends the reading with a JetError rather than a partial
 * table. Dates stay raw numbers in the cells until jetDateToCivil turns them into a calendar day.
 */
#include "store/jet/JetFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <set>
#include <utility>

namespace store::jet {

// what() gives the same fixed narrow text for each error; the detail that tells one failure from
// another is in the wide message.
JetError::JetError(std::wstring message)
    : std::runtime_error("Access file could not be read"), message_(std::move(message)) {}

namespace {

// ---- the layout ------------------------------------------------------------------------------
// Page 0 is the header; from byte 0x18 on it is scrambled with RC4 under a fixed key.
constexpr std::size_t kVersionOffset = 0x14;
constexpr std::size_t kScrambledStart = 0x18;
constexpr std::uint8_t kHeaderKey[4] = {0xC7, 0xDA, 0x39, 0x6B};
// This offset and the next count from the start of the file, so the constructor subtracts
// kScrambledStart before it looks into its unscrambled copy.
constexpr std::size_t kCodePageOffset = 0x3C;
constexpr std::size_t kDbKeyOffset = 0x3E;
constexpr char kMagic[] = "Standard Jet DB";
constexpr char kAceMagic[] = "Standard ACE DB";  // Access 2007 and later, refused by name

constexpr std::uint8_t kDataPage = 0x01;
constexpr std::uint8_t kDefinitionPage = 0x02;
constexpr std::uint8_t kUsagePage = 0x05;
constexpr std::uint32_t kCatalogPage = 2;

// A slot entry on a data page packs two flags above a 13-bit offset. 0x4F00, for example, is a
// pointer row whose four bytes begin at 0x0F00.
constexpr std::uint16_t kRowDeleted = 0x8000;
constexpr std::uint16_t kRowPointer = 0x4000;
constexpr std::uint16_t kRowOffsetMask = 0x1FFF;
// The number of pointers followed for one row before the chain is taken for a loop.
constexpr int kMaxPointerHops = 4;

// Where the two versions keep things.
struct Layout {
  std::size_t rowCountOnPage, firstSlot;  // data page
  // Offsets into the joined definition bytes; tdefEnd is where the fixed head stops and the
  // entries of the real indexes begin.
  std::size_t tdefRows, tdefColumns, tdefVarColumns, tdefRealIndexes, tdefUsageMap, tdefEnd;
  std::size_t realIndexSize, columnSize;
  // Offsets within one column entry, which is columnSize bytes long.
  std::size_t colType, colNumber, colVar, colFlags, colFixed, colLength;
  std::size_t rowHead;  // bytes of the column count at a row's start
};
// Both tables are filled by position, so a field added to or moved in Layout must be added or
// moved in both of them too.
constexpr Layout kJet4{12, 14, 16, 45, 43, 51, 55, 63, 12, 25, 0, 5, 7, 15, 21, 23, 2};
constexpr Layout kJet3{8, 10, 12, 25, 23, 31, 35, 43, 8, 18, 0, 1, 3, 13, 14, 16, 1};

// Numbers are put together byte by byte, low byte first, so neither the alignment of p nor the
// byte order of the machine matters: 34 12 reads as 0x1234. The caller must have checked that the
// bytes are there.
std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Since this never returns, the checks below can call it and go on as if the condition held.
[[noreturn]] void fail(const std::wstring& what) { throw JetError(what); }
[[noreturn]] void damaged() { fail(L"a row is damaged: its parts run past its end."); }
std::wstring num(unsigned long long n) { return std::to_wstring(n); }

// Works in place. RC4 only XORs a key stream over the data, so the same call scrambles and
// unscrambles. keyLength must not be 0, as it is a divisor.
void rc4(const std::uint8_t* key, std::size_t keyLength, std::uint8_t* data, std::size_t n) {
  std::uint8_t s[256];
  for (int i = 0; i < 256; ++i) s[i] = static_cast<std::uint8_t>(i);
  for (int i = 0, j = 0; i < 256; ++i) {
    j = (j + s[i] + key[i % keyLength]) & 0xFF;
    std::swap(s[i], s[j]);
  }
  for (std::size_t k = 0, i = 0, j = 0; k < n; ++k) {
    i = (i + 1) & 0xFF;
    j = (j + s[i]) & 0xFF;
    std::swap(s[i], s[j]);
    data[k] ^= s[(s[i] + s[j]) & 0xFF];
  }
}

// UTF-16 code units into the program's wide text (whole code points where wchar_t holds them).
void appendUnits(std::wstring& out, const std::u16string& units) {
  // With a two-byte wchar_t the units are copied as they are, surrogates included; only a wider
  // one needs pairs joined.
  if constexpr (sizeof(wchar_t) == 2) {
    out.append(units.begin(), units.end());
  } else {
    for (std::size_t i = 0; i < units.size(); ++i) {
      const char32_t u = units[i];
      // A high surrogate counts only with a low one right after it: D83D DE00 becomes 0x10000 +
      // 0xF400 + 0x200 = 0x1F600, and the extra step skips the second half.
      if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
          units[i + 1] < 0xE000) {
        out.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00)));
        ++i;
      } else if (u >= 0xD800 && u < 0xE000) {
        // Half a pair on its own is no character, so the replacement character stands in for it.
        out.push_back(static_cast<wchar_t>(0xFFFD));
      } else {
        out.push_back(static_cast<wchar_t>(u));
      }
    }
  }
}

// Windows-1252 from 0x80 to 0x9F; the rest of the page is Latin-1. 0 marks an unused byte.
constexpr char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Ignores case one wchar_t at a time, by the C locale in force, so names that differ in length
// never match.
bool sameName(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i]))) return false;
  return true;
}

const Layout& layoutOf(Version v) { return v == Version::Jet4 ? kJet4 : kJet3; }

// Bytes a fixed-length column of this type takes in a row (0: none, or not fixed).
std::size_t fixedLength(ColumnType t, int declared) {
  switch (t) {
    case ColumnType::Byte:
      return 1;
    case ColumnType::Integer:
      return 2;
    case ColumnType::Long:
    case ColumnType::Single:
      return 4;
    case ColumnType::Currency:
    case ColumnType::Double:
    case ColumnType::DateTime:
      return 8;
    case ColumnType::Guid:
      return 16;
    case ColumnType::Numeric:
      return 17;
    default:
      // Types without a length of their own use the one in the definition. A 0 from here makes
      // crackRow refuse the row.
      return declared > 0 ? static_cast<std::size_t>(declared) : 0;
  }
}

}  // namespace

// The result is a position in columns, not the column's number. crackRow fills its cells in the
// same order, so it also indexes a row.
int Table::columnIndex(std::wstring_view name) const {
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (sameName(columns[i].name, name)) return static_cast<int>(i);
  return -1;
}

bool File::looksLikeJet(const std::uint8_t* data, std::size_t size) noexcept {
  // The signature with its closing zero takes bytes 4 to 19 and the version byte is at 20, so this
  // one test covers the comparisons below and the constructor's look at the version.
  if (!data || size < kVersionOffset + 1) return false;
  if (data[0] != 0x00 || data[1] != 0x01 || data[2] != 0x00 || data[3] != 0x00) return false;
  // sizeof takes in the terminating zero, so a longer name that merely begins the same way does
  // not match.
  return std::memcmp(data + 4, kMagic, sizeof kMagic) == 0 ||
         std::memcmp(data + 4, kAceMagic, sizeof kAceMagic) == 0;
}

File::File(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {
  if (!looksLikeJet(bytes_.data(), bytes_.size())) fail(L"it is not an Access database file.");
  switch (bytes_[kVersionOffset]) {
    case 0:
      version_ = Version::Jet3;
      pageSize_ = 2048;
      break;
    case 1:
      version_ = Version::Jet4;
      pageSize_ = 4096;
      break;
    default:
      fail(L"it was made by a version of Access after 2003 (format " + num(bytes_[kVersionOffset]) +
           L"), which this program does not read.");
  }
  // Whole pages are what lets page() promise pageSize_ readable bytes behind each pointer it
  // returns.
  if (bytes_.size() % pageSize_ != 0)
    fail(L"it ends inside a page (" + num(bytes_.size()) + L" bytes), so it is damaged or cut short.");
  pageCount_ = static_cast<std::uint32_t>(bytes_.size() / pageSize_);
  // At least three pages must be there, which also puts the header bytes copied below well inside
  // the file.
  if (pageCount_ <= kCatalogPage) fail(L"it is cut short before its catalog.");

  // Unscrambled in a copy, so bytes_ stays as it was read. The scrambled stretch is two bytes
  // shorter in Jet 3.
  std::uint8_t header[128];
  const std::size_t scrambled = version_ == Version::Jet4 ? 128 : 126;
  std::memcpy(header, bytes_.data() + kScrambledStart, scrambled);
  rc4(kHeaderKey, sizeof kHeaderKey, header, scrambled);
  codePage_ = u16(header + (kCodePageOffset - kScrambledStart));
  // A key other than 0 means that the pages themselves are encrypted, and nothing past this point
  // could be parsed.
  if (u32(header + (kDbKeyOffset - kScrambledStart)) != 0)
    fail(L"it is encrypted, which this program does not read.");
}

// Every page number taken from the file goes through here. Page 0 is the header and never a valid
// target. The pointer leads into bytes_ and is good only as long as that storage stays.
const std::uint8_t* File::page(std::uint32_t number) const {
  if (number == 0 || number >= pageCount_)
    fail(L"page " + num(number) + L" lies outside the file's " + num(pageCount_) +
         L" pages, so the file is damaged or cut short.");
  return bytes_.data() + static_cast<std::size_t>(number) * pageSize_;
}

// A table's definition may run over several pages, each naming the next; the first is taken
// whole, the others from byte 8 on.
std::vector<std::uint8_t> File::definitionBytes(std::uint32_t first) const {
  std::vector<std::uint8_t> out;
  // The page numbers come from the file, so a chain that returns to an earlier page would
  // otherwise never end.
  std::set<std::uint32_t> seen;
  for (std::uint32_t n = first; n != 0;) {
    if (!seen.insert(n).second) fail(L"the definition of a table runs in a loop of pages.");
    const std::uint8_t* p = page(n);
    if (p[0] != kDefinitionPage) fail(L"page " + num(n) + L" should hold a table's definition and does not.");
    if (out.empty())
      out.insert(out.end(), p, p + pageSize_);
    else
      out.insert(out.end(), p + 8, p + pageSize_);
    // Bytes 4 to 7 name the next page and 0 ends the chain. Two Jet 4 pages give 4096 + 4088 =
    // 8184 bytes, in which offsets run on across the join.
    n = u32(p + 4);
  }
  return out;
}

Table File::readDefinition(std::uint32_t tdefPage) const {
  const Layout& L = layoutOf(version_);
  const std::vector<std::uint8_t> d = definitionBytes(tdefPage);
  // Must be called before each read at a new place in d, since the counts that move the position
  // come from the file.
  auto need = [&](std::size_t end) {
    if (end > d.size())
      fail(L"the definition of a table on page " + num(tdefPage) + L" runs past its pages.");
  };
  need(L.tdefEnd);
  Table t;
  t.declaredRows = u32(d.data() + L.tdefRows);
  const std::size_t columns = u16(d.data() + L.tdefColumns);
  const std::size_t realIndexes = u32(d.data() + L.tdefRealIndexes);
  if (columns == 0 || columns > 255)
    fail(L"the definition of a table on page " + num(tdefPage) + L" names " + num(columns) + L" columns.");
  // Keeps the index count, and with it the offset worked out next, within reason before it is
  // used.
  if (realIndexes > 1000) fail(L"the definition of a table on page " + num(tdefPage) + L" is damaged.");

  // The column entries follow the index entries. In Jet 4 with 2 real indexes they start at 63 + 2
  // * 12 = 87, and with 3 columns the names start at 87 + 75 = 162.
  std::size_t at = L.tdefEnd + realIndexes * L.realIndexSize;
  need(at + columns * L.columnSize);
  t.columns.resize(columns);
  for (std::size_t i = 0; i < columns; ++i, at += L.columnSize) {
    const std::uint8_t* c = d.data() + at;
    Column& col = t.columns[i];
    // The type is not checked here; one that crackRow has no case for comes out as plain bytes.
    col.type = static_cast<ColumnType>(c[L.colType]);
    col.number = u16(c + L.colNumber);
    col.varIndex = u16(c + L.colVar);
    col.fixed = (c[L.colFlags] & 0x01) != 0;
    col.fixedOffset = u16(c + L.colFixed);
    col.size = u16(c + L.colLength);
    if (col.number > 255)
      fail(L"the definition of a table on page " + num(tdefPage) + L" numbers a column " + num(col.number) +
           L".");
  }
  // The names come after all the entries and in the entries' order, so they have to be read before
  // the columns are sorted.
  for (Column& col : t.columns) {
    std::u16string units;
    if (version_ == Version::Jet4) {
      need(at + 2);
      // In Jet 4 the length counts bytes, two to each unit, so an odd one cannot be right.
      const std::size_t n = u16(d.data() + at);
      at += 2;
      need(at + n);
      if (n % 2) fail(L"a column's name in the definition on page " + num(tdefPage) + L" is damaged.");
      for (std::size_t k = 0; k < n; k += 2) units.push_back(static_cast<char16_t>(u16(d.data() + at + k)));
      at += n;
      appendUnits(col.name, units);
    } else {
      need(at + 1);
      const std::size_t n = d[at++];
      need(at + n);
      // Jet 3 puts a one-byte length before a name in the file's code page, which text() decodes.
      col.name = text(d.data() + at, n);
      at += n;
    }
  }
  // Rows keep their cells by column number; so does the table read back.
  std::stable_sort(t.columns.begin(), t.columns.end(),
                   [](const Column& a, const Column& b) { return a.number < b.number; });
  // After the sort equal numbers stand side by side. Two columns with one number would share a bit
  // of the row's mask.
  for (std::size_t i = 1; i < t.columns.size(); ++i)
    if (t.columns[i].number == t.columns[i - 1].number)
      fail(L"the definition of a table on page " + num(tdefPage) + L" has two columns numbered " +
           num(t.columns[i].number) + L".");
  return t;
}

// Finds a row by its slot. False means only that the page has no such slot, and the outputs are
// then left alone; a live row with an impossible place raises instead. The caller has to look at
// flags, as deleted rows and pointer rows are returned too.
bool File::rowAt(std::uint32_t pageNo, unsigned slot, const std::uint8_t*& start, std::size_t& size,
                 std::uint16_t& flags) const {
  const Layout& L = layoutOf(version_);
  const std::uint8_t* p = page(pageNo);
  if (p[0] != kDataPage) fail(L"page " + num(pageNo) + L" should hold rows and does not.");
  const unsigned count = u16(p + L.rowCountOnPage);
  const std::size_t slotsEnd = L.firstSlot + 2 * static_cast<std::size_t>(count);
  // Checked before any slot is read, so that the reads of the slot table below stay on the page.
  if (slotsEnd > pageSize_) fail(L"page " + num(pageNo) + L" lists more rows than it can hold.");
  if (slot >= count) return false;
  const std::uint16_t raw = u16(p + L.firstSlot + 2 * slot);
  flags = raw & (kRowDeleted | kRowPointer);
  const std::size_t begin = raw & kRowOffsetMask;
  // Rows are packed from the end of the page downwards, so a row ends where the one in the slot
  // before it begins. With slots 0x0FC0 and 0x0F80 in Jet 4, row 0 runs to 4096 and row 1 takes
  // the 64 bytes from 0x0F80 to 0x0FC0.
  const std::size_t end = slot == 0 ? pageSize_ : (u16(p + L.firstSlot + 2 * (slot - 1)) & kRowOffsetMask);
  if (begin < slotsEnd || begin > end || end > pageSize_) {
    if (flags & kRowDeleted) {  // a deleted row's place says nothing about the live ones
      start = p;
      size = 0;
      return true;
    }
    fail(L"row " + num(slot) + L" on page " + num(pageNo) + L" lies outside its page.");
  }
  start = p + begin;
  size = end - begin;
  return true;
}

// The pages a table's usage map marks as its own.
std::vector<std::uint32_t> File::dataPages(const std::vector<std::uint8_t>& tdef,
                                           std::uint32_t tdefPage) const {
  const Layout& L = layoutOf(version_);
  // A row pointer holds the page in its upper 24 bits and the slot in the lowest 8: 0x00000501 is
  // slot 1 of page 5.
  const std::uint32_t pointer = u32(tdef.data() + L.tdefUsageMap);
  const std::uint8_t* map = nullptr;
  std::size_t mapSize = 0;
  std::uint16_t flags = 0;
  if (!rowAt(pointer >> 8, pointer & 0xFF, map, mapSize, flags) || (flags & kRowDeleted) || mapSize < 1)
    fail(L"the list of pages of the table on page " + num(tdefPage) + L" is missing.");

  std::vector<std::uint32_t> pages;
  std::vector<bool> taken(pageCount_, false);  // a page the map names twice is read once
  // Takes 64 bits, so that a first page near the top of 32 bits plus its bit number cannot wrap
  // round to a page that exists.
  auto take = [&](std::uint64_t n) {
    if (n >= pageCount_)
      fail(L"the table on page " + num(tdefPage) + L" names page " + num(n) + L", outside the file's " +
           num(pageCount_) + L" pages.");
    if (taken[n]) return;
    taken[n] = true;
    pages.push_back(static_cast<std::uint32_t>(n));
  };
  if (map[0] == 0) {  // the bits follow a first page number
    if (mapSize < 5) fail(L"the list of pages of the table on page " + num(tdefPage) + L" is damaged.");
    const std::uint64_t first = u32(map + 1);
    // Each bit stands for one page, lowest bit first. With a first page of 100, bit 3 of the
    // second bitmap byte is page 100 + 8 + 3 = 111.
    for (std::size_t i = 5; i < mapSize; ++i)
      for (int b = 0; b < 8; ++b)
        if (map[i] & (1 << b)) take(first + (i - 5) * 8 + b);
  } else if (map[0] == 1) {  // page numbers of bitmap pages, each covering a stretch
    // The four bytes at the head of a bitmap page hold no bits, so a Jet 4 one covers 4092 * 8 =
    // 32736 pages.
    const std::uint64_t perPage = (pageSize_ - 4) * 8;
    for (std::size_t i = 1; i + 4 <= mapSize; i += 4) {
      const std::uint32_t bitmap = u32(map + i);
      // An empty entry still stands for its stretch: base comes from the entry's place in the map,
      // so the second entry begins at page 32736 in Jet 4 whether or not the first is used.
      if (bitmap == 0) continue;
      const std::uint8_t* b = page(bitmap);
      if (b[0] != kUsagePage) fail(L"page " + num(bitmap) + L" should list pages and does not.");
      const std::uint64_t base = (i - 1) / 4 * perPage;
      for (std::size_t k = 4; k < pageSize_; ++k)
        for (int bit = 0; bit < 8; ++bit)
          if (b[k] & (1 << bit)) take(base + (k - 4) * 8 + bit);
    }
  } else {
    fail(L"the list of pages of the table on page " + num(tdefPage) + L" is of an unknown kind.");
  }
  return pages;
}

// Decodes the text of a cell, and a column name in Jet 3. The bytes go to UTF-16 units first, so
// that surrogate pairs are joined in one place, appendUnits.
std::wstring File::text(const std::uint8_t* p, std::size_t n) const {
  std::u16string units;
  if (version_ == Version::Jet4) {
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
      // Compressed: one byte a character, a zero byte switching to two bytes a character and back.
      bool narrow = true;
      // After the mark FF FE, the bytes 41 00 42 30 00 43 give 0x41, a switch, 0x3042, a switch
      // back and 0x43.
      for (std::size_t i = 2; i < n;) {
        if (p[i] == 0) {
          narrow = !narrow;
          ++i;
        } else if (narrow) {
          units.push_back(p[i++]);
        } else {
          if (i + 1 >= n) fail(L"a text ends inside a character.");
          units.push_back(static_cast<char16_t>(u16(p + i)));
          i += 2;
        }
      }
    } else {
      if (n % 2) fail(L"a text ends inside a character.");
      for (std::size_t i = 0; i < n; i += 2) units.push_back(static_cast<char16_t>(u16(p + i)));
    }
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t c = p[i];
      // ASCII is the same in the code pages met here, so a file in another page still reads until
      // a text holds a byte from 0x80 up.
      if (c < 0x80 || (codePage_ == 1252 && c >= 0xA0)) {
        units.push_back(c);
      } else if (codePage_ == 1252 && kCp1252High[c - 0x80] != 0) {
        units.push_back(kCp1252High[c - 0x80]);
      } else if (codePage_ == 1252) {
        // A byte that the page leaves unused costs one character, not the whole table.
        units.push_back(0xFFFD);
      } else {
        fail(L"its texts are in code page " + num(codePage_) + L", which this program does not read.");
      }
    }
  }
  std::wstring out;
  appendUnits(out, units);
  return out;
}

// Splits a row from both ends: the column count and the fixed-length data come first, while the
// mask, the count of variable columns and their offsets are found backwards from the end. Returns
// one cell for each column of the table, in the table's order.
std::vector<Cell> File::crackRow(const Table& table, const std::uint8_t* row, std::size_t size) const {
  const Layout& L = layoutOf(version_);
  if (size < L.rowHead) damaged();
  // The number of columns the row was written with, which may be less than the table has now if
  // columns were added later.
  const std::size_t rowColumns = L.rowHead == 2 ? u16(row) : row[0];
  // One bit a column, rounded up to whole bytes: 10 columns take 2.
  const std::size_t maskSize = (rowColumns + 7) / 8;
  if (maskSize + L.rowHead + (version_ == Version::Jet4 ? 2 : 1) > size) damaged();
  const std::uint8_t* mask = row + size - maskSize;

  // The offsets of the variable-length columns, one more than there are (the end of the last).
  std::vector<std::size_t> varOffsets;
  std::size_t varCount = 0;
  std::size_t varTableStart = 0;  // nothing at or after this is a column's data
  if (version_ == Version::Jet4) {
    const std::size_t at = size - maskSize - 2;
    // The offsets stand before this count in reverse order. With 2 variable columns, entries 0, 1
    // and 2 lie at at - 2, at - 4 and at - 6, and data must end by at - 6.
    varCount = u16(row + at);
    if (2 * (varCount + 1) > at) damaged();
    varTableStart = at - 2 * (varCount + 1);
    for (std::size_t i = 0; i <= varCount; ++i) varOffsets.push_back(u16(row + at - 2 * (i + 1)));
  } else {
    const std::size_t at = size - maskSize - 1;
    varCount = row[at];
    // Offsets are one byte; every 256 bytes of row a jump entry names the column from which
    // 256 more is added. The last jump may be a filler that names nothing.
    std::size_t jumps = (size - 1) / 256;
    if (jumps + varCount + 1 > at) damaged();
    std::size_t offsetsEnd = at - jumps;  // the offsets run down from offsetsEnd - 1
    if ((offsetsEnd - 1 - varCount) / 256 < jumps) {
      --jumps;
      offsetsEnd = at - jumps;
    }
    if (varCount + 1 > offsetsEnd) damaged();
    varTableStart = offsetsEnd - (varCount + 1);
    // Counts the jumps passed so far. Once a jump entry names column 2, that column and those
    // after it gain 256, so a stored 0x10 means offset 272.
    std::size_t used = 0;
    for (std::size_t i = 0; i <= varCount; ++i) {
      while (used < jumps && row[at - 1 - used] == i) ++used;
      varOffsets.push_back(row[offsetsEnd - 1 - i] + 256 * used);
    }
  }

  std::vector<Cell> cells(table.columns.size());
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    const Column& col = table.columns[i];
    Cell& cell = cells[i];
    // A set bit means the column has a value. Numbers beyond the row's own count have no bit and
    // must not be looked up in the mask.
    const bool present = static_cast<std::size_t>(col.number) < rowColumns &&
                         (mask[col.number / 8] & (1 << (col.number % 8))) != 0;
    // A Boolean has no data in the row: its mask bit is the value. A clear bit is therefore false
    // and not NULL, and only a column newer than the row leaves its cell unset.
    if (col.type == ColumnType::Boolean) {
      if (static_cast<std::size_t>(col.number) < rowColumns) {
        cell.kind = Cell::Kind::Boolean;
        cell.integer = present ? 1 : 0;
      }
      continue;
    }
    if (!present) continue;
    const std::uint8_t* v = nullptr;
    std::size_t n = 0;
    if (col.fixed) {
      n = fixedLength(col.type, col.size);
      // Fixed offsets count from just after the column count, while the variable ones below count
      // from the start of the row.
      const std::size_t begin = L.rowHead + static_cast<std::size_t>(col.fixedOffset);
      if (n == 0 || begin + n > varTableStart) damaged();
      v = row + begin;
    } else {
      if (static_cast<std::size_t>(col.varIndex) >= varCount) continue;  // added after the row
      // varOffsets has one entry more than there are variable columns, so the entry after the last
      // column is there to give its end.
      const std::size_t begin = varOffsets[col.varIndex], end = varOffsets[col.varIndex + 1];
      if (begin > end || end > varTableStart) damaged();
      v = row + begin;
      n = end - begin;
    }
    auto needSize = [&](std::size_t want) {
      if (n < want) damaged();
    };
    switch (col.type) {
      case ColumnType::Byte:
        needSize(1);
        cell.kind = Cell::Kind::Integer;
        cell.integer = v[0];
        break;
      case ColumnType::Integer:
        needSize(2);
        cell.kind = Cell::Kind::Integer;
        // The cast through the signed type of the same width keeps negatives: FF FF is -1, not
        // 65535.
        cell.integer = static_cast<std::int16_t>(u16(v));
        break;
      case ColumnType::Long:
        needSize(4);
        cell.kind = Cell::Kind::Integer;
        cell.integer = static_cast<std::int32_t>(u32(v));
        break;
      case ColumnType::Currency: {
        needSize(8);
        const std::uint64_t lo = u32(v), hi = u32(v + 4);
        cell.kind = Cell::Kind::Currency;
        // Kept as the stored whole number. Access counts Currency in ten-thousandths, so 12.5
        // arrives here as 125000 and the reader of the cell has to scale it.
        cell.integer = static_cast<long long>(lo | (hi << 32));
        break;
      }
      case ColumnType::Single: {
        needSize(4);
        const std::uint32_t bits = u32(v);
        float f;
        // Copies the bits, since reading the integer through a float pointer would be undefined.
        std::memcpy(&f, &bits, 4);
        cell.kind = Cell::Kind::Real;
        cell.real = f;
        break;
      }
      case ColumnType::Double:
      case ColumnType::DateTime: {
        needSize(8);
        const std::uint64_t bits = u32(v) | (static_cast<std::uint64_t>(u32(v + 4)) << 32);
        double d;
        std::memcpy(&d, &bits, 8);
        cell.kind = col.type == ColumnType::DateTime ? Cell::Kind::DateTime : Cell::Kind::Real;
        cell.real = d;
        break;
      }
      case ColumnType::Text:
        cell.kind = Cell::Kind::Text;
        cell.text = text(v, n);
        break;
      case ColumnType::Memo:
      case ColumnType::Ole:
        cell.kind = Cell::Kind::LongValue;
        // Only the bytes that lie in the row itself are kept, undecoded.
        cell.bytes.assign(v, v + n);
        break;
      default:
        cell.kind = Cell::Kind::Bytes;
        cell.bytes.assign(v, v + n);
        break;
    }
  }
  return cells;
}

// Appends the table's live rows in the order of the page list and the slots, then holds their
// number against the definition's.
void File::readRows(Table& table, std::uint32_t tdefPage, const std::vector<std::uint32_t>& pages) const {
  const Layout& L = layoutOf(version_);
  for (std::uint32_t pageNo : pages) {
    const std::uint8_t* p = page(pageNo);
    // A page the map marks but another table owns (or one freed since) holds none of its rows.
    if (p[0] != kDataPage || u32(p + 4) != tdefPage) continue;
    const unsigned count = u16(p + L.rowCountOnPage);
    for (unsigned slot = 0; slot < count; ++slot) {
      const std::uint8_t* row = nullptr;
      std::size_t size = 0;
      std::uint16_t flags = 0;
      rowAt(pageNo, slot, row, size, flags);
      // Deleted rows, and the rows that moved here from a page that points at them, which are
      // marked the same way and are read through their pointer.
      if (flags & kRowDeleted) continue;
      // Each pass replaces row, size and flags with those of the target, until one is no pointer.
      for (int hop = 0; flags & kRowPointer; ++hop) {
        if (hop == kMaxPointerHops) fail(L"a row on page " + num(pageNo) + L" points round in a loop.");
        if (size < 4) fail(L"row " + num(slot) + L" on page " + num(pageNo) + L" is damaged.");
        const std::uint32_t pointer = u32(row);
        const std::uint32_t target = pointer >> 8;
        const std::uint8_t* tp = page(target);
        // The target page must name the same definition page, or the row would be cut up by
        // another table's columns.
        if (u32(tp + 4) != tdefPage)
          fail(L"a row on page " + num(pageNo) + L" points to page " + num(target) +
               L", which is not its table's.");
        if (!rowAt(target, pointer & 0xFF, row, size, flags))
          fail(L"a row on page " + num(pageNo) + L" points to a row that page " + num(target) +
               L" does not have.");
        // Without this the deleted mark would stay in flags. A moved row whose own place is
        // impossible comes back from rowAt with size 0, and crackRow refuses it.
        flags &= kRowPointer;  // the moved row itself is marked deleted in its own place
      }
      table.rows.push_back(crackRow(table, row, size));
      // Tested inside the loop as well, so that a damaged file is stopped at the first row too
      // many.
      if (table.rows.size() > table.declaredRows)
        fail(L"its table holds more rows than its definition says (" + num(table.declaredRows) + L").");
    }
  }
  if (table.rows.size() != table.declaredRows)
    fail(L"its table holds " + num(table.rows.size()) + L" rows where its definition says " +
         num(table.declaredRows) + L", so pages are missing or damaged.");
}

// Gives the definition page of the first catalog entry of type 1 with this name, or 0 when there
// is none, which readTable reports.
std::uint32_t File::tablePage(std::wstring_view name) const {
  Table catalog = readTable(L"");  // see readTable: the empty name is the catalog itself
  const int id = catalog.columnIndex(L"Id"), nameCol = catalog.columnIndex(L"Name"),
            type = catalog.columnIndex(L"Type");
  for (const auto& row : catalog.rows) {
    if (row[type].kind != Cell::Kind::Integer || row[type].integer != 1) continue;
    if (row[nameCol].kind != Cell::Kind::Text || !sameName(row[nameCol].text, name)) continue;
    // An entry without a usable id counts as no table, so the result is 0.
    if (row[id].kind != Cell::Kind::Integer) break;
    // The low 24 bits of the id are the page number; the top byte is dropped.
    return static_cast<std::uint32_t>(row[id].integer) & 0x00FFFFFF;
  }
  return 0;
}

std::vector<std::wstring> File::tableNames() const {
  Table catalog = readTable(L"");
  const int nameCol = catalog.columnIndex(L"Name"), type = catalog.columnIndex(L"Type"),
            flags = catalog.columnIndex(L"Flags");
  std::vector<std::wstring> names;
  for (const auto& row : catalog.rows) {
    if (row[type].kind != Cell::Kind::Integer || row[type].integer != 1) continue;
    // Leaves out entries with either of these flag bits. The flags were read as a signed 32-bit
    // number, but sign extension leaves the low 32 bits alone, so bit 31 can still be tested in
    // the wider type.
    if (row[flags].kind == Cell::Kind::Integer && (row[flags].integer & 0x80000002LL) != 0) continue;
    if (row[nameCol].kind == Cell::Kind::Text) names.push_back(row[nameCol].text);
  }
  return names;
}

// The empty name goes straight to the catalog's fixed page. That ends the recursion, as tablePage
// looks names up by reading the catalog through this same method.
Table File::readTable(std::wstring_view name) const {
  std::uint32_t tdefPage = kCatalogPage;
  if (!name.empty()) {
    tdefPage = tablePage(name);
    if (tdefPage == 0) fail(L"it has no table " + std::wstring(name) + L".");
  }
  Table table = readDefinition(tdefPage);
  if (name.empty()) {
    // tablePage and tableNames index rows by these columns without testing for -1, so their
    // presence is settled here.
    for (const wchar_t* wanted : {L"Id", L"Name", L"Type", L"Flags"})
      if (table.columnIndex(wanted) < 0) fail(L"its catalog lacks the column " + std::wstring(wanted) + L".");
  }
  const std::vector<std::uint8_t> tdef = definitionBytes(tdefPage);
  readRows(table, tdefPage, dataPages(tdef, tdefPage));
  return table;
}

bool jetDateToCivil(double value, CivilDate& out) noexcept {
  // The bounds keep the conversion to a whole number defined, and the test for finite values turns
  // away NaN, which would pass both comparisons.
  if (!std::isfinite(value) || value <= -1e7 || value >= 1e7) return false;
  // Whole days from 1899-12-30, towards zero: -1.25 is 1899-12-29 at 06:00.
  const long long days = static_cast<long long>(std::trunc(value));
  // Days from 0000-03-01 in the proleptic Gregorian calendar, then its eras of 400 years.
  const long long z = days + 693899;  // 1899-12-30 is day 693899 of that count
  // Rounds down for negative counts too, where plain division would round towards zero and leave
  // doe negative.
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  // Worked through for 36526: z is 730425, era 4 and doe 146037, so yoe is 399, doy 306 and mp 10.
  // That gives day 1, month 1 and year 399 + 1600 + 1 = 2000.
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // Years are counted from March here, which puts the leap day last; January and February
  // therefore belong to the next calendar year.
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  // On false, out is left as the caller had it.
  if (year < 100 || year > 9999) return false;
  out = CivilDate{static_cast<int>(year), month, day};
  return true;
}

}  // namespace store::jet
