// The date picker and the time picker: SysDateTimePick32 with a custom display format.
#include <windows.h>
#include <commctrl.h>

#include "base/RunError.h"
#include "toolkit/Controls.h"
#include "toolkit/Internal.h"

namespace tk {

struct DTPicker::PickerImpl {
  std::wstring format;
  // Some date pickers cannot draw a three-letter month ("MMM"): they show the whole name with
  // stray characters. Such a picker gets the month's abbreviation as quoted text in its format
  // instead, renewed whenever the date changes.
  bool monthAsText = false;
};

namespace {

std::wstring monthAbbreviation(int month) {
  wchar_t name[64] = {};
  if (month < 1 || month > 12 ||
      !GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SABBREVMONTHNAME1 + month - 1, name, 64))
    return L"";
  return name;
}

// The format with every "MMM" (exactly three, outside quotes) replaced by the month's
// abbreviation as quoted text.
std::wstring withMonthAsText(const std::wstring& format, int month) {
  std::wstring quoted = L"'";
  for (wchar_t c : monthAbbreviation(month)) {
    quoted += c;
    if (c == L'\'') quoted += c;
  }
  quoted += L"'";
  std::wstring out;
  bool inQuotes = false;
  for (std::size_t i = 0; i < format.size();) {
    const wchar_t c = format[i];
    if (c == L'\'') {
      inQuotes = !inQuotes;
      out += c;
      ++i;
      continue;
    }
    if (!inQuotes && c == L'M') {
      std::size_t run = 0;
      while (i + run < format.size() && format[i + run] == L'M') ++run;
      out += run == 3 ? quoted : format.substr(i, run);
      i += run;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

}  // namespace

void DTPicker::create(Parent& parent, const TwipsRect& r, const std::wstring& customFormat, bool timeOnly) {
  const DWORD style = WS_TABSTOP | (timeOnly ? DTS_UPDOWN | DTS_TIMEFORMAT : DTS_SHORTDATEFORMAT);
  createWindow(parent, r, DATETIMEPICK_CLASSW, style, 0, L"");
  impl_->defaultFore = 0x80000008;
  impl_->defaultBack = 0x80000005;
  picker_ = std::make_shared<PickerImpl>();
  picker_->format = customFormat;
  if (customFormat.empty()) return;
  SendMessageW(hwnd(), DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(customFormat.c_str()));
  if (customFormat.find(L"MMM") != std::wstring::npos) {
    // A picker that draws the three-letter month shows the abbreviation, not the whole name.
    const std::wstring shown = detail::windowText(hwnd());
    const std::wstring full = [&] {
      wchar_t name[64] = {};
      GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SMONTHNAME1 + value().date.month - 1, name, 64);
      return std::wstring(name);
    }();
    const std::wstring abbreviation = monthAbbreviation(value().date.month);
    if (full != abbreviation && shown.find(full) != std::wstring::npos) {
      picker_->monthAsText = true;
      const std::wstring literal = withMonthAsText(customFormat, value().date.month);
      SendMessageW(hwnd(), DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(literal.c_str()));
    }
  }
}

void DTPicker::setValue(const LocalDateTime& value) {
  if (!hwnd()) throw RunError(errObjectNotSet, L"Object variable or With block variable not set");
  if (!isValid(value.date) || value.hour < 0 || value.hour > 23 || value.minute < 0 || value.minute > 59 ||
      value.second < 0 || value.second > 59)
    throw RunError(errInvalidProperty, L"Invalid property value");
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
    throw RunError(errInvalidProperty, L"Invalid property value");
  if (picker_ && picker_->monthAsText) {
    const std::wstring literal = withMonthAsText(picker_->format, value.date.month);
    SendMessageW(hwnd(), DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(literal.c_str()));
  }
}

LocalDateTime DTPicker::value() const {
  if (!hwnd()) throw RunError(errObjectNotSet, L"Object variable or With block variable not set");
  SYSTEMTIME st = {};
  SendMessageW(hwnd(), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st));
  LocalDateTime v;
  v.date = Date{st.wYear, st.wMonth, st.wDay};
  v.hour = st.wHour;
  v.minute = st.wMinute;
  v.second = st.wSecond;
  return v;
}

int DTPicker::hour() const { return value().hour; }
int DTPicker::minute() const { return value().minute; }

bool DTPicker::reflect(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (msg == WM_NOTIFY) {
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr->code == DTN_DATETIMECHANGE && picker_ && picker_->monthAsText) {
      // The user picked another date: the month shown as text follows it.
      const std::wstring literal = withMonthAsText(picker_->format, value().date.month);
      SendMessageW(hwnd(), DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(literal.c_str()));
    }
    result = 0;
    return hdr->code == DTN_DATETIMECHANGE;
  }
  return Control::reflect(msg, wParam, lParam, result);
}

}  // namespace tk
