// Dates as the user's long-date format writes them, and the clock their time formats use.
#include "base/RunError.h"
#include "toolkit/App.h"

namespace tk {

namespace {

// What a time format's hours are written with: 'H' (0-23) or 'h' (1-12), outside quoted text;
// 0 when it names no hour.
wchar_t hourLetter(const std::wstring& format) {
  bool quoted = false;
  for (wchar_t c : format) {
    if (c == L'\'') quoted = !quoted;
    else if (!quoted && (c == L'H' || c == L'h')) return c;
  }
  return 0;
}

std::wstring localeText(LCTYPE type) {
  wchar_t text[80] = {};
  return GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, text, 80) > 0 ? std::wstring(text) : std::wstring();
}

}  // namespace

HourClock userHourClock() {
  // The short time format is the one for hours and minutes, which is what the program shows; a
  // user who changes the clock in the regional settings changes it. Only when it names no hour
  // does the locale's own 12/24-hour flag decide.
  const wchar_t letter = hourLetter(localeText(LOCALE_SSHORTTIME));
  if (letter == L'H') return HourClock::twentyFourHour;
  if (letter == L'h') return HourClock::twelveHour;
  return localeText(LOCALE_ITIME) == L"1" ? HourClock::twentyFourHour : HourClock::twelveHour;
}

std::wstring timeOfDayFormat() { return hourClock() == HourClock::twentyFourHour ? L"HH:mm" : L"hh:mm tt"; }

// Rejects an invalid date before any conversion, then calls Windows twice: once to measure the
// text, once to fill it.
std::wstring formatLongDate(const Date& date) {
  if (!isValid(date)) throw RunError(errTypeMismatch, L"Type mismatch");
  SYSTEMTIME st = {};
  st.wYear = static_cast<WORD>(date.year);
  st.wMonth = static_cast<WORD>(date.month);
  st.wDay = static_cast<WORD>(date.day);
  // 1970-01-01 was a Thursday.
  const long long days = daysFromCivil(date);
  // C++ remainders keep the sign, so 7 is added before the last modulo: 1969-12-31 is day -1,
  // giving 10 % 7 = 3, Wednesday.
  st.wDayOfWeek = static_cast<WORD>(((days % 7) + 7 + 4) % 7);
  const int n = GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_LONGDATE, &st, nullptr, nullptr, 0, nullptr);
  if (n <= 0) throw RunError(errInvalidCall, L"Invalid procedure call or argument");
  std::wstring text(static_cast<std::size_t>(n), L'\0');
  GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_LONGDATE, &st, nullptr, text.data(), n, nullptr);
  // n counts the terminating null, which must not stay in the string.
  text.resize(static_cast<std::size_t>(n - 1));
  return text;
}

}  // namespace tk
