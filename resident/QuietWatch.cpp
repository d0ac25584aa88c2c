#include "resident/QuietWatch.h"

#include <windows.h>

#include <string>

namespace nw::resident {

namespace {

std::function<NotificationState()>& stateQuery() {
  static auto* q = new std::function<NotificationState()>();
  return *q;
}

NotificationState systemNotificationState() {
  // Looked up by name: the call came with Windows Vista, and Wine may lack it.
  using QueryFn = HRESULT(WINAPI*)(int*);
  static const QueryFn query = [] {
    // From the system folder by its full path, as every library the program loads late.
    wchar_t system[MAX_PATH];
    const UINT n = GetSystemDirectoryW(system, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return QueryFn(nullptr);
    HMODULE shell = LoadLibraryW((std::wstring(system, n) + L"\\shell32.dll").c_str());
    return shell ? reinterpret_cast<QueryFn>(GetProcAddress(shell, "SHQueryUserNotificationState")) : nullptr;
  }();
  int state = 0;
  if (!query || FAILED(query(&state))) return NotificationState::Unknown;
  return static_cast<NotificationState>(state);
}

ScreenRect toRect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

FrontWindow frontWindow() {
  FrontWindow f;
  const HWND w = GetForegroundWindow();
  if (!w || !IsWindowVisible(w) || IsIconic(w)) return f;
  f.present = true;
  const HWND root = GetAncestor(w, GA_ROOT);
  wchar_t cls[32] = {};
  GetClassNameW(root, cls, 32);
  f.isDesktop = root == GetShellWindow() || root == GetDesktopWindow() || lstrcmpW(cls, L"Progman") == 0 ||
                lstrcmpW(cls, L"WorkerW") == 0;
  RECT client{};
  if (!GetClientRect(root, &client)) return {};
  POINT topLeft{client.left, client.top}, bottomRight{client.right, client.bottom};
  ClientToScreen(root, &topLeft);
  ClientToScreen(root, &bottomRight);
  f.client = {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(MonitorFromWindow(root, MONITOR_DEFAULTTONEAREST), &info)) return {};
  f.monitor = toRect(info.rcMonitor);
  return f;
}

}  // namespace

void setNotificationStateQuery(std::function<NotificationState()> query) { stateQuery() = std::move(query); }

bool userMustNotBeDisturbed() {
  const NotificationState state = stateQuery() ? stateQuery()() : systemNotificationState();
  return mustNotDisturb(state, frontWindow());
}

}  // namespace nw::resident
