/*
 * Builds, checks and formats four-digit reminder times, reads the daily flag under three different
 * rules, and defines two program-wide globals. makeReminderTime joins the typed parts without
 * checking their range; parseReminderTime is the strict test. reminderTimeText runs that test
 * before formatReminderTime, which alone would accept an hour such as 99.
 */
#include "store/General.h"

#include <string_view>

#include "base/RunError.h"
#include "store/Numbers.h"

std::wstring sConnString;
// Starts with slot 0 already in place, so the first element appended lands at index 1.
std::vector<long long> arrReminderPk(1, 0);

namespace {

// The part as it was typed, with a "0" in front when its value is below 10.
std::wstring padPart(const std::wstring& part) {
  // readNumber sets this only on success, so the raise has to come before the comparison below.
  double value;
  if (!store::detail::readNumber(std::wstring_view(part), value)) raiseTypeMismatch();
  return value < 10 ? L"0" + part : part;
}

}  // namespace

std::wstring makeReminderTime(const std::wstring& sHour, const std::wstring& sMinute) {
  std::wstring hour = padPart(sHour);
  return hour + padPart(sMinute);
}

std::wstring formatReminderTime(const std::wstring& sTime, HourClock clock) {
  long long hour;
  // An empty time gives an empty view here, which reads as no integer and ends in the type
  // mismatch.
  if (!store::detail::readInteger(std::wstring_view(sTime).substr(0, 2), hour))
    raiseTypeMismatch();
  const std::wstring minute = sTime.size() > 2 ? sTime.substr(2, 2) : std::wstring();
  if (clock == HourClock::twentyFourHour) {
    std::wstring hourText = hour >= 0 && hour < 10 ? L"0" + std::to_wstring(hour) : std::to_wstring(hour);
    return hourText + L":" + minute;
  }
  const wchar_t* suffix = L" AM";
  // "1405" becomes 14 - 12 = 2 and shows as "02:05 PM"; "1200" becomes 0, which the step below
  // turns back into 12.
  if (hour > 11) {
    hour -= 12;
    suffix = L" PM";
  }
  // On a 12-hour clock the hour after noon and the hour after midnight are both 12: "00:05 PM"
  // reads as five past midnight to anyone who also knows the 24-hour clock.
  if (hour == 0) hour = 12;
  std::wstring hourText = hour < 10 ? L"0" + std::to_wstring(hour) : std::to_wstring(hour);
  return hourText + L":" + minute + suffix;
}

std::wstring formatReminderTime(const std::wstring& sTime) { return formatReminderTime(sTime, hourClock()); }

namespace {

template <class Ch>
std::optional<ReminderTime> readTime(std::basic_string_view<Ch> t) noexcept {
  // The length test comes first because the fixed indexes 0 to 3 below rely on it. The digit test
  // then keeps each subtraction within 0 to 9, so "2359" gives 23 and 59, while "2575" fails on
  // its hour.
  if (t.size() != 4) return std::nullopt;
  for (Ch c : t)
    if (c < Ch('0') || c > Ch('9')) return std::nullopt;
  const int hour = static_cast<int>(t[0] - Ch('0')) * 10 + static_cast<int>(t[1] - Ch('0'));
  const int minute = static_cast<int>(t[2] - Ch('0')) * 10 + static_cast<int>(t[3] - Ch('0'));
  if (hour > 23 || minute > 59) return std::nullopt;
  return ReminderTime{hour, minute};
}

}  // namespace

std::optional<ReminderTime> parseReminderTime(std::string_view sTime) noexcept { return readTime(sTime); }
std::optional<ReminderTime> parseReminderTime(std::wstring_view sTime) noexcept { return readTime(sTime); }

std::wstring reminderTimeText(const store::Value& rmTime) noexcept {
  // The function is noexcept, so a conversion error has to end here as an empty cell.
  try {
    if (rmTime.isNull() || !parseReminderTime(rmTime.asText())) return {};
    return formatReminderTime(rmTime.asText());
  } catch (...) {
    return {};
  }
}

bool isDailyForScheduler(const store::Value& rmDaily) noexcept {
  return rmDaily.textEquals("1") || (rmDaily.isInteger() && rmDaily.asInteger() == 1);
}

bool isDailyForManager(const store::Value& rmDaily) noexcept {
  try {
    if (rmDaily.isNull()) return false;
    // A value that cannot be converted raises, and the handler below turns that into not daily.
    return rmDaily.asReal() == 1.0;
  } catch (...) {
    return false;
  }
}

bool isDailyForToday(const store::Value& rmDaily) { return rmDaily.asText() == L"1"; }

std::wstring makeConnString(const std::wstring& programFolder) {
  return L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + programFolder +
         L"\\Nudgewell.mdb;Persist Security Info=False";
}
