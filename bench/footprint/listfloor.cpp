// The floor for the manager list's fill: the same list control as the manager's (report view,
// check boxes, full-row select, four columns of the same widths, the same size and font) filled
// with the same rows, each row getting exactly the cells the manager writes, from texts that are
// ready in memory, with drawing switched off around the fill as the manager does it. No
// database, no cell texts to work out, no item styles: what is left is the price of the control
// itself, which no fill of those rows can go below.
//
//   listfloor.exe [ROWS] [RUNS]   prints "listfloor: ROWS rows, RUNS runs: median S s ..."
//                                 and what its list holds ("listfloor list: rows=...")
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "bench/common/ListCells.h"
#include "bench/common/ReminderMix.h"

namespace {

// The manager's list, in twips: its size and its column widths.
constexpr int kListWidthTwips = 9495, kListHeightTwips = 4095;
constexpr int kColumnTwips[] = {3200, 2800, 1800, 1440};
constexpr double kFontPoints = 9;  // Verdana

struct Row {
  std::wstring text, date, time, daily;  // an empty text is a cell the manager leaves alone
};

int dpi(int index) {
  HDC screen = GetDC(nullptr);
  const int d = screen ? GetDeviceCaps(screen, index) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return d > 0 ? d : 96;
}

std::wstring longDate(int dayOffset) {
  SYSTEMTIME first = {};
  first.wYear = 2022;
  first.wMonth = 1;
  first.wDay = 1;
  FILETIME ft;
  SystemTimeToFileTime(&first, &ft);
  ULARGE_INTEGER t;
  t.LowPart = ft.dwLowDateTime;
  t.HighPart = ft.dwHighDateTime;
  t.QuadPart += static_cast<unsigned long long>(dayOffset) * 24ull * 3600ull * 10000000ull;
  ft.dwLowDateTime = t.LowPart;
  ft.dwHighDateTime = t.HighPart;
  SYSTEMTIME st;
  FileTimeToSystemTime(&ft, &st);
  wchar_t text[128] = {};
  GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_LONGDATE, &st, nullptr, text, 128, nullptr);
  return text;
}

// The manager's texts for the mix, in the manager's order (latest date first): the message cut
// to 20 characters plus "...", the long date unless the reminder is daily, the 12-hour time, and
// "Daily" on daily rows only.
std::vector<Row> makeRows(int n) {
  std::vector<bench::MixedReminder> mix = bench::reminderMix(n);
  std::stable_sort(mix.begin(), mix.end(), [](const bench::MixedReminder& a, const bench::MixedReminder& b) {
    return a.dayOffset > b.dayOffset;
  });
  std::vector<Row> rows;
  rows.reserve(mix.size());
  for (const bench::MixedReminder& r : mix) {
    wchar_t time[16];
    std::swprintf(time, 16, L"%02d:%02d %ls", r.hour > 11 ? r.hour - 12 : r.hour, r.minute,
                  r.hour > 11 ? L"PM" : L"AM");
    rows.push_back({r.text.substr(0, 20) + L"...", r.daily ? L"" : longDate(r.dayOffset), time,
                    r.daily ? L"Daily" : L""});
  }
  return rows;
}

class FontOwner {
 public:
  explicit FontOwner(HFONT h) : h_(h) {}
  ~FontOwner() {
    if (h_) DeleteObject(h_);
  }
  FontOwner(const FontOwner&) = delete;
  FontOwner& operator=(const FontOwner&) = delete;
  HFONT get() const { return h_; }

 private:
  HFONT h_;
};

class Window {
 public:
  explicit Window(HWND h) : h_(h) {}
  ~Window() {
    if (h_) DestroyWindow(h_);
  }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  HWND get() const { return h_; }

 private:
  HWND h_;
};

void fill(HWND list, const std::vector<Row>& rows) {
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  SendMessageW(list, LVM_SETITEMCOUNT, rows.size(), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    LVITEMW item = {};
    item.mask = LVIF_TEXT;
    item.iItem = static_cast<int>(i);
    item.pszText = const_cast<wchar_t*>(rows[i].text.c_str());
    const int at = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    const std::wstring* cells[] = {&rows[i].date, &rows[i].time, &rows[i].daily};
    for (int c = 0; c < 3; ++c) {
      if (cells[c]->empty()) continue;
      LVITEMW sub = {};
      sub.iSubItem = c + 1;
      sub.pszText = const_cast<wchar_t*>(cells[c]->c_str());
      SendMessageW(list, LVM_SETITEMTEXTW, at, reinterpret_cast<LPARAM>(&sub));
    }
  }
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  UpdateWindow(list);
}

double seconds(LARGE_INTEGER from, LARGE_INTEGER to, LARGE_INTEGER freq) {
  return double(to.QuadPart - from.QuadPart) / double(freq.QuadPart);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int rowCount = argc > 1 ? std::max(1, _wtoi(argv[1])) : 10000;
  const int runs = argc > 2 ? std::max(1, _wtoi(argv[2])) : 7;
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_LISTVIEW_CLASSES};
  if (!InitCommonControlsEx(&icc)) return 1;

  const int dx = dpi(LOGPIXELSX), dy = dpi(LOGPIXELSY);
  // Made before the windows, so it outlives the list that draws with it.
  LOGFONTW lf = {};
  lf.lfHeight = -MulDiv(static_cast<int>(kFontPoints * 100), dy, 7200);
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(lf.lfFaceName, L"Verdana", LF_FACESIZE);
  const FontOwner font(CreateFontIndirectW(&lf));
  Window frame(CreateWindowExW(0, L"#32770", L"List floor", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               CW_USEDEFAULT, CW_USEDEFAULT, MulDiv(kListWidthTwips, dx, 1440) + 40,
                               MulDiv(kListHeightTwips, dy, 1440) + 80, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr));
  if (!frame.get()) return 1;
  Window list(CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL |
                                  LVS_NOSORTHEADER | LVS_SHOWSELALWAYS,
                              8, 8, MulDiv(kListWidthTwips, dx, 1440), MulDiv(kListHeightTwips, dy, 1440),
                              frame.get(), nullptr, GetModuleHandleW(nullptr), nullptr));
  if (!list.get()) return 1;
  const DWORD ex = LVS_EX_LABELTIP | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT;
  SendMessageW(list.get(), LVM_SETEXTENDEDLISTVIEWSTYLE, ex, ex);
  if (font.get()) SendMessageW(list.get(), WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), FALSE);
  const wchar_t* titles[] = {L"Reminder", L"Reminder Date", L"Reminder Time", L"Daily"};
  for (int c = 0; c < 4; ++c) {
    LVCOLUMNW col = {};
    col.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    col.fmt = LVCFMT_LEFT;
    col.cx = MulDiv(kColumnTwips[c], dx, 1440);
    col.pszText = const_cast<wchar_t*>(titles[c]);
    col.iSubItem = c;
    SendMessageW(list.get(), LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&col));
  }

  const std::vector<Row> rows = makeRows(rowCount);
  fill(list.get(), rows);  // the first fill warms the allocator, as the manager's load does
  LARGE_INTEGER freq, a, b;
  QueryPerformanceFrequency(&freq);
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    QueryPerformanceCounter(&a);
    fill(list.get(), rows);
    QueryPerformanceCounter(&b);
    times.push_back(seconds(a, b, freq));
  }
  const int listed = static_cast<int>(SendMessageW(list.get(), LVM_GETITEMCOUNT, 0, 0));
  if (listed != rowCount) {
    std::fwprintf(stderr, L"the list holds %d rows of %d\n", listed, rowCount);
    return 1;
  }
  const bench::ListShape shape = bench::listShape(list.get());
  std::sort(times.begin(), times.end());
  std::wprintf(L"listfloor: %d rows, %d runs: median %.3f s (min %.3f s, max %.3f s)\n", rowCount,
               runs, times[times.size() / 2], times.front(), times.back());
  bench::printListShape(L"listfloor", shape);
  return 0;
}
