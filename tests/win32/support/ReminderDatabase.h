#pragma once
// The program's database for a window test: new and empty, in a temporary folder of its own,
// with the program pointed at it; and rows put in and read back past the windows.
#include <string>

#include "store/Value.h"
#include "tests/win32/support/Win32Test.h"

namespace nw::test {

// One reminder_master row as it lies in the table.
struct StoredRow {
  store::Value date, time, text, daily, status;
};

class ReminderDatabase {
 public:
  // Makes the file and sets sConnString to it. Raises RunError when it cannot be made.
  ReminderDatabase();
  ReminderDatabase(const ReminderDatabase&) = delete;
  ReminderDatabase& operator=(const ReminderDatabase&) = delete;

  const std::wstring& folder() const { return temp_.path(); }
  long long insert(const StoredRow& row) const;
  // The row with this key; text "<gone>" in rm_text when there is none.
  StoredRow row(long long pk) const;

 private:
  TempFolder temp_;
};

}  // namespace nw::test
