#include "resident/frmStartup.h"

#include <exception>
#include <vector>

#include "resident/Autostart.h"
#include "resident/TrayHookup.h"
#include "base/Win32Errors.h"
#include "resident/core/ExpirySweep.h"
#include "resident/core/MinuteCheck.h"
#include "resident/core/MinuteTracker.h"
#include "base/Clock.h"
#include "base/ResourceIds.h"
#include "store/General.h"
#include "base/RunError.h"
#include "base/Text.h"
#include "toolkit/App.h"
#include "toolkit/Icons.h"
#include "tray/Perchlight.h"
#include "windows/manager/frmReminderEdit.h"
#include "windows/manager/SchedulerPause.h"
#include "windows/manager/frmReminders.h"
#include "windows/notify/frmDaywiesReminder.h"
#include "windows/notify/frmShowAlert.h"

FrmStartup frmStartup;

namespace {

constexpr const wchar_t* kTitle = L"Nudgewell";
constexpr const wchar_t* kAlreadyRunning =
    L"Reminder already running! Click red circle Icon in right below corner of screen!";
constexpr const wchar_t* kToolTip = L"Double Click to Open Reminder. (Reminder by Kestrelby.)";
constexpr UINT kMinuteIntervalMs = 60000;
// Posted at the end of the start: the alert for what the sweep retired comes once the startup
// window's Load has returned and the program is resident.
constexpr UINT kAnnounceMissed = WM_APP + 1;

HINSTANCE programModule() { return GetModuleHandleW(nullptr); }

std::wstring describe(const std::exception& e) {
  if (auto* run = dynamic_cast<const RunError*>(&e)) return run->description;
  return fromUtf8(e.what());
}

void bringToFront(HWND w) {
  if (IsIconic(w)) ShowWindow(w, SW_RESTORE);
  BringWindowToTop(w);
  SetForegroundWindow(w);
}

}  // namespace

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
  // comes up, then on view (missedOnView) until the alert closes.
  std::wstring missedText;
  std::wstring missedOnView;
};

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

  // 2. Register the tray component from the copy beside the program; a failure has shown its
  //    message and the start goes on.
  VBRegSvr32(folder + L"\\Perchlight.dll", true);

  // 3. Start at every logon from wherever the program lies now.
  nw::resident::writeAutostartValue(folder);

  try {
    // 4. The notification-area icon.
    createTrayIcon();

    // 5. The database beside the program.
    sConnString = makeConnString(folder);

    // 6. The minute timer.
    startMinuteTimer();

    // 7. One-time reminders whose day has gone will never fire: retire them, and keep what
    //    they said, since nobody has seen them.
    state_->missedText = nw::resident::missedRemindersText(
        nw::resident::sweepExpiredOneTime(sConnString), tk::formatLongDate);

    // 8. Today's reminders, without waiting for the user.
    frmDaywiesReminder.Show();

    // Then, over it, the alert for what fell due while the program was not running.
    if (!state_->missedText.empty()) PostMessageW(hwnd(), kAnnounceMissed, 0, 0);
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
      result = TRUE;  // nothing to save: the session may end
      return true;
    case WM_ENDSESSION:
      if (wParam) Unload();  // removes the icon while the shell is still there
      result = 0;
      return true;
    case kAnnounceMissed: {
      const std::wstring missed = std::move(state_->missedText);
      state_->missedText.clear();
      if (!missed.empty()) announceMissed(missed);
      result = 0;
      return true;
    }
    default:
      return false;
  }
}

// ---- tray icon -------------------------------------------------------------------------

void FrmStartup::createTrayIcon() {
  _Perchlight* raw = nullptr;
  HRESULT hr = CoCreateInstance(nw::tray::CLSID_Perchlight, nullptr, CLSCTX_INPROC_SERVER,
                                nw::tray::IID__Perchlight, reinterpret_cast<void**>(&raw));
  if (FAILED(hr)) raiseComError(hr, L"ActiveX component can't create object Tray.Perchlight");
  trayIcon.attach(raw);

  state_->sink = nw::resident::TrayEventSink::create([this] { trayIcon_leftBtnDblClick(); });
  state_->events.connect(trayIcon.get(), state_->sink.get());

  state_->picture.create(programModule(), kRingsIconId);
  Variant icon;
  icon.setObject(state_->picture.picture());  // the object keeps the icon's handle, not this
  hr = trayIcon->put_Icon(*icon.get());
  if (FAILED(hr)) raiseComError(hr, L"Icon");

  Variant text;
  text.setText(kToolTip);
  hr = trayIcon->put_ShowToolTip(*text.get());
  if (FAILED(hr)) raiseComError(hr, L"ShowToolTip");

  short shown = 0;  // whether the shell took it is not looked at
  hr = trayIcon->Show(&shown);
  if (FAILED(hr)) raiseComError(hr, L"Show");
}

void FrmStartup::removeTrayIcon() noexcept {
  if (trayIcon) {
    short hidden = 0;
    trayIcon->Hide(&hidden);  // result ignored: the program ends either way
  }
  if (state_->sink) state_->sink->detach();
  state_->events.disconnect();
  trayIcon.reset();
  state_->sink.reset();
  // Only now that the icon has left the notification area may its picture go.
  state_->picture.reset();
}

void FrmStartup::trayIcon_leftBtnDblClick() {
  // While a window waits modally for the user (an alert, the edit window, a message box), that
  // window keeps the input: bring it forward instead of opening another one under it.
  if (HWND modal = tk::frontModalWindow()) {
    bringToFront(modal);
    return;
  }
  const bool wasLoaded = frmReminders.isLoaded();
  frmReminders.Show();  // loads and fills it when it is not loaded
  if (wasLoaded) bringToFront(frmReminders.hwnd());
}

// ---- minute scheduler ------------------------------------------------------------------

void FrmStartup::startMinuteTimer() {
  // The windows that write reminders stop the timer around their writes.
  nw::manager::provideSchedulerSwitch([this](bool running) { tmrMain.setEnabled(running); });
  state_->tracker.start(clockNow());
  state_->failureReported = false;
  tmrMain.setEnabled(true);
}

void FrmStartup::tmrMain_Timer() {
  State& s = *state_;
  // Every minute since the last check that worked, each exactly once. A check that fails leaves
  // the tracker as it was, so the next tick takes those minutes along if they are still near
  // enough, and never one later than its own.
  const LocalDateTime now = clockNow();
  const std::vector<LocalDateTime> minutes = s.tracker.minutesToCheck(now);

  if (minutes.empty()) {
    // This minute was looked at already. An alert that is up stays up; one loaded unseen goes.
    if (frmShowAlert.isLoaded() && !frmShowAlert.isVisible()) frmShowAlert.Unload();
    return;
  }

  nw::resident::MinuteCheckResult due;
  try {
    due = nw::resident::checkMinutes(sConnString, minutes);
  } catch (const std::exception& e) {
    reportTickFailure(describe(e));  // the check changed nothing
    return;
  } catch (...) {
    reportTickFailure(L"Unexpected error while looking for due reminders.");
    return;
  }
  s.tracker.checked(now);
  s.failureReported = false;

  // The reminders the start-up sweep retired were due while nobody was there to see them; a
  // tick never takes them off the alert before the user has clicked OK. A tick's own messages
  // come and go above them as they would on an alert of their own.
  const std::wstring& missed = s.missedOnView;

  if (!due.found) {
    if (!missed.empty()) {
      // Only the messages of an earlier minute go; the text is left alone when nothing changes,
      // so a user reading down a long list is not sent back to its top every minute.
      if (frmShowAlert.txtReminder.text() != missed) frmShowAlert.txtReminder.setText(missed);
      return;
    }
    // Nothing due: an alert still open from an earlier minute closes, and the tick that opened
    // it finishes.
    frmShowAlert.Unload();
    return;
  }

  frmShowAlert.Load();
  frmShowAlert.txtReminder.setText(L"");
  frmShowAlert.txtReminder.setText(missed.empty() ? due.text
                                                  : due.text + nw::resident::kMessageSeparator + missed);
  tk::Beep();
  // An alert that is up already just shows the new text; this tick then returns at once and
  // the one that opened it keeps waiting.
  if (!frmShowAlert.isShownModal()) {
    frmShowAlert.Show(1);
    s.missedOnView.clear();
  }
}

void FrmStartup::announceMissed(const std::wstring& missed) {
  State& s = *state_;
  const std::wstring shown = frmShowAlert.isShownModal() ? frmShowAlert.txtReminder.text() : L"";
  s.missedOnView = missed;
  frmShowAlert.Load();
  frmShowAlert.txtReminder.setText(shown.empty() ? missed : shown + nw::resident::kMessageSeparator + missed);
  tk::Beep();
  // Ticks run inside this show as inside a tick's own (see tmrMain_Timer); they keep these
  // entries on view until the user clicks OK.
  if (!frmShowAlert.isShownModal()) {
    frmShowAlert.Show(1);
    s.missedOnView.clear();
  }
}

void FrmStartup::reportTickFailure(const std::wstring& description) {
  State& s = *state_;
  // Once per failure: not again every minute while the database stays unreachable, and never a
  // second box over the one that is open (ticks keep coming inside it).
  if (s.failureReported || s.failureBoxOpen) {
    s.failureReported = true;
    return;
  }
  s.failureReported = true;
  s.failureBoxOpen = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{s.failureBoxOpen};
  tk::MsgBox(description, 0, kTitle);
}
