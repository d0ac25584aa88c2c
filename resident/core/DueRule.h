#pragma once
// When a reminder row is due: it is active ("A"), daily ("1") or dated on the minute's own day,
// and its four-digit rm_time names the minute's hour and minute. Never throws: a row that
// cannot be read that way (NULLs, a damaged date or time) is simply not due.
#include "store/Dates.h"
#include "store/Value.h"

namespace store {
class Recordset;
}

namespace nw::resident {

// The four columns the rule reads; a null pointer counts as a NULL field.
struct ReminderRowView {
  const store::Value* rm_date = nullptr;
  const store::Value* rm_time = nullptr;
  const store::Value* rm_daily = nullptr;
  const store::Value* rm_status = nullptr;

  // The current row of an open recordset (RunError 3265 if a column is missing).
  static ReminderRowView of(const store::Recordset& rs);
};

bool isDaily(const store::Value& rm_daily);
bool isDue(const ReminderRowView& row, const LocalDateTime& minute);

}  // namespace nw::resident
