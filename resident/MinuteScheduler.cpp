// The startup window's minute scheduler: tmrMain starts at step 6 of the startup, and every
// tick checks the minutes since the last one and announces what fell due; the alert for what
// the start-up sweep retired goes the same way.
#include <exception>
#include <vector>

#include "base/Clock.h"
#include "base/RunError.h"
#include "base/Text.h"
#include "resident/StartupState.h"
#include "resident/core/MinuteCheck.h"
#include "store/General.h"
#include "toolkit/App.h"
#include "windows/manager/SchedulerPause.h"
#include "windows/notify/frmShowAlert.h"

namespace {

using nw::resident::kTitle;

std::wstring describe(const std::exception& e) {
  if (auto* run = dynamic_cast<const RunError*>(&e)) return run->description;
  return fromUtf8(e.what());
}

}  // namespace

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
