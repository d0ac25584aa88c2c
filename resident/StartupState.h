#pragma once
// What the startup window keeps between its events, shared by the files of its roles: the
// start and the end (frmStartup.cpp), the tray icon (TrayHookup.cpp), the minute scheduler
// (MinuteScheduler.cpp). Nothing outside resident/ includes this.
#include <string>

#include "base/Dates.h"
#include "resident/TrayHookup.h"
#include "resident/core/AlertSession.h"
#include "resident/core/MinuteTracker.h"
#include "resident/frmStartup.h"
#include "toolkit/App.h"
#include "toolkit/Icons.h"
#include "tray/Perchlight.h"

namespace nw::resident {
// The title of the program's boxes.
inline constexpr const wchar_t* kTitle = tk::kProgramTitle;
// Posted to the startup window for a check at once (a wake-up, a time change, a write).
inline constexpr UINT kCheckNow = WM_APP + 2;
}  // namespace nw::resident

struct FrmStartup::State {
  tk::WindowIcons icons;  // the form's own picture, kept for its window

  // Tray icon set-up (step 4) until the unload.
  ComPtr<nw::resident::TrayEventSink> sink;
  nw::resident::TrayEventConnection events;
  nw::resident::TrayPicture picture;
  std::wstring tipShown;  // the tooltip the notification area took last

  // Minute scheduler.
  nw::resident::MinuteTracker tracker;  // moves on only when a check worked
  bool failureReported = false;         // since the last tick that succeeded
  bool failureBoxOpen = false;

  // What the alert shows until OK or a snooze, what the file still has to be told of it, what
  // waits for the user to be free to see it, and what the start found for it.
  nw::resident::AlertSession alert{&tk::formatLongDate};
  // Looks every second, while entries wait, whether the user may be disturbed again.
  UINT_PTR quietWatch = 0;
};
