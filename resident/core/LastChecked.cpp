/*
 * Keeps the last checked minute in the one-row table last_check and, between writes to that table,
 * in a MarkRecord. writeLastChecked replaces the row and raises its count, while recordLastChecked
 * saves a mark tagged with the file's present id and count. A start prefers the record only while
 * those tags still match the row, so each write to the table outdates the record without having to
 * touch it.
 */
#include "resident/core/LastChecked.h"

#include <chrono>
#include <cstdio>
#include <random>

#include "base/RunError.h"
#include "store/Connection.h"  // hasTable
#include "store/Recordset.h"

namespace nw::resident {
namespace {

// "If not exists" leaves an older table as it is, without lc_seq and lc_id; writeLastChecked adds
// those separately.
constexpr const wchar_t* kCreateSql =
    L"create table if not exists last_check (lc_pk integer primary key, lc_minute text, lc_utc integer, "
    L"lc_seq integer, lc_id text)";

std::wstring minuteText(long long minute) {
  const LocalDateTime t = fromMinuteNumber(minute);
  wchar_t buf[32];
  std::swprintf(buf, 32, L"%ls %02d:%02d", formatIsoDate(t.date).c_str(), t.hour, t.minute);
  return buf;
}

// Takes apart exactly what minuteText writes: "2024-03-05 09:07" has its space at 10, its colon at
// 13 and its digits at 11, 12, 14 and 15, giving hour 9 and minute 7. Text of another length or
// shape, or an hour of 24, gives nothing.
std::optional<long long> minuteOf(const std::wstring& text) {
  if (text.size() != 16 || text[10] != L' ' || text[13] != L':') return std::nullopt;
  const std::optional<Date> d = parseIsoDate(std::wstring_view(text).substr(0, 10));
  int digits[4];
  const std::size_t at[4] = {11, 12, 14, 15};
  for (int i = 0; i < 4; ++i) {
    const wchar_t c = text[at[i]];
    if (c < L'0' || c > L'9') return std::nullopt;
    digits[i] = c - L'0';
  }
  const int hour = digits[0] * 10 + digits[1], minute = digits[2] * 10 + digits[3];
  if (!d || hour > 23 || minute > 59) return std::nullopt;
  return minuteNumber({*d, hour, minute, 0});
}

constexpr std::size_t kIdDigits = 32;

// Lower case only, as newFileId prints it: decodeMarkRecord also gives lower-case digits back, and
// the ids are compared as plain text.
bool isFileId(const std::string& id) {
  if (id.size() != kIdDigits) return false;
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string newFileId() {
  std::uint64_t parts[2] = {0, 0};
  try {
    std::random_device rd;
    for (std::uint64_t& p : parts) p = (std::uint64_t{rd()} << 32) ^ rd();
  } catch (...) {
    // No source of randomness: the time tells one file from another well enough.
  }
  // Mixed in even when the random numbers were read, so the id still varies with the time if
  // random_device threw before filling both parts.
  parts[1] ^= static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  char buf[kIdDigits + 1];
  std::snprintf(buf, sizeof buf, "%016llx%016llx", static_cast<unsigned long long>(parts[0]),
                static_cast<unsigned long long>(parts[1]));
  return buf;
}

// The count and the id, where the table has them.
struct CountAndId {
  long long seq = 0;
  std::string fileId;
};
// The count and the id are taken together or not at all. A damaged id leaves seq 0 and an empty
// fileId, which makes readers fall back on the file's mark and makes the next write start a new
// id.
CountAndId countAndIdOf(const store::Recordset& rs) {
  CountAndId out;
  try {
    const store::Value& seq = rs.Fields(L"lc_seq");
    const store::Value& id = rs.Fields(L"lc_id");
    if (seq.isInteger() && id.isText() && isFileId(std::string(id.utf8()))) {
      out.seq = seq.asInteger();
      out.fileId = std::string(id.utf8());
    }
  } catch (const RunError&) {
    // A table from before the count and the id were kept.
  }
  return out;
}

}  // namespace

std::optional<FileMark> readFileMark(store::Connection& cn) {
  if (!store::hasTable(cn, kLastCheckTable)) return std::nullopt;
  store::Recordset rs;
  try {
    rs.Open(L"select * from last_check where lc_pk = 1", cn, store::adOpenForwardOnly, store::adLockReadOnly);
    if (rs.eof() || !rs.Fields(L"lc_utc").isInteger()) return std::nullopt;
    const std::optional<long long> minute = minuteOf(rs.Fields(L"lc_minute").asText());
    if (!minute) return std::nullopt;
    const CountAndId c = countAndIdOf(rs);
    return FileMark{TrackerMark{*minute, rs.Fields(L"lc_utc").asInteger()}, c.seq, c.fileId};
  } catch (const RunError&) {
    return std::nullopt;  // a table of that name that this program did not make
  }
}

std::optional<TrackerMark> readLastChecked(store::Connection& cn) {
  const std::optional<FileMark> kept = readFileMark(cn);
  if (!kept) return std::nullopt;
  return kept->mark;
}

std::optional<TrackerMark> readLastChecked(const std::wstring& connString) {
  store::Connection cn;
  cn.Open(connString, L"", L"", store::adConnectUnspecified);
  std::optional<TrackerMark> mark = readLastChecked(cn);
  cn.Close();
  return mark;
}

std::optional<TrackerMark> readLastChecked(const std::wstring& connString, MarkRecord& record) {
  store::Connection cn;
  cn.Open(connString, L"", L"", store::adConnectUnspecified);
  const std::optional<FileMark> kept = readFileMark(cn);
  cn.Close();
  if (!kept) return std::nullopt;
  // Without an id no record can be matched to this file, so the record is not even loaded.
  if (kept->fileId.empty()) return kept->mark;
  const std::optional<std::string> bytes = record.load();
  const std::optional<MarkRecordFields> r = bytes ? decodeMarkRecord(*bytes) : std::nullopt;
  // A record of another file, or of an earlier mark of this one (a kill came after the file's
  // commit and before the record's next write), is no record of it.
  if (r && r->fileId == kept->fileId && r->place == placeOf(connString) && r->seq == kept->seq) return r->mark;
  return kept->mark;
}

void writeLastChecked(store::Connection& cn, const TrackerMark& mark) {
  cn.Execute(kCreateSql);
  CountAndId before;
  {
    // The block ends the reading before the table is altered or written, so no recordset is open
    // on it by then.
    store::Recordset rs;
    rs.Open(L"select * from last_check where lc_pk = 1", cn, store::adOpenForwardOnly, store::adLockReadOnly);
    bool hasColumns = true;
    try {
      // Called only for the error a missing column raises; the positions are not used.
      rs.fieldIndex(L"lc_seq");
      rs.fieldIndex(L"lc_id");
    } catch (const RunError&) {
      hasColumns = false;
    }
    if (!rs.eof()) before = countAndIdOf(rs);
    rs.Close();
    if (!hasColumns) {
      // Made before the count and the id were kept: the table gets their columns.
      for (const wchar_t* sql : {L"alter table last_check add column lc_seq integer",
                                 L"alter table last_check add column lc_id text"}) {
        // Each column has its own try, so one that exists already does not keep the other from
        // being added.
        try {
          cn.Execute(sql);
        } catch (const RunError&) {
          // One of the two there already.
        }
      }
    }
  }
  if (before.fileId.empty()) before.fileId = newFileId();
  // The fixed key 1 makes this replace the row, so the table keeps a single mark. The id is
  // carried over and the count goes from 7 to 8, or from nothing to 1.
  cn.Execute(
      L"insert or replace into last_check (lc_pk, lc_minute, lc_utc, lc_seq, lc_id) values (1, ?, ?, ?, ?)",
      {store::Value(minuteText(mark.lastMinute)), store::Value(mark.utcMs), store::Value(before.seq + 1),
       store::Value::fromUtf8(before.fileId)});
}

bool recordLastChecked(store::Connection& cn, const std::wstring& connString, const TrackerMark& mark,
                       MarkRecord& record) {
  std::optional<FileMark> kept;
  try {
    kept = readFileMark(cn);
  } catch (const RunError&) {
    return false;  // the file in trouble: the caller's write says so, or not
  }
  // False sends checkMinutes to writeLastChecked, which gives the file an id, so that later checks
  // can use the record.
  if (!kept || kept->fileId.empty()) return false;
  // The count is copied, not raised: while lc_seq is 7, every quiet minute overwrites the record
  // with 7 again. Once writeLastChecked makes it 8, readLastChecked passes that record over.
  return record.save(encodeMarkRecord({kept->fileId, placeOf(connString), kept->seq, mark}));
}

}  // namespace nw::resident
