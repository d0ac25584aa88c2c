#include "store/General.h"

#include <string_view>

#include "store/Numbers.h"
#include "base/RunError.h"

std::wstring sConnString;
std::vector<long long> arrReminderPk(1, 0);

namespace {

// The part as it was typed, with a "0" in front when its value is below 10.
std::wstring padPart(const std::wstring& part) {
  double value;
  if (!store::detail::readNumber(std::wstring_view(part), value)) raiseTypeMismatch();
  return value < 10 ? L"0" + part : part;
}

}  // namespace

std::wstring makeReminderTime(const std::wstring& sHour, const std::wstring& sMinute) {
  std::wstring hour = padPart(sHour);
  return hour + padPart(sMinute);
}

std::wstring formatReminderTime(const std::wstring& sTime) {
  long long hour;
  if (!store::detail::readInteger(std::wstring_view(sTime).substr(0, 2), hour))
    raiseTypeMismatch();
  const std::wstring minute = sTime.size() > 2 ? sTime.substr(2, 2) : std::wstring();
  const wchar_t* suffix = L" AM";
  if (hour > 11) {
    hour -= 12;
    suffix = L" PM";
  }
  std::wstring hourText = hour < 10 ? L"0" + std::to_wstring(hour) : std::to_wstring(hour);
  return hourText + L":" + minute + suffix;
}

std::wstring makeConnString(const std::wstring& programFolder) {
  return L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + programFolder +
         L"\\Nudgewell.mdb;Persist Security Info=False";
}
