#pragma once
// What the startup window keeps between its events, shared by the files of its roles: the
// start and the end (frmStartup.cpp), the tray icon (TrayHookup.cpp), the minute scheduler
// (MinuteScheduler.cpp). Nothing outside resident/ includes this.
#include <cstddef>
#include <string>

#include "resident/TrayHookup.h"
#include "resident/core/MinuteTracker.h"
#include "resident/frmStartup.h"
#include "toolkit/Icons.h"
#include "tray/Perchlight.h"

namespace nw::resident {
// The title of the program's boxes.
inline constexpr const wchar_t* kTitle = L"Nudgewell";
}  // namespace nw::resident

struct FrmStartup::State {
  tk::WindowIcons icons;  // the form's own picture, kept for its window

  // Tray icon set-up (step 4) until the unload.
  ComPtr<nw::resident::TrayEventSink> sink;
  nw::resident::TrayEventConnection events;
  nw::resident::TrayPicture picture;

  // Minute scheduler.
  nw::resident::MinuteTracker tracker;  // moves on only when a check worked
  bool failureReported = false;         // since the last tick that succeeded
  bool failureBoxOpen = false;

  // What the start-up sweep retired, as the alert says it: waiting for the alert until that
  // comes up (missedText), then on view (missedOnView) until the alert closes, with the
  // current minute's messages above it taking the first dueAbove units of the alert's text.
  std::wstring missedText;
  std::wstring missedOnView;
  std::size_t dueAbove = 0;

  // The alert that showed them has closed.
  void missedSeen() {
    missedOnView.clear();
    dueAbove = 0;
  }
};
