#include "resident/core/MarkRecord.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

namespace nw::resident {
namespace {

constexpr char kMagic[4] = {'N', 'W', 'L', 'C'};
constexpr std::size_t kIdBytes = 16;
// magic, seq, minute, real time, id, place, check sum
constexpr std::size_t kRecordBytes = 4 + 8 + 8 + 8 + kIdBytes + 8 + 4;

std::uint32_t checkSum(const char* p, std::size_t n) {  // FNV-1a
  std::uint32_t h = 2166136261u;
  for (std::size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(p[i])) * 16777619u;
  return h;
}

void put(std::string& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
std::uint64_t get(const std::string& in, std::size_t at, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= std::uint64_t{static_cast<unsigned char>(in[at + i])} << (8 * i);
  return v;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::uint64_t placeOf(const std::wstring& connString) {  // FNV-1a over the UTF-16 units
  std::uint64_t h = 14695981039346656037ull;
  for (wchar_t c : connString) h = (h ^ static_cast<std::uint16_t>(c)) * 1099511628211ull;
  return h;
}

std::string encodeMarkRecord(const MarkRecordFields& f) {
  std::string out(kMagic, sizeof kMagic);
  put(out, static_cast<std::uint64_t>(f.seq), 8);
  put(out, static_cast<std::uint64_t>(f.mark.lastMinute), 8);
  put(out, static_cast<std::uint64_t>(f.mark.utcMs), 8);
  for (std::size_t i = 0; i < kIdBytes; ++i) {
    const int hi = i * 2 + 1 < f.fileId.size() ? hexDigit(f.fileId[i * 2]) : -1;
    const int lo = i * 2 + 1 < f.fileId.size() ? hexDigit(f.fileId[i * 2 + 1]) : -1;
    out.push_back(static_cast<char>(hi < 0 || lo < 0 ? 0 : hi * 16 + lo));
  }
  put(out, f.place, 8);
  put(out, checkSum(out.data(), out.size()), 4);
  return out;
}

std::optional<MarkRecordFields> decodeMarkRecord(const std::string& bytes) {
  if (bytes.size() != kRecordBytes || bytes.compare(0, sizeof kMagic, kMagic, sizeof kMagic) != 0) return std::nullopt;
  if (get(bytes, kRecordBytes - 4, 4) != checkSum(bytes.data(), kRecordBytes - 4)) return std::nullopt;
  MarkRecordFields f;
  f.seq = static_cast<long long>(get(bytes, 4, 8));
  f.mark.lastMinute = static_cast<long long>(get(bytes, 12, 8));
  f.mark.utcMs = static_cast<long long>(get(bytes, 20, 8));
  static constexpr char kHex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < kIdBytes; ++i) {
    const auto b = static_cast<unsigned char>(bytes[28 + i]);
    f.fileId.push_back(kHex[b >> 4]);
    f.fileId.push_back(kHex[b & 15]);
  }
  f.place = get(bytes, 28 + kIdBytes, 8);
  return f;
}

// The file holds two slots, written in turn: [count 8][length 4][bytes][check sum 4]. A save
// goes into the slot that does not hold the newest bytes, so a write cut short by the end of
// the process spoils at most the slot being written, and load gives the other one's bytes.
namespace {

constexpr long kSlotBytes = 512;
constexpr std::size_t kMostBytes = kSlotBytes - 16;

struct Slot {
  std::uint64_t count = 0;
  std::string bytes;
};

std::optional<Slot> slotIn(const std::string& raw) {
  if (raw.size() < 16) return std::nullopt;
  const std::uint64_t length = get(raw, 8, 4);
  if (length > kMostBytes || raw.size() < 16 + length) return std::nullopt;
  if (get(raw, 12 + length, 4) != checkSum(raw.data(), 12 + length)) return std::nullopt;
  return Slot{get(raw, 0, 8), raw.substr(12, length)};
}

struct CloseFile {
  void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

// The newest whole slot of the file, and which one it is.
std::optional<std::pair<int, Slot>> newestSlot(std::FILE* f) {
  std::optional<std::pair<int, Slot>> newest;
  for (int i = 0; i < 2; ++i) {
    std::string raw(kSlotBytes, '\0');
    if (std::fseek(f, i * kSlotBytes, SEEK_SET) != 0) break;
    raw.resize(std::fread(raw.data(), 1, raw.size(), f));
    std::optional<Slot> s = slotIn(raw);
    if (s && (!newest || s->count > newest->second.count)) newest = std::make_pair(i, std::move(*s));
  }
  return newest;
}

}  // namespace

std::optional<std::string> FileMarkRecord::load() noexcept {
  try {
    const File f(std::fopen(path_.c_str(), "rb"));
    if (!f) return std::nullopt;
    std::optional<std::pair<int, Slot>> newest = newestSlot(f.get());
    if (!newest) return std::nullopt;
    return std::move(newest->second.bytes);
  } catch (...) {
    return std::nullopt;
  }
}

bool FileMarkRecord::save(const std::string& bytes) noexcept {
  if (bytes.size() > kMostBytes) return false;
  try {
    File f(std::fopen(path_.c_str(), "r+b"));
    if (!f) f.reset(std::fopen(path_.c_str(), "w+b"));
    if (!f) return false;
    const std::optional<std::pair<int, Slot>> newest = newestSlot(f.get());
    std::string raw;
    put(raw, newest ? newest->second.count + 1 : 1, 8);
    put(raw, bytes.size(), 4);
    raw += bytes;
    put(raw, checkSum(raw.data(), raw.size()), 4);
    const int slot = newest ? 1 - newest->first : 0;
    const bool written = std::fseek(f.get(), slot * kSlotBytes, SEEK_SET) == 0 &&
                         std::fwrite(raw.data(), 1, raw.size(), f.get()) == raw.size();
    // Closed here rather than by the owner: a write the close fails to finish is no save.
    return std::fclose(f.release()) == 0 && written;
  } catch (...) {
    return false;
  }
}

}  // namespace nw::resident
