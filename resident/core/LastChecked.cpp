#include "resident/core/LastChecked.h"

#include <cstdio>

#include "base/RunError.h"
#include "store/Connection.h"  // hasTable
#include "store/Recordset.h"

namespace nw::resident {
namespace {

constexpr const wchar_t* kCreateSql =
    L"create table if not exists last_check (lc_pk integer primary key, lc_minute text, lc_utc integer)";

std::wstring minuteText(long long minute) {
  const LocalDateTime t = fromMinuteNumber(minute);
  wchar_t buf[32];
  std::swprintf(buf, 32, L"%ls %02d:%02d", formatIsoDate(t.date).c_str(), t.hour, t.minute);
  return buf;
}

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

}  // namespace

std::optional<TrackerMark> readLastChecked(store::Connection& cn) {
  if (!store::hasTable(cn, kLastCheckTable)) return std::nullopt;
  store::Recordset rs;
  try {
    rs.Open(L"select lc_minute, lc_utc from last_check where lc_pk = 1", cn, store::adOpenForwardOnly,
            store::adLockReadOnly);
  } catch (const RunError&) {
    return std::nullopt;  // a table of that name that this program did not make
  }
  if (rs.eof() || !rs.Fields(L"lc_utc").isInteger()) return std::nullopt;
  const std::optional<long long> minute = minuteOf(rs.Fields(L"lc_minute").asText());
  if (!minute) return std::nullopt;
  return TrackerMark{*minute, rs.Fields(L"lc_utc").asInteger()};
}

std::optional<TrackerMark> readLastChecked(const std::wstring& connString) {
  store::Connection cn;
  cn.Open(connString, L"", L"", store::adConnectUnspecified);
  std::optional<TrackerMark> mark = readLastChecked(cn);
  cn.Close();
  return mark;
}

void writeLastChecked(store::Connection& cn, const TrackerMark& mark) {
  cn.Execute(kCreateSql);
  cn.Execute(L"insert or replace into last_check (lc_pk, lc_minute, lc_utc) values (1, ?, ?)",
             {store::Value(minuteText(mark.lastMinute)), store::Value(mark.utcMs)});
}

}  // namespace nw::resident
