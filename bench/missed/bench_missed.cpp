// How long a start after a long absence keeps the user waiting for the alert of what it
// missed: the start-up sweep retiring every past one-time reminder of a database of 10,000,
// the alert's text made from them, and the alert up with its first entries painted; then how
// long until the last of them is in the box (the user can read and scroll meanwhile), and the
// longest the message loop waited on one slice. Several runs (the rows are set active again
// between them, untimed), the median and the spread. The floor is a bare multi-line edit box
// of the alert's size and font taking the whole text at once and painting it: what the alert
// would keep the user waiting without its slices.
//
//   bench_missed.exe [ROWS] [RUNS]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "base/RunError.h"
#include "bench/common/MixDatabase.h"
#include "resident/core/AlertBacklog.h"
#include "resident/core/ExpirySweep.h"
#include "resident/frmStartup.h"
#include "store/Connection.h"
#include "store/General.h"
#include "store/Schema.h"
#include "toolkit/App.h"
#include "windows/notify/frmShowAlert.h"

namespace {

void reactivate() {
  store::Connection cn;
  cn.Open(sConnString);
  cn.Execute(L"update reminder_master set rm_status = 'A'");
  cn.Close();
  // And no alert left from the run before.
  nw::resident::acknowledgeBacklog(sConnString, 1LL << 62);
}

double now() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return double(c.QuadPart) / double(f.QuadPart);
}

// Posted before the alert's modal show: the loop takes it once the window is up; it paints what
// is still to paint and notes the time, then runs the loop until the box has the whole text,
// noting the longest wait between two messages, and closes the alert.
constexpr UINT kShown = WM_APP + 7;
double g_shownAt = 0, g_filledAt = 0, g_longestSlice = 0;
LRESULT CALLBACK probeProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == kShown) {
    RedrawWindow(frmShowAlert.hwnd(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    g_shownAt = now();
    g_longestSlice = 0;
    MSG m;
    while (frmShowAlert.txtReminder.filling() && GetMessageW(&m, nullptr, 0, 0)) {
      const double before = now();
      tk::dispatchMessage(m);
      g_longestSlice = std::max(g_longestSlice, now() - before);
    }
    g_filledAt = now();
    frmShowAlert.Unload();
    return 0;
  }
  return DefWindowProcW(h, msg, w, l);
}

// The floor: the same text in a plain edit box of the alert's size and font, shown and painted.
double bareEditBox(const std::wstring& text, SIZE size, HFONT font) {
  const double start = now();
  HWND frame = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_BORDER, 0, 0, size.cx, size.cy, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
  HWND box = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY,
                             0, 0, size.cx, size.cy, frame, nullptr, GetModuleHandleW(nullptr), nullptr);
  SendMessageW(box, EM_SETLIMITTEXT, 0, 0);
  SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  SetWindowTextW(box, text.c_str());
  ShowWindow(frame, SW_SHOWNOACTIVATE);
  RedrawWindow(frame, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  const double took = now() - start;
  DestroyWindow(frame);
  return took;
}

struct Spread {
  double median, min, max;
};
Spread spread(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v.front(), v.back()};
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int rows = argc > 1 ? std::max(1, _wtoi(argv[1])) : 10000;
  const int runs = argc > 2 ? std::max(1, _wtoi(argv[2])) : 5;
  tk::initApplication();
  try {
    // The mix dated from 2022 to 2024, every row an active one-time reminder: all of them lie
    // before the bench's today.
    bench::MixDatabase db(L"missed");
    db.fill(rows, true);
    setTestClock([] { return LocalDateTime{Date{2026, 1, 5}, 9, 0, 0}; });
    tk::setBeepHandler([] {});
    tk::setChimeHandler([](const std::wstring&) {});

    WNDCLASSW wc{};
    wc.lpfnWndProc = probeProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"NudgewellBenchProbe";
    RegisterClassW(&wc);
    HWND probe = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);

    std::vector<double> total, sweep, text, shown, filled, slice, floor;
    std::size_t retiredRows = 0, chars = 0;
    for (int i = 0; i <= runs; ++i) {  // run 0 warms the file cache and the fonts; it counts for nothing
      reactivate();
      const double t0 = now();
      const auto retired = nw::resident::sweepExpiredOneTime(sConnString);
      const double t1 = now();
      // What the start reads back for the alert; its text is made as the alert comes up.
      std::vector<nw::resident::AlertEntry> entries = nw::resident::readBacklog(sConnString);
      const double t2 = now();
      const std::wstring missed = nw::resident::linedAlertText(entries, tk::formatLongDate);
      g_shownAt = 0;
      PostMessageW(probe, kShown, 0, 0);
      frmStartup.announceBacklog(std::move(entries));
      if (g_shownAt == 0) {
        std::fwprintf(stderr, L"the alert did not come up\n");
        return 1;
      }
      retiredRows = retired.size();
      chars = missed.size();
      frmShowAlert.Load();
      RECT r{};
      GetClientRect(frmShowAlert.txtReminder.hwnd(), &r);
      const double bare = bareEditBox(missed, {r.right - r.left, r.bottom - r.top},
                                      reinterpret_cast<HFONT>(SendMessageW(frmShowAlert.txtReminder.hwnd(), WM_GETFONT, 0, 0)));
      frmShowAlert.Unload();
      if (i == 0) continue;
      total.push_back(g_shownAt - t0);
      sweep.push_back(t1 - t0);
      text.push_back(t2 - t1);
      shown.push_back(g_shownAt - t2);
      filled.push_back(g_filledAt - t0);
      slice.push_back(g_longestSlice);
      floor.push_back(bare);
    }
    DestroyWindow(probe);
    if (retiredRows != static_cast<std::size_t>(rows)) {
      std::fwprintf(stderr, L"the sweep retired %zu rows of %d\n", retiredRows, rows);
      return 1;
    }
    const Spread t = spread(total);
    std::wprintf(L"missed: %d reminders, %d runs: alert up, median %.3f s (min %.3f s, max %.3f s)\n", rows, runs,
                 t.median, t.min, t.max);
    std::wprintf(L"  sweep %.3f s, read back %.3f s (%zu characters), text and alert up and painted %.3f s\n",
                 spread(sweep).median, spread(text).median, chars, spread(shown).median);
    std::wprintf(L"  all of it in the box: median %.3f s; longest wait of the loop on one slice: median %.3f s\n",
                 spread(filled).median, spread(slice).median);
    std::wprintf(L"  floor: a bare edit box of the alert's size and font taking the text at once: median %.3f s\n",
                 spread(floor).median);
  } catch (const RunError& e) {
    std::fwprintf(stderr, L"error %ld: %ls\n", e.number, e.description.c_str());
    return 1;
  }
  return 0;
}
