// The floor for the manager list's fill: the same list control (report view, check boxes,
// four columns) filled with the same number of rows whose texts are ready in memory, with
// drawing switched off around the fill as the manager does it. No database, no cell texts to
// work out: what is left is the price of the control itself, which no list fill can go below.
//
//   listfloor.exe [ROWS] [RUNS]   prints "listfloor: ROWS rows, RUNS runs: median S s ..."
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

struct Row {
  std::wstring text, date, time, daily;
};

// Texts shaped like the manager's: an item cut to 20 characters plus "...", a long date, a
// 12-hour time and the daily mark on every tenth row.
std::vector<Row> makeRows(int n) {
  std::vector<Row> rows;
  rows.reserve(static_cast<std::size_t>(n));
  static const wchar_t* const kMonths[] = {L"January", L"February", L"March", L"April",
                                          L"May",     L"June",     L"July",  L"August",
                                          L"September", L"October", L"November", L"December"};
  for (int i = 0; i < n; ++i) {
    wchar_t date[64], time[16];
    std::swprintf(date, 64, L"Friday, %ls %02d, %d", kMonths[i % 12], 1 + i % 28, 2022 + i % 3);
    std::swprintf(time, 16, L"%02d:%02d %ls", i % 12, i % 60, (i / 12) % 2 ? L"PM" : L"AM");
    std::wstring text = L"Reminder " + std::to_wstring(i) + L" xxxxxxxxxxx";
    text.resize(20);
    rows.push_back({text + L"...", date, time, i % 10 == 0 ? L"Daily" : L""});
  }
  return rows;
}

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
  for (std::size_t i = 0; i < rows.size(); ++i) {
    LVITEMW item = {};
    item.mask = LVIF_TEXT;
    item.iItem = static_cast<int>(i);
    std::wstring text = rows[i].text;
    item.pszText = text.data();
    const int at = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    const std::wstring* cells[] = {&rows[i].date, &rows[i].time, &rows[i].daily};
    for (int c = 0; c < 3; ++c) {
      LVITEMW sub = {};
      sub.iSubItem = c + 1;
      std::wstring copy = *cells[c];
      sub.pszText = copy.data();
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

  Window frame(CreateWindowExW(0, L"#32770", L"List floor", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               CW_USEDEFAULT, CW_USEDEFAULT, 640, 480, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr));
  if (!frame.get()) return 1;
  Window list(CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                              WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, 0, 0, 620, 440,
                              frame.get(), nullptr, GetModuleHandleW(nullptr), nullptr));
  if (!list.get()) return 1;
  SendMessageW(list.get(), LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT,
               LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  const wchar_t* titles[] = {L"Reminder", L"Date", L"Time", L"Daily"};
  const int widths[] = {200, 200, 100, 60};
  for (int c = 0; c < 4; ++c) {
    LVCOLUMNW col = {};
    col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    col.cx = widths[c];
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
  std::sort(times.begin(), times.end());
  std::wprintf(L"listfloor: %d rows, %d runs: median %.3f s (min %.3f s, max %.3f s)\n", rowCount,
               runs, times[times.size() / 2], times.front(), times.back());
  return 0;
}
