// The date picker and the time picker: SysDateTimePick32 with a custom display format.
#include <windows.h>
#include <commctrl.h>

#include "store/RunError.h"
#include "toolkit/Controls.h"
#include "toolkit/Internal.h"

namespace tk {

void DTPicker::create(Parent& parent, const TwipsRect& r, const std::wstring& customFormat, bool timeOnly) {
  const DWORD style = WS_TABSTOP | (timeOnly ? DTS_UPDOWN | DTS_TIMEFORMAT : DTS_SHORTDATEFORMAT);
  createWindow(parent, r, DATETIMEPICK_CLASSW, style, 0, L"");
  impl_->defaultFore = 0x80000008;
  impl_->defaultBack = 0x80000005;
  if (!customFormat.empty()) SendMessageW(hwnd(), DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(customFormat.c_str()));
}

void DTPicker::setValue(const store::LocalDateTime& value) {
  if (!hwnd()) throw RunError(91, L"Object variable or With block variable not set");
  if (!isValid(value.date) || value.hour < 0 || value.hour > 23 || value.minute < 0 || value.minute > 59 ||
      value.second < 0 || value.second > 59)
    throw RunError(380, L"Invalid property value");
  SYSTEMTIME st = {};
  st.wYear = static_cast<WORD>(value.date.year);
  st.wMonth = static_cast<WORD>(value.date.month);
  st.wDay = static_cast<WORD>(value.date.day);
  st.wDayOfWeek = static_cast<WORD>(((daysFromCivil(value.date) % 7) + 7 + 4) % 7);  // 1970-01-01: Thursday
  st.wHour = static_cast<WORD>(value.hour);
  st.wMinute = static_cast<WORD>(value.minute);
  st.wSecond = static_cast<WORD>(value.second);
  // The picker refuses dates outside its range (1752 to 9999): that is a bad value too.
  if (!SendMessageW(hwnd(), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st)))
    throw RunError(380, L"Invalid property value");
}

store::LocalDateTime DTPicker::value() const {
  if (!hwnd()) throw RunError(91, L"Object variable or With block variable not set");
  SYSTEMTIME st = {};
  SendMessageW(hwnd(), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st));
  store::LocalDateTime v;
  v.date = store::Date{st.wYear, st.wMonth, st.wDay};
  v.hour = st.wHour;
  v.minute = st.wMinute;
  v.second = st.wSecond;
  return v;
}

int DTPicker::hour() const { return value().hour; }
int DTPicker::minute() const { return value().minute; }

}  // namespace tk
