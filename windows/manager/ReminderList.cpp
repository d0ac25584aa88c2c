/*
 * Turns stored reminders into the texts, styles and active count of the manager's list, and
 * deletes reminders by key. A fill goes row by row: the stored columns make a plain row, the
 * repeat rule and any pending snooze then adjust it, and only then is it counted and added. The
 * rules and snoozes are read once, before the loop, and looked up by the reminder's key. Each
 * database function opens and closes its own connection. The remaining functions work only on the
 * values passed to them.
 */
#include "windows/manager/ReminderList.h"

#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

#include "base/RunError.h"
#include "base/Text.h"
#include "store/Connection.h"
#include "store/General.h"
#include "store/Recordset.h"
#include "store/Repeats.h"
#include "store/Snoozes.h"

namespace nw::manager {

bool isActiveStatus(const store::Value& rmStatus) noexcept { return rmStatus.textEquals("A"); }

// Line breaks are flattened before the cut, so the limit applies to the text as shown. A 25-letter
// message keeps 20 letters and gets the dots; "Tea" becomes "Tea...".
std::wstring listItemText(const store::Value& rmText) {
  return leftUnits(oneLine(rmText.asText()), kItemTextUnits) + L"...";
}

std::wstring listDateText(const store::Value& rmDate, bool daily, const LongDateFormatter& longDate) {
  if (daily) return {};
  const std::optional<Date> date = rmDate.asDate();
  if (!date) return {};
  return longDate(*date);
}

ListRow makeListRow(const store::Value& rmPk, const store::Value& rmDate, const store::Value& rmTime,
                    const store::Value& rmText, const store::Value& rmDaily,
                    const store::Value& rmStatus, const LongDateFormatter& longDate) {
  // One flag drives two columns: a daily row has an empty date and "Daily", any other row has its
  // date and an empty daily text, which showRepeat may fill later.
  const bool daily = isDailyForManager(rmDaily);
  ListRow row;
  row.pk = rmPk.asInteger();
  row.text = listItemText(rmText);
  row.date = listDateText(rmDate, daily, longDate);
  row.time = reminderTimeText(rmTime);
  row.daily = daily ? L"Daily" : L"";
  row.active = isActiveStatus(rmStatus);
  return row;
}

ListRow makeListRow(const ReminderRecord& r, const LongDateFormatter& longDate) {
  return makeListRow(r.rm_pk, r.rm_date, r.rm_time, r.rm_text, r.rm_daily, r.rm_status, longDate);
}

void showRepeat(ListRow& row, const store::RepeatRules& rules) {
  // A filled daily column means makeListRow found the reminder daily, so that text wins over any
  // rule. Without a rule the column stays empty.
  if (!row.daily.empty()) return;
  if (const auto it = rules.find(row.pk); it != rules.end()) row.daily = repeatListText(it->second.repeat);
}

std::wstring statusCaption(long long activeCount) {
  return L"You have " + std::to_wstring(activeCount) + L" Active Reminders ";
}

namespace {

// The rows come sorted by date, so a date mostly repeats the one before; the platform's date
// formatting is the dearest part of a row.
class LastDateCache {
 public:
  // The lambda holds this object's address and a reference to longDate, so the cache must not be
  // copied or moved, and longDate must outlive it. For rows dated the 5th, 5th and 4th, longDate
  // runs twice.
  explicit LastDateCache(const LongDateFormatter& longDate)
      : formatter_([this, &longDate](Date d) -> std::wstring {
          // Without has_, a first date equal to last_'s initial value would get the empty text_.
          if (!has_ || !(d == last_)) {
            text_ = longDate(d);
            last_ = d;
            has_ = true;
          }
          return text_;
        }) {}
  const LongDateFormatter& formatter() const { return formatter_; }

 private:
  bool has_ = false;
  Date last_;
  std::wstring text_;
  LongDateFormatter formatter_;
};

// Counts the row as it stands now, so every change to row.active has to come before this call.
void append(ReminderList& list, ListRow row) {
  if (row.active) ++list.activeCount;
  list.rows.push_back(std::move(row));
}

// A one-time reminder snoozed on the alert is active again, at the minute it comes back, until
// that alert's OK; a daily or repeating one keeps its own time for the days after.
void showSnoozed(ListRow& row, const std::map<long long, LocalDateTime>& snoozedUntil,
                 const store::RepeatRules& rules, bool daily, const LongDateFormatter& longDate) {
  const auto it = snoozedUntil.find(row.pk);
  if (it == snoozedUntil.end() || daily || rules.count(row.pk)) return;
  row.active = true;
  // Only the shown date changes. The row keeps the place that rm_date gave it in the query's
  // order.
  row.date = longDate(it->second.date);
  // The snooze's hour and minute go through the same formatting as a stored time, so the column
  // reads alike in all rows.
  row.time = reminderTimeText(store::Value(store::snoozeTimeText(it->second.hour, it->second.minute)));
}

}  // namespace

// Works from the stored columns alone: rules and snoozes play no part, so a snoozed one-time
// reminder counts here only if its stored status is active.
ReminderList buildReminderList(const std::vector<ReminderRecord>& records,
                               const LongDateFormatter& longDate) {
  LastDateCache cache(longDate);
  ReminderList list;
  list.rows.reserve(records.size());
  for (const ReminderRecord& r : records) append(list, makeListRow(r, cache.formatter()));
  return list;
}

std::vector<ReminderRecord> readReminderRecords(const std::wstring& connString) {
  store::Connection cn;
  cn.Open(connString);
  store::Recordset rs;
  rs.Open(kListSql, cn, store::adOpenStatic, store::adLockReadOnly, store::adCmdUnspecified);
  std::vector<ReminderRecord> records;
  const long count = rs.RecordCount();
  // A negative count cast to size_t would ask for an enormous reserve, so it becomes 0; the loop
  // then does not run either.
  records.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
  for (long j = 1; j <= count && !rs.eof(); ++j) {
    records.push_back({rs.Fields(L"rm_pk"), rs.Fields(L"rm_date"), rs.Fields(L"rm_time"),
                       rs.Fields(L"rm_text"), rs.Fields(L"rm_daily"), rs.Fields(L"rm_status")});
    rs.MoveNext();
  }
  rs.Close();
  cn.Close();
  return records;
}

ReminderList readReminderList(const std::wstring& connString, const LongDateFormatter& longDate) {
  store::Connection cn;
  cn.Open(connString);
  store::Recordset rs;
  rs.Open(kListSql, cn, store::adOpenStatic, store::adLockReadOnly, store::adCmdUnspecified);
  LastDateCache cache(longDate);
  ReminderList list;
  // The rules beside the rows, read once for the whole fill.
  const store::RepeatRules rules = store::readRepeatRules(cn);
  const long count = rs.RecordCount();
  list.rows.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
  const std::map<long long, LocalDateTime> snoozedUntil = store::snoozedUntilByReminder(cn);
  for (long j = 1; j <= count && !rs.eof(); ++j) {
    ListRow row = makeListRow(rs.Fields(L"rm_pk"), rs.Fields(L"rm_date"), rs.Fields(L"rm_time"),
                              rs.Fields(L"rm_text"), rs.Fields(L"rm_daily"), rs.Fields(L"rm_status"),
                              cache.formatter());
    showRepeat(row, rules);
    // Must come before append, which counts the row as active or not. It takes longDate itself
    // rather than the cache, so a snooze's date does not push out the date remembered for the next
    // row.
    showSnoozed(row, snoozedUntil, rules, isDailyForManager(rs.Fields(L"rm_daily")), longDate);
    append(list, std::move(row));
    rs.MoveNext();
  }
  rs.Close();
  cn.Close();
  return list;
}

void deleteReminders(const std::wstring& connString, const std::vector<long long>& keys) {
  store::Connection cn;
  cn.Open(connString);
  for (long long key : keys) {
    // Each reminder goes with what is kept beside it, or not at all; the ones before a
    // failure stay deleted.
    cn.BeginTrans();
    // The transaction covers one key, not the whole loop. With keys 4, 7 and 9 and an error at 7,
    // reminder 4 is gone and 9 is never tried.
    cn.Execute(kDeleteSql, {store::Value(key)}, store::adCmdUnspecified);
    store::forgetRepeatRule(cn, key);
    store::forgetPendingSnoozes(cn, key);  // a deleted reminder does not come back snoozed
    cn.CommitTrans();
  }
  cn.Close();
}

std::wstring deleteCheckedQuestion(std::size_t count) {
  return L"Delete " + std::to_wstring(count) + (count == 1 ? L" checked reminder?" : L" checked reminders?");
}

int focusRowAfterRefill(const std::vector<ListRow>& rows, std::optional<long long> selectedPk, int selectedRow) {
  // The key is looked for first, so the focus follows a reminder that has moved. If it is gone,
  // the old position counts: after deleting row 3 of 5, row 3 is the former row 4; after deleting
  // row 5, the focus falls back to row 4. A selectedRow below 1 means nothing was selected and
  // gives the first row.
  if (rows.empty()) return 0;
  if (selectedPk)
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i].pk == *selectedPk) return static_cast<int>(i) + 1;
  const int count = static_cast<int>(rows.size());
  if (selectedRow >= 1) return selectedRow <= count ? selectedRow : count;
  return 1;
}

}  // namespace nw::manager
