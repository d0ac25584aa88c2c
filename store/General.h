#pragma once
// Module General: the program-wide names every window uses.
#include <string>
#include <vector>

extern std::wstring sConnString;             // set once at startup
extern std::vector<long long> arrReminderPk;  // slot 0 unused; manager-list row i <-> slot i

// Four digits, hour then minute: a part whose value is below 10 gets a "0" in front
// ("9","5" -> "0905"). The zero follows the value, not the length ("07" -> "007").
// A part that is not a number raises RunError 13.
std::wstring makeReminderTime(const std::wstring& sHour, const std::wstring& sMinute);
// "0905" -> "09:05 AM", "1200" -> "00:00 PM". Characters 1-2 must read as a whole number
// (RunError 13 otherwise); characters 3-4 are copied as they are.
std::wstring formatReminderTime(const std::wstring& sTime);
// "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=<folder>\Nudgewell.mdb;Persist Security Info=False"
std::wstring makeConnString(const std::wstring& programFolder);
