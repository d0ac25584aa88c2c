/*
 * Reduces the stored active reminders to the rows of today's list. readTodayRows gathers the
 * recordset into plain records, closes the database and passes them to selectTodayRows. That
 * filters them with isListedToday, builds the cell texts and sorts by a key taken from the stored
 * time, so selection itself needs no database.
 */
#include "windows/notify/TodayReminders.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "base/RunError.h"
#include "base/Text.h"
#include "store/Connection.h"
#include "store/General.h"
#include "store/Recordset.h"

namespace nw::notify {
namespace {

// Where a stored time sorts: hour as a number, then the minute digits as they are stored.
// nullopt when the time cannot be shown, so such rows go to the end.
struct TimeKey {
  long long hour;
  std::wstring minute;
  friend bool operator<(const TimeKey& a, const TimeKey& b) {
    if (a.hour != b.hour) return a.hour < b.hour;
    return a.minute < b.minute;
  }
};

std::optional<TimeKey> timeKeyOf(const std::wstring& rmTime) {
  // The same reading the time cell uses.
  const std::optional<ReminderTime> t = parseReminderTime(rmTime);
  if (!t) return std::nullopt;
  // Characters 2 and 3 are kept as text, so within one hour "05" sorts before "30".
  return TimeKey{t->hour, rmTime.substr(2, 2)};
}

}  // namespace

std::wstring todayItemText(const std::wstring& rmText) {
  return leftUnits(oneLine(rmText), kItemTextUnits) + L"...";
}

bool isListedToday(const ReminderRecord& record, Date today) {
  if (record.rm_status.asText() != L"A") return false;
  if (isDailyForToday(record.rm_daily)) return true;
  const std::optional<Date> date = record.rm_date.asDate();
  return date && dateDiffDays(today, *date) == 0;
}

std::vector<TodayRow> selectTodayRows(const std::vector<ReminderRecord>& records, Date today) {
  struct Keyed {
    std::optional<TimeKey> key;
    TodayRow row;
  };
  std::vector<Keyed> keyed;
  for (const ReminderRecord& r : records) {
    if (!isListedToday(r, today)) continue;
    std::optional<TimeKey> key;
    // A null time leaves the key empty; the row is still listed, but after those with a key.
    if (!r.rm_time.isNull()) key = timeKeyOf(r.rm_time.asText());
    keyed.push_back({std::move(key),
                     TodayRow{todayItemText(r.rm_text.asText()), reminderTimeText(r.rm_time),
                              r.rm_status.asText() == L"A"}});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    // A row with a key precedes one without; two without compare as equal, which keeps the
    // ordering valid and lets the stable sort preserve their incoming order.
    if (!a.key || !b.key) return a.key.has_value() && !b.key.has_value();
    return *a.key < *b.key;
  });
  std::vector<TodayRow> rows;
  rows.reserve(keyed.size());
  for (Keyed& k : keyed) rows.push_back(std::move(k.row));
  return rows;
}

std::vector<TodayRow> readTodayRows(const std::wstring& connString, Date today) {
  store::Connection cn;
  cn.Open(connString);
  store::Recordset rs;
  rs.Open(kActiveRemindersSql, cn, store::adOpenStatic, store::adLockOptimistic,
          store::adCmdUnspecified);
  std::vector<ReminderRecord> records;
  // A count of zero or below reads nothing, and eof stops the loop if the rows run out before the
  // count does.
  for (long n = rs.RecordCount(); n > 0 && !rs.eof(); --n) {
    records.push_back({rs.Fields(L"rm_date"), rs.Fields(L"rm_time"), rs.Fields(L"rm_text"),
                       rs.Fields(L"rm_daily"), rs.Fields(L"rm_status")});
    rs.MoveNext();
  }
  rs.Close();
  cn.Close();
  return selectTodayRows(records, today);
}

}  // namespace nw::notify
