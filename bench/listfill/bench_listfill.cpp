// How long the manager window takes to fill its list from a database of 10,000 reminders:
// getReminders on a loaded window, several runs, the median and the spread. The figure covers
// the whole refill as the user waits for it: opening the file, reading every row, building the
// cell texts and putting 10,000 rows with their styles into the list.
//
//   bench_listfill.exe [ROWS] [RUNS]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "base/RunError.h"
#include "bench/common/ListCells.h"
#include "bench/common/MixDatabase.h"
#include "bench/common/ReminderMix.h"
#include "store/Connection.h"
#include "store/General.h"
#include "store/Schema.h"
#include "toolkit/App.h"
#include "windows/manager/ReminderList.h"
#include "windows/manager/frmReminders.h"

namespace {

double seconds(LARGE_INTEGER from, LARGE_INTEGER to, LARGE_INTEGER freq) {
  return double(to.QuadPart - from.QuadPart) / double(freq.QuadPart);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int rows = argc > 1 ? std::max(1, _wtoi(argv[1])) : 10000;
  const int runs = argc > 2 ? std::max(1, _wtoi(argv[2])) : 7;
  tk::initApplication();
  try {
    bench::MixDatabase db(L"listfill");
    db.fill(rows);
    setTestClock([] { return LocalDateTime{Date{2024, 3, 15}, 9, 0, 0}; });
    int boxes = 0;
    tk::setMsgBoxHandler([&boxes](const std::wstring& text, UINT, const std::wstring&) {
      std::fwprintf(stderr, L"message box: %ls\n", text.c_str());
      ++boxes;
      return IDOK;
    });

    frmReminders.Show(0);  // the load fills the list once; that run warms the file cache
    LARGE_INTEGER freq, a, b;
    QueryPerformanceFrequency(&freq);
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
      QueryPerformanceCounter(&a);
      frmReminders.getReminders();
      QueryPerformanceCounter(&b);
      times.push_back(seconds(a, b, freq));
    }
    // Where the time goes: reading the rows and making their texts; the rest is the list's.
    std::vector<double> reads;
    for (int i = 0; i < runs; ++i) {
      QueryPerformanceCounter(&a);
      const auto list = nw::manager::readReminderList(sConnString, [](Date d) { return tk::formatLongDate(d); });
      QueryPerformanceCounter(&b);
      reads.push_back(seconds(a, b, freq));
    }
    std::sort(reads.begin(), reads.end());
    const int listed = frmReminders.lstReminders.count();
    const bench::ListShape shape = bench::listShape(frmReminders.lstReminders.hwnd());
    frmReminders.Unload();
    if (boxes != 0 || listed != rows) {
      std::fwprintf(stderr, L"the list holds %d rows of %d\n", listed, rows);
      return 1;
    }
    std::sort(times.begin(), times.end());
    std::wprintf(L"listfill: %d reminders, %d runs: median %.3f s (min %.3f s, max %.3f s)\n", rows,
                 runs, times[times.size() / 2], times.front(), times.back());
    std::wprintf(L"  of which reading the rows and making their texts: median %.3f s\n",
                 reads[reads.size() / 2]);
    bench::printListShape(L"listfill", shape);
  } catch (const RunError& e) {
    std::fwprintf(stderr, L"error %ld: %ls\n", e.number, e.description.c_str());
    return 1;
  }
  return 0;
}
