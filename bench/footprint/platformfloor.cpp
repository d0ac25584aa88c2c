// The floor for the program's footprint and start that has the same Windows parts as Nudgewell
// and none of its logic: COM initialised on its thread, common controls 6 through the same
// manifest, one window captioned like the today's window holding a report-view list with check
// boxes and a few rows, one notification-area icon, a one-minute timer and a message loop,
// linked statically like the program. What Nudgewell holds beyond this is its own; what this
// holds is the price of the parts it cannot do without.
//
//   platformfloor.exe   shows "Today's Reminders" and runs until it is closed
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace {

constexpr UINT kTrayMessage = WM_APP + 1;
constexpr UINT_PTR kMinuteTimer = 1;
constexpr UINT kMinuteMs = 60000;
constexpr UINT kTrayId = 1;

struct ComApartment {
  HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  ~ComApartment() {
    if (SUCCEEDED(hr)) CoUninitialize();
  }
};

struct Row {
  std::wstring text, time;
};

const std::vector<Row>& rows() {
  static const std::vector<Row> r = {
      {L"Call the dentist", L"09:05 AM"},
      {L"Team meeting in room 4", L"11:30 AM"},
      {L"Water the plants", L"06:00 PM"},
  };
  return r;
}

HWND g_list = nullptr;
bool g_iconShown = false;

void addTrayIcon(HWND owner) {
  NOTIFYICONDATAW nid = {};
  nid.cbSize = sizeof nid;
  nid.hWnd = owner;
  nid.uID = kTrayId;
  nid.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
  nid.uCallbackMessage = kTrayMessage;
  nid.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  lstrcpynW(nid.szTip, L"Double Click to Open", ARRAYSIZE(nid.szTip));
  g_iconShown = Shell_NotifyIconW(NIM_ADD, &nid) != FALSE;
}

void removeTrayIcon(HWND owner) {
  if (!g_iconShown) return;
  NOTIFYICONDATAW nid = {};
  nid.cbSize = sizeof nid;
  nid.hWnd = owner;
  nid.uID = kTrayId;
  Shell_NotifyIconW(NIM_DELETE, &nid);
  g_iconShown = false;
}

HWND createList(HWND parent) {
  HWND list = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                              WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, 2, 22, 668,
                              276, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!list) return nullptr;
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT,
               LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  const wchar_t* titles[] = {L"Reminder", L"Reminder Time"};
  const int widths[] = {400, 120};
  for (int c = 0; c < 2; ++c) {
    LVCOLUMNW col = {};
    col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    col.cx = widths[c];
    col.pszText = const_cast<wchar_t*>(titles[c]);
    col.iSubItem = c;
    SendMessageW(list, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&col));
  }
  int at = 0;
  for (const Row& r : rows()) {
    std::wstring text = r.text, time = r.time;
    LVITEMW item = {};
    item.mask = LVIF_TEXT;
    item.iItem = at++;
    item.pszText = text.data();
    const int index = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    LVITEMW sub = {};
    sub.iSubItem = 1;
    sub.pszText = time.data();
    SendMessageW(list, LVM_SETITEMTEXTW, index, reinterpret_cast<LPARAM>(&sub));
  }
  return list;
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      g_list = createList(hwnd);
      addTrayIcon(hwnd);
      SetTimer(hwnd, kMinuteTimer, kMinuteMs, nullptr);
      return g_list ? 0 : -1;
    case WM_TIMER:
      return 0;  // the tick of a program with nothing to look at
    case kTrayMessage:
      return 0;
    case WM_DESTROY:
      KillTimer(hwnd, kMinuteTimer);
      removeTrayIcon(hwnd);
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  ComApartment com;
  if (FAILED(com.hr)) return 1;
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_LISTVIEW_CLASSES};
  if (!InitCommonControlsEx(&icc)) return 1;

  WNDCLASSW wc = {};
  wc.lpfnWndProc = windowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = L"NudgewellBenchPlatform";
  if (!RegisterClassW(&wc)) return 1;
  // Destroyed when the loop ends (WM_DESTROY posts the quit), so nothing is left when it returns.
  HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"Today's Reminders",
                              WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT, CW_USEDEFAULT,
                              680, 340, nullptr, nullptr, instance, nullptr);
  if (!hwnd) return 1;
  ShowWindow(hwnd, show);
  UpdateWindow(hwnd);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}
