#pragma once
// Whether a reminder that falls due may come up now: not while Windows says the user must not
// be disturbed (a presentation, a full-screen Direct3D program, busy), nor while the window in
// front covers its whole monitor (a slide show, a screen share, a film) and is not the desktop.
// Such reminders wait, recorded in the backlog as any shown one is, and the tray icon's tooltip
// says how many.
#include <cstddef>
#include <string>

namespace nw::resident {

// What SHQueryUserNotificationState answers (its QUERY_USER_NOTIFICATION_STATE values).
enum class NotificationState : int {
  Unknown = 0,  // the call is not there or failed
  NotPresent = 1,
  Busy = 2,
  D3DFullScreen = 3,
  PresentationMode = 4,
  AcceptsNotifications = 5,
  QuietTime = 6,
  App = 7,
};

struct ScreenRect {
  long left = 0, top = 0, right = 0, bottom = 0;
};

// The window in front, as the screen shows it.
struct FrontWindow {
  bool present = false;    // there is a foreground window
  bool isDesktop = false;  // it is the desktop (the shell's window under all others)
  ScreenRect client;       // its client area, in screen coordinates
  ScreenRect monitor;      // the whole of the monitor it is on
};

bool mustNotDisturb(NotificationState state, const FrontWindow& front);

// The tooltip while reminders wait: "Nudgewell: 1 reminder waiting", "... 3 reminders waiting".
std::wstring waitingTip(std::size_t count);

}  // namespace nw::resident
