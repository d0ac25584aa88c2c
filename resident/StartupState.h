#pragma once
// What the startup window keeps between its events, shared by the files of its roles: the
// start and the end (frmStartup.cpp), the tray icon (TrayHookup.cpp), the minute scheduler
// (MinuteScheduler.cpp). Nothing outside resident/ includes this.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/Dates.h"
#include "resident/TrayHookup.h"
#include "resident/core/AlertSnooze.h"
#include "resident/core/AlertText.h"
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

  // Found at the start: what an alert showed before the program last ended without OK, and
  // what the start-up sweep retired; waiting for the alert until the start is done.
  std::vector<nw::resident::AlertEntry> startEntries;

  // The alert that is up. While it holds one minute's messages alone they are shown without
  // their lines (plain); the entries are kept to give them their lines when more come.
  struct AlertOnView {
    bool plain = false;
    std::vector<nw::resident::AlertEntry> plainEntries;
    long long upTo = 0;  // the highest backlog id it shows
  } onView;
  // OK was clicked but the backlog could not be told (the file was locked): the next check
  // that works tells it.
  long long unacknowledgedUpTo = 0;
  // A snooze that could not be written (the file was locked): its entries stay in the backlog,
  // and the next check that works moves them, to come back at the minute chosen then. seenUpTo
  // is the OK that was waiting to be written at the time of the snooze.
  struct PendingSnooze {
    long long seenUpTo = 0, upTo = 0;
    nw::resident::SnoozeEnd until;
  };
  std::optional<PendingSnooze> pendingSnooze;
  std::optional<std::wstring> lastSnoozeFailure;  // why it could not be written

  // Fell due while the user was not to be disturbed (a presentation, a full-screen window):
  // recorded in the backlog, waiting for the alert until that ends, which a thread timer looks
  // for every second.
  std::vector<nw::resident::AlertEntry> waiting;
  UINT_PTR quietWatch = 0;
};
