// The startup window: the start of the program, step by step, and its end.
#include "resident/frmStartup.h"

#include "base/Clock.h"
#include "base/ResourceIds.h"
#include "base/RunError.h"
#include "resident/AccessImport.h"
#include "resident/Autostart.h"
#include "resident/StartupState.h"
#include "resident/core/AlertBacklog.h"
#include "resident/core/AlertSnooze.h"
#include "resident/core/ExpirySweep.h"
#include "resident/core/MinuteTracker.h"
#include "store/General.h"
#include "toolkit/App.h"
#include "windows/manager/frmReminderEdit.h"
#include "windows/manager/frmReminders.h"
#include "windows/notify/frmDaywiesReminder.h"
#include "windows/notify/frmShowAlert.h"

FrmStartup frmStartup;

namespace {

using nw::resident::kCheckNow;
using nw::resident::kTitle;
constexpr const wchar_t* kAlreadyRunning =
    L"Reminder already running! Click red circle Icon in right below corner of screen!";
constexpr UINT kMinuteIntervalMs = 60000;
// Posted at the end of the start: the alert for what the sweep retired comes once the startup
// window's Load has returned and the program is resident.
constexpr UINT kAnnounceMissed = WM_APP + 1;

}  // namespace

FrmStartup::FrmStartup() : state_(std::make_unique<State>()) {
  tmrMain.setInterval(kMinuteIntervalMs);
  tmrMain.onTimer = [this] { tmrMain_Timer(); };
}

FrmStartup::~FrmStartup() = default;

tk::FormDesign FrmStartup::design() {
  state_->icons.loadOnce(kRingsIconId);
  tk::FormDesign d;
  d.caption = kTitle;
  d.width = 3000;
  d.height = 1500;
  d.border = tk::FormDesign::Border::FixedSingle;
  d.minButton = false;
  d.maxButton = false;
  d.showInTaskbar = false;
  d.startUp = tk::FormDesign::StartUp::Manual;
  d.iconBig = state_->icons.bigIcon.get();
  d.iconSmall = state_->icons.smallIcon.get();
  return d;
}

void FrmStartup::createControls() {
  // The timer does not run before step 6 of the startup.
  tmrMain.create(*this, kMinuteIntervalMs, false);
}

void FrmStartup::Form_Load() {
  // 1. One instance per session. The second one leaves everything as it found it.
  if (tk::PrevInstance()) {
    tk::MsgBox(kAlreadyRunning, 0, kTitle);
    tk::End();
  }

  const std::wstring folder = tk::AppPath();

  // 3. Start at every logon from wherever the program lies now.
  nw::resident::writeAutostartValue(folder);

  try {
    // 5. The database beside the program. An Access file of that name, as the earlier program
    //    kept, is brought over first, and the box says so; one that cannot be read ends the
    //    start with its reason, as a file that is no database does.
    sConnString = makeConnString(folder);
    nw::resident::bringOverAccessFile(folder);

    // 6. The minute timer.
    startMinuteTimer();

    // 7. One-time reminders whose day has gone will never fire: retire them, and keep them
    //    for the alert, since nobody has seen them; with them comes whatever an alert showed
    //    before the program last ended without OK.
    nw::resident::sweepExpiredOneTime(sConnString);
    //    Snoozes whose minute passed while the program was not running come back with them.
    //    Should that fail, the first minute check brings them back instead.
    try {
      nw::resident::releaseDueSnoozes(sConnString, clockRead());
    } catch (const RunError&) {
    }
    try {
      state_->alert.keepForStart(nw::resident::readBacklog(sConnString));
    } catch (const RunError& e) {
      // A damaged backlog must not keep the program from running.
      tk::MsgBox(L"The reminders that an alert showed before Nudgewell last ended could not be read: " +
                     e.description,
                 0, kTitle);
    }

    // 8. Today's reminders, without waiting for the user; painted at once, since nothing that
    //    follows is anything the user waits to see.
    frmDaywiesReminder.Show();
    if (HWND today = frmDaywiesReminder.hwnd(); today && IsWindowVisible(today)) UpdateWindow(today);

    // Then what the icon needs, once the window the user waits for is up: nothing before
    // this uses the tray component.
    // 2. Register the tray component from the copy beside the program; a failure has shown its
    //    message and the start goes on.
    VBRegSvr32(folder + L"\\Perchlight.dll", true);
    // 4. The notification-area icon, from the class just registered.
    createTrayIcon();

    // The tooltip says what is due next, from now on: read once the window is up, which the
    // user waits for, and before any message is handled.
    startTrayTip();

    // The minutes since the last check and the one the program started in, at once rather
    // than at the next minute; what it finds comes up, over the today's window, on one alert
    // with what nobody has acknowledged yet.
    PostMessageW(hwnd(), kCheckNow, 0, 0);
    // That alert alone when the check finds no minute to look at or cannot read the file.
    if (state_->alert.hasStartEntries()) PostMessageW(hwnd(), kAnnounceMissed, 0, 0);
  } catch (...) {
    // The error ends the program at the dispatch boundary; it should not leave an icon behind
    // or tick while its report is open.
    tmrMain.setEnabled(false);
    removeTrayIcon();
    throw;
  }
}

void FrmStartup::Form_Unload() {
  tmrMain.setEnabled(false);
  stopQuietWatch();  // what waits is in the backlog, for the next start
  removeTrayIcon();
  // The program ends with this window: every other window goes too, so nothing keeps the
  // process alive without its icon.
  frmShowAlert.Unload();
  frmReminderEdit.Unload();
  frmReminders.Unload();
  frmDaywiesReminder.Unload();
}

void FrmStartup::Form_QueryClose() {
  // Closed from outside (WM_CLOSE): the program ends.
  Unload();
}

bool FrmStartup::onMessage(UINT msg, WPARAM wParam, LPARAM, LRESULT& result) {
  switch (msg) {
    case WM_QUERYENDSESSION:
      // Nothing to save: what an alert shows is in the backlog already, for the next start.
      result = TRUE;
      return true;
    case WM_ENDSESSION:
      if (wParam) Unload();  // removes the icon while the shell is still there
      result = 0;
      return true;
    case kAnnounceMissed: {
      announceBacklog(state_->alert.takeStartEntries());
      result = 0;
      return true;
    }
    case WM_TIMECHANGE:
    case WM_POWERBROADCAST:
      // The clock was set, or the machine woke from sleep or hibernation: look at once at
      // what fell due meanwhile rather than at the next minute. Posted, since the broadcast's
      // sender waits for the answer, and the check may open the alert.
      if (msg == WM_TIMECHANGE || wParam == PBT_APMRESUMEAUTOMATIC || wParam == PBT_APMRESUMESUSPEND ||
          wParam == PBT_APMRESUMECRITICAL)
        PostMessageW(hwnd(), kCheckNow, 0, 0);
      result = TRUE;
      return true;
    case kCheckNow:
      if (tmrMain.enabled()) tmrMain_Timer();
      result = 0;
      return true;
    default:
      return false;
  }
}
