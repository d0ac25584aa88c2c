#pragma once
// What the today's reminders window lists, without any window: which rows, in which order,
// and the texts of their two cells.
#include <string>
#include <vector>

#include "base/Dates.h"
#include "store/Value.h"

namespace nw::notify {

// The item text is the message cut to 25 UTF-16 units (never inside a surrogate pair) with
// "..." after it, whatever its length.
inline constexpr std::size_t kItemTextUnits = 25;

// The columns of one reminder_master row that the list reads.
struct ReminderRecord {
  store::Value rm_date, rm_time, rm_text, rm_daily, rm_status;
};

// One list row: the item's text, the "Reminder Time" cell (empty when rm_time cannot be read)
// and whether the item is bold.
struct TodayRow {
  std::wstring text;
  std::wstring time;
  bool bold = false;
  friend bool operator==(const TodayRow&, const TodayRow&) = default;
};

std::wstring todayItemText(const std::wstring& rmText);
// Active ("A") and either daily ("1") or dated today: both fire today.
bool isListedToday(const ReminderRecord& record, Date today);
// The rows to list, in the order of their stored time (earliest first); rows whose time cannot
// be read come last; rows with the same time keep the order in which they came.
std::vector<TodayRow> selectTodayRows(const std::vector<ReminderRecord>& records, Date today);
// Opens the database of connString, reads the active rows and selects today's. Raises RunError
// when the database cannot be opened or read.
std::vector<TodayRow> readTodayRows(const std::wstring& connString, Date today);

}  // namespace nw::notify
