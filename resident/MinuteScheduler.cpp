// The startup window's minute scheduler: tmrMain is aimed at the start of every minute of the
// clock, and each tick checks the minutes since the last check that worked and puts what fell
// due on the alert, which stays up until the user clicks OK. What the alert shows is kept in
// the backlog until then, so the next start shows it again if the program ends before OK.
#include <exception>
#include <optional>
#include <vector>

#include "base/Clock.h"
#include "base/RunError.h"
#include "base/Text.h"
#include "resident/QuietWatch.h"
#include "resident/StartupState.h"
#include "resident/core/AlertBacklog.h"
#include "resident/core/AlertSession.h"
#include "resident/core/AlertSnooze.h"
#include "resident/core/LastChecked.h"
#include "resident/core/MinuteCheck.h"
#include "store/General.h"
#include "toolkit/App.h"
#include "toolkit/Errors.h"
#include "toolkit/UserSettings.h"
#include "windows/manager/SchedulerPause.h"
#include "windows/manager/frmReminders.h"
#include "windows/notify/AlertSound.h"
#include "windows/notify/frmShowAlert.h"

namespace {

using nw::resident::AlertEntry;
using nw::resident::kTitle;

// The tick comes this long after the minute has begun, so that the clock it reads shows the
// new minute even when the timer runs a little early.
constexpr long long kAimAfterMinuteMs = 20;

std::wstring describe(const std::exception& e) {
  if (auto* run = dynamic_cast<const RunError*>(&e)) return run->description;
  return fromUtf8(e.what());
}

bool userMustNotBeDisturbed() { return nw::resident::userMustNotBeDisturbed(); }

// How often the quiet watch looks whether the user may be disturbed again.
constexpr UINT kQuietWatchMs = 1000;

void CALLBACK quietWatchTick(HWND, UINT, UINT_PTR, DWORD) {
  tk::dispatch([] { frmStartup.quietWatch_Timer(); });
}

// The platform's beep for a check that found something, unless the user chose no sound.
void beepOnFind() {
  if (nw::notify::beepsOnFind(FrmShowAlert::soundChoice())) tk::Beep();
}

// Between the file's marks, the last minute checked is kept in the user's settings
// (HKEY_CURRENT_USER\Software\Nudgewell, LastChecked): a registry write survives the end of
// the process at any moment and waits for no disk.
class RegistryMarkRecord final : public nw::resident::MarkRecord {
 public:
  std::optional<std::string> load() noexcept override { return tk::readUserBinary(kValue, 256); }
  bool save(const std::string& bytes) noexcept override { return tk::writeUserBinary(kValue, bytes); }

 private:
  static constexpr const wchar_t* kValue = L"LastChecked";
};

RegistryMarkRecord sMarkRecord;

}  // namespace

void FrmStartup::startMinuteTimer() {
  // The windows that write reminders stop the timer around their writes; on again, it is
  // aimed at the next minute afresh.
  nw::manager::provideSchedulerSwitch([this](bool running) {
    if (running) {
      aimMinuteTimer();
      // What was just written may be due in the minute checked already: look again at once.
      state_->tracker.recheckLastMinuteForOneTime();
      if (hwnd()) PostMessageW(hwnd(), nw::resident::kCheckNow, 0, 0);
    }
    tmrMain.setEnabled(running);
  });
  frmShowAlert.onAcknowledged = [this] { acknowledgeAlert(); };
  frmShowAlert.onSnoozed = [this](int minutes) { snoozeAlert(minutes); };
  stopQuietWatch();
  state_->alert.dropWaiting();
  // On from the last minute the last run checked, so that what fell due since is announced
  // once and nothing it announced comes again; a file that cannot tell starts at this minute.
  std::optional<nw::resident::TrackerMark> mark;
  try {
    mark = nw::resident::readLastChecked(sConnString, sMarkRecord);
  } catch (const RunError&) {
  }
  state_->tracker.resume(mark, clockRead());
  state_->failureReported = false;
  aimMinuteTimer();
  tmrMain.setEnabled(true);
}

void FrmStartup::aimMinuteTimer() {
  // From the clock at every tick, so that neither the timer's drift nor a long tick adds up.
  const ClockReading now = clockRead();
  long long ms = now.utcMs % 1000;
  if (ms < 0) ms += 1000;
  const long long intoMinute = now.local.second * 1000LL + ms;
  tmrMain.restartWith(static_cast<UINT>(60000 - intoMinute + kAimAfterMinuteMs));
}

void FrmStartup::tmrMain_Timer() {
  // Aimed before anything else: the check may open the alert and wait in it for OK.
  aimMinuteTimer();
  checkNow();
}

void FrmStartup::checkNow() {
  State& s = *state_;
  // Every minute since the last check that worked, each exactly once. A check that fails
  // leaves the tracker as it was, so the next tick takes those minutes along.
  const ClockReading now = clockRead();
  const nw::resident::MinuteSpan span = s.tracker.minutesToCheck(now);

  if (span.empty()) {
    // This minute was looked at already, or the clock shows again minutes that were.
    if (frmShowAlert.isLoaded() && !frmShowAlert.isVisible()) frmShowAlert.Unload();
    return;
  }

  // What the tracker holds once this check has worked, written with it. The tooltip then looks
  // at the minutes after the one that counts as checked, to the end of the day; the check finds
  // what comes first in them in the same read of the rows.
  const nw::resident::TrackerMark mark = s.tracker.markAfter(now);
  const nw::resident::LookAhead ahead = nw::resident::lookAheadAfter(mark.lastMinute, now.local);

  nw::resident::MinuteCheckResult due;
  try {
    due = nw::resident::checkMinutes(sConnString, span, mark, ahead, &sMarkRecord);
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
  refreshTrayTip(&due.upcoming);  // before the alert, which waits for OK

  // A snooze, then an OK, that could not be written are tried again first: the OK waiting
  // on the alert below must not let a snooze's entries go.
  perform(s.alert.checkWorked());

  // The start's first check: what it found comes up with what the start found, in one order.
  if (s.alert.hasStartEntries())
    perform(s.alert.foundAtStart(std::move(due.entries), frmShowAlert.isShownModal(), userMustNotBeDisturbed));
  // Nothing due: an alert that is up stays as it is, with everything it shows.
  else if (due.found)
    perform(s.alert.found(std::move(due.entries), false, frmShowAlert.isShownModal(), userMustNotBeDisturbed));
}

void FrmStartup::announceBacklog(std::vector<AlertEntry> entries) {
  if (!entries.empty())
    perform(state_->alert.found(std::move(entries), true, frmShowAlert.isShownModal(), userMustNotBeDisturbed));
}

void FrmStartup::perform(nw::resident::AlertStep step) {
  using Show = nw::resident::AlertStep::Show;
  for (;;) {
    if (step.waitEnded) {
      stopQuietWatch();
      refreshTrayTip();
    }
    switch (step.show) {
      case Show::Nothing:
        break;
      case Show::NewAlert:
        if (step.beep) beepOnFind();
        // The tick waits here until the alert closes; the ticks that come meanwhile run inside.
        frmShowAlert.showNew(step.text, step.inSlices);
        break;
      case Show::PutAbove:
      case Show::ReplaceText:
        if (step.show == Show::PutAbove)
          frmShowAlert.putAbove(step.text);
        else
          frmShowAlert.replaceText(step.text);
        if (step.beep) beepOnFind();
        if (step.ringAgain) frmShowAlert.ringAgain();
        break;
    }
    if (step.waits) {
      // In the backlog already, they wait without a sound, and the tooltip counts them.
      if (!state_->quietWatch) state_->quietWatch = SetTimer(nullptr, 0, kQuietWatchMs, &quietWatchTick);
      refreshTrayTip();
    }
    if (step.refreshList) frmReminders.refreshAfterTick();
    if (step.refreshTip) refreshTrayTip();
    if (step.box) {
      try {
        tk::MsgBox(*step.box, 0, kTitle);
      } catch (...) {
      }
    }
    if (!step.write) return;
    step = write(*step.write);
  }
}

nw::resident::AlertStep FrmStartup::write(const nw::resident::AlertWrite& w) noexcept {
  nw::resident::AlertSession& alert = state_->alert;
  try {
    if (w.kind == nw::resident::AlertWrite::Kind::Acknowledge)
      nw::resident::acknowledgeBacklog(sConnString, w.upTo);
    else
      nw::resident::snoozeBacklog(sConnString, w.seenUpTo, w.upTo, w.until);
  } catch (const std::exception& e) {
    std::optional<std::wstring> why;
    try {
      why = describe(e);
    } catch (...) {  // no memory for the text: the box says less
    }
    return alert.notWritten(std::move(why));
  } catch (...) {
    return alert.notWritten(std::nullopt);
  }
  return alert.written();
}

void FrmStartup::stopQuietWatch() noexcept {
  if (state_->quietWatch) KillTimer(nullptr, state_->quietWatch);
  state_->quietWatch = 0;
}

void FrmStartup::quietWatch_Timer() {
  perform(state_->alert.quietCheck(frmShowAlert.isShownModal(), userMustNotBeDisturbed));
}

void FrmStartup::acknowledgeAlert() noexcept {
  try {
    perform(state_->alert.ok());
  } catch (...) {
  }
}

void FrmStartup::snoozeAlert(int minutes) noexcept {
  try {
    perform(state_->alert.snooze(minutes, clockRead()));
  } catch (...) {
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
