// Dates as the user's long-date format writes them.
#include "base/RunError.h"
#include "toolkit/App.h"

namespace tk {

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
