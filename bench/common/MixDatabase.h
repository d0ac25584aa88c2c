#pragma once
// A database of the bench's reminder mix (ReminderMix.h) in a folder of its own under %TEMP%,
// with sConnString pointing at it; file and folder go with the object. Windows programs only.
#include <windows.h>

#include <cwchar>
#include <string>

#include "base/Dates.h"
#include "bench/common/ReminderMix.h"
#include "store/Connection.h"
#include "store/General.h"
#include "store/Schema.h"

namespace bench {

class MixDatabase {
 public:
  // name: what the folder is called after ("nw-NAME-<process id>").
  explicit MixDatabase(const wchar_t* name) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    folder_ = std::wstring(temp) + L"nw-" + name + L"-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder_.c_str(), nullptr);
    sConnString = makeConnString(folder_);
    store::createDatabase(store::dataSourceOf(sConnString));
  }
  ~MixDatabase() {
    DeleteFileW((folder_ + L"\\Nudgewell.mdb").c_str());
    RemoveDirectoryW(folder_.c_str());
  }
  MixDatabase(const MixDatabase&) = delete;
  MixDatabase& operator=(const MixDatabase&) = delete;

  // The mix's rows, dated from 2022-01-01 on. allActiveOneTime: every row an active one-time
  // reminder (a backlog the start-up sweep retires whole), else daily and status as the mix has
  // them.
  void fill(int rows, bool allActiveOneTime = false) {
    store::Connection cn;
    cn.Open(sConnString);
    cn.BeginTrans();
    for (const MixedReminder& r : reminderMix(rows)) {
      wchar_t time[8];
      std::swprintf(time, 8, L"%02d%02d", r.hour, r.minute);
      const bool daily = r.daily && !allActiveOneTime, active = r.active || allActiveOneTime;
      cn.Execute(L"insert into reminder_master (rm_date, rm_time, rm_text, rm_daily, rm_status) "
                 L"values (?, ?, ?, ?, ?)",
                 {formatIsoDate(addDays(Date{2022, 1, 1}, r.dayOffset)), std::wstring(time), r.text,
                  daily ? L"1" : L"0", active ? L"A" : L"D"});
    }
    cn.CommitTrans();
    cn.Close();
  }

 private:
  std::wstring folder_;
};

}  // namespace bench
