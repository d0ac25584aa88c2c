#pragma once
// What the manager list shows, without any window: the rows in the order the query gives them,
// their four cell texts and their style, and the status line. The long date comes from the
// caller, because the user's long-date format belongs to the platform.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/Dates.h"
#include "store/Repeats.h"
#include "store/Value.h"

namespace nw::manager {

inline constexpr const wchar_t* kListSql = L"Select * from reminder_master order by rm_date desc";
inline constexpr const wchar_t* kDeleteSql = L"delete from reminder_master where rm_pk=?";

// The item text is the message cut to 20 UTF-16 units (never inside a surrogate pair) with
// "..." after it, whatever its length.
inline constexpr std::size_t kItemTextUnits = 20;

using LongDateFormatter = std::function<std::wstring(Date)>;

// The columns of one reminder_master row that the list reads.
struct ReminderRecord {
  store::Value rm_pk, rm_date, rm_time, rm_text, rm_daily, rm_status;
};

// One list row: its key, the item's text and the three sub-item texts, and whether the item is
// active (bold) or not (red).
struct ListRow {
  long long pk = 0;
  std::wstring text, date, time, daily;
  bool active = false;
  friend bool operator==(const ListRow&, const ListRow&) = default;
};

// rm_status "A" exactly; anything else, NULL and "a" included, is not active.
bool isActiveStatus(const store::Value& rmStatus) noexcept;

std::wstring listItemText(const store::Value& rmText);
// Empty for a daily reminder and for a date that is missing or not a date; else the long date.
std::wstring listDateText(const store::Value& rmDate, bool daily, const LongDateFormatter& longDate);

// One row's texts from its six stored values.
ListRow makeListRow(const store::Value& rmPk, const store::Value& rmDate, const store::Value& rmTime,
                    const store::Value& rmText, const store::Value& rmDaily,
                    const store::Value& rmStatus, const LongDateFormatter& longDate);
ListRow makeListRow(const ReminderRecord& record, const LongDateFormatter& longDate);

// The daily column of a row that is not daily names the rule kept for it ("Weekdays",
// "Weekly", "Monthly", "Yearly"); its date column shows rm_date, its next day, as for a one-time
// row.
void showRepeat(ListRow& row, const store::RepeatRules& rules);

// "You have " + n + " Active Reminders "
std::wstring statusCaption(long long activeCount);

struct ReminderList {
  std::vector<ListRow> rows;
  long long activeCount = 0;
};

// Turns the records into list rows, in their order.
ReminderList buildReminderList(const std::vector<ReminderRecord>& records,
                               const LongDateFormatter& longDate);
// Reads every reminder, latest date first. Raises RunError when the database cannot be opened
// or read, before anything is returned.
std::vector<ReminderRecord> readReminderRecords(const std::wstring& connString);
// Reads every reminder, latest date first, straight into list rows with their repeat rules
// (what the manager list does at every fill); a one-time reminder snoozed on the alert shows as
// active, at the minute it comes back, for as long as its snooze is kept. Raises RunError like
// readReminderRecords.
ReminderList readReminderList(const std::wstring& connString, const LongDateFormatter& longDate);

// One delete per key, in the order given, on one connection, each followed by the removal of
// the key's repeat rule; no transaction, so the keys deleted before a failure stay deleted.
// Raises RunError on the first failure.
void deleteReminders(const std::wstring& connString, const std::vector<long long>& keys);

// Delete Checked asks first, naming how many: "Delete 2 checked reminders?", "Delete 1
// checked reminder?".
std::wstring deleteCheckedQuestion(std::size_t count);
// And with nothing ticked says so.
inline constexpr const wchar_t* kMsgNothingChecked =
    L"No reminder is checked. Tick the ones to delete, then press Delete Checked.";

// The row (from 1) that has the keyboard's focus after a refill: the one holding the reminder
// that was selected before (selectedPk), else the row in the place of the selected one
// (selectedRow; after a delete that is the row that followed it), else the first. 0 for an
// empty list.
int focusRowAfterRefill(const std::vector<ListRow>& rows, std::optional<long long> selectedPk, int selectedRow);

}  // namespace nw::manager
