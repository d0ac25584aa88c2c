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
#include "windows/manager/frmReminders.h"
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
  if (due.found) frmReminders.refreshAfterTick();  // what fired shows as it now stands
  s.failureReported = false;

  // OK can close the missed reminders while their show still waits under a box that belongs to
  // no window (one about a failed tick, shown while the program was not in front): they have
  // been seen, and this minute's messages need an alert of their own.
  if (!s.missedOnView.empty() && !frmShowAlert.isShownModal()) s.missedSeen();

  if (!s.missedOnView.empty()) {
    // The reminders the start-up sweep retired were due while nobody was there to see them: a
    // tick never takes them off the alert before the user has clicked OK. This minute's
    // messages come and go above them as they would on an alert of their own; only that part
    // of the text changes, so a long list is not laid out again, and while nothing new falls
    // due the user reading down it stays where they are.
    tk::TextBox& box = frmShowAlert.txtReminder;
    if (due.found) {
      const std::wstring above = due.text + nw::resident::kMessageSeparator;
      box.replaceRange(0, s.dueAbove, above);
      s.dueAbove = above.size();
      box.scrollToTop();
      tk::Beep();
    } else if (s.dueAbove != 0) {
      box.replaceRange(0, s.dueAbove, L"");
      s.dueAbove = 0;
    }
    return;
  }

  if (!due.found) {
    // Nothing due: an alert still open from an earlier minute closes, and the tick that opened
    // it finishes.
    frmShowAlert.Unload();
    return;
  }

  frmShowAlert.Load();
  frmShowAlert.txtReminder.setText(L"");
  frmShowAlert.txtReminder.setText(due.text);
  tk::Beep();
  // An alert that is up already just shows the new text; this tick then returns at once and
  // the one that opened it keeps waiting.
  if (!frmShowAlert.isShownModal()) {
    frmShowAlert.Show(1);
    s.missedSeen();  // in case they were announced inside this show
  }
}

void FrmStartup::announceMissed(const std::wstring& missed) {
  State& s = *state_;
  // A tick's alert that is up already keeps its messages, above the missed ones.
  const std::wstring above =
      frmShowAlert.isShownModal() ? frmShowAlert.txtReminder.text() + nw::resident::kMessageSeparator : L"";
  s.missedOnView = missed;
  s.dueAbove = above.size();
  frmShowAlert.Load();
  // Ten thousand missed reminders are megabytes of text: the alert comes up with the first of
  // them, and the rest follow while the user reads.
  frmShowAlert.txtReminder.setTextInSlices(above + missed);
  tk::Beep();
  if (!frmShowAlert.isShownModal()) {
    frmShowAlert.Show(1);
    s.missedSeen();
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
