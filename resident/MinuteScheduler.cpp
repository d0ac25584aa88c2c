// The startup window's minute scheduler: tmrMain is aimed at the start of every minute of the
// clock, and each tick checks the minutes since the last check that worked and puts what fell
// due on the alert, which stays up until the user clicks OK. What the alert shows is kept in
// the backlog until then, so the next start shows it again if the program ends before OK.
#include <algorithm>
#include <exception>
#include <iterator>
#include <optional>
#include <vector>

#include "base/Clock.h"
#include "base/RunError.h"
#include "base/Text.h"
#include "resident/QuietWatch.h"
#include "resident/StartupState.h"
#include "resident/core/AlertBacklog.h"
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

long long highestId(const std::vector<AlertEntry>& entries) {
  long long id = 0;
  for (const AlertEntry& e : entries) id = std::max(id, e.id);
  return id;
}

// One minute's messages, none of them missed: the alert shows them as they are.
bool oneMinuteDue(const std::vector<AlertEntry>& entries) {
  for (const AlertEntry& e : entries)
    if (e.kind != AlertEntry::Kind::Due || e.date != entries.front().date ||
        nw::resident::minuteOfDay(e.rm_time) != nw::resident::minuteOfDay(entries.front().rm_time))
      return false;
  return true;
}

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
  state_->waiting.clear();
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

  // A snooze that could not be written then goes first: the OK waiting below must not let its
  // entries go.
  if (s.pendingSnooze && retryPendingSnooze()) frmReminders.refreshAfterTick();

  if (s.unacknowledgedUpTo != 0 && !s.pendingSnooze) {
    // An OK that could not be written then: the file answers again.
    try {
      nw::resident::acknowledgeBacklog(sConnString, s.unacknowledgedUpTo);
      s.unacknowledgedUpTo = 0;
    } catch (...) {
    }
  }

  // Nothing due: an alert that is up stays as it is, with everything it shows.
  if (due.found) showOnAlert(std::move(due.entries), false);
}

void FrmStartup::announceBacklog(std::vector<AlertEntry> entries) {
  if (!entries.empty()) showOnAlert(std::move(entries), true);
}

void FrmStartup::showOnAlert(std::vector<AlertEntry> entries, bool lined) {
  State& s = *state_;
  State::AlertOnView& view = s.onView;
  tk::TextBox& box = frmShowAlert.txtReminder;

  if (frmShowAlert.isShownModal()) {
    // Above what the alert shows already, which stays. Only the new part of the text is put
    // in, so an alert left up for days with a long list costs each tick no more than that.
    std::wstring above = nw::resident::linedAlertText(entries, tk::formatLongDate) +
                         nw::resident::kMessageSeparator;
    if (view.plain) {
      // The minute that was alone on the alert gets its lines too.
      box.setText(above + nw::resident::linedAlertText(view.plainEntries, tk::formatLongDate));
      view.plain = false;
      view.plainEntries.clear();
    } else {
      box.replaceRange(0, 0, above);
    }
    box.scrollToTop();
    view.upTo = std::max(view.upTo, highestId(entries));
    beepOnFind();
    frmShowAlert.ringAgain();  // a minute's ringing for what joined
    return;
  }

  // A new alert, unless the user is not to be disturbed now: then the entries, in the backlog
  // already, wait without a sound, and the tooltip counts them.
  if (!s.waiting.empty() || nw::resident::userMustNotBeDisturbed()) {
    s.waiting.insert(s.waiting.end(), std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
    if (!s.quietWatch) s.quietWatch = SetTimer(nullptr, 0, kQuietWatchMs, &quietWatchTick);
    refreshTrayTip();
    return;
  }

  // (One closed with OK while its show still waits under a box that belongs to no window is
  // gone all the same: these entries get an alert of their own.)
  view = {};
  view.plain = !lined && oneMinuteDue(entries);
  view.upTo = highestId(entries);
  frmShowAlert.Load();
  if (view.plain) {
    box.setText(nw::resident::plainAlertText(entries));
    view.plainEntries = std::move(entries);
  } else {
    // Ten thousand missed reminders are megabytes of text: the alert comes up with the first
    // of them, and the rest follow while the user reads.
    box.setTextInSlices(nw::resident::linedAlertText(entries, tk::formatLongDate));
  }
  beepOnFind();
  // The tick waits here until the alert closes; the ticks that come meanwhile run inside.
  frmShowAlert.Show(1);
}

void FrmStartup::stopQuietWatch() noexcept {
  if (state_->quietWatch) KillTimer(nullptr, state_->quietWatch);
  state_->quietWatch = 0;
}

void FrmStartup::quietWatch_Timer() {
  State& s = *state_;
  if (s.waiting.empty() || nw::resident::userMustNotBeDisturbed()) return;
  stopQuietWatch();
  std::vector<AlertEntry> entries = std::move(s.waiting);
  s.waiting.clear();
  refreshTrayTip();
  // Each under its line, as they fell due: the user sees when each was meant.
  showOnAlert(std::move(entries), true);
}

void FrmStartup::acknowledgeAlert() noexcept {
  State& s = *state_;
  const long long upTo = std::max(s.onView.upTo, s.unacknowledgedUpTo);
  s.onView = {};
  if (upTo == 0) return;
  std::wstring failure;
  try {
    // Entries of a snooze still waiting to be written lie below these: they move first.
    if (s.pendingSnooze && !retryPendingSnooze()) throw RunError(0, L"the file could not be written");
    nw::resident::acknowledgeBacklog(sConnString, upTo);
    s.unacknowledgedUpTo = 0;
    frmReminders.refreshAfterTick();  // a snoozed reminder that was back is done now
    return;
  } catch (const std::exception& e) {
    try {
      failure = describe(e);
    } catch (...) {  // no memory for the text: the box says less
    }
  } catch (...) {
  }
  // Kept: the next check that works lets them go, and if the program ends first, they are
  // shown once more at the next start rather than never. The user hears why.
  s.unacknowledgedUpTo = upTo;
  try {
    tk::MsgBox(L"Nudgewell could not note that you have seen these reminders: " + failure +
                   L"\r\nIf it cannot note it before it ends, they are shown once more at its next start.",
               0, kTitle);
  } catch (...) {
  }
}

void FrmStartup::snoozeAlert(int minutes) noexcept {
  State& s = *state_;
  State::PendingSnooze snooze;
  snooze.upTo = s.onView.upTo;
  s.onView = {};
  if (snooze.upTo == 0) return;
  std::wstring failure;
  try {
    snooze.seenUpTo = s.unacknowledgedUpTo;
    snooze.until = nw::resident::snoozeEnd(clockRead(), minutes);
    if (s.pendingSnooze) {
      // An earlier snooze still waits: this one takes its entries along, to come back now
      // at the later minute chosen.
      snooze.seenUpTo = std::min(snooze.seenUpTo, s.pendingSnooze->seenUpTo);
    }
    s.pendingSnooze = snooze;
    if (retryPendingSnooze()) {
      frmReminders.refreshAfterTick();  // a snoozed one-time reminder shows as active again
      refreshTrayTip();                 // and the tooltip names it if it comes back first
      return;
    }
    failure = L"the file could not be written";
    if (s.lastSnoozeFailure) failure = *s.lastSnoozeFailure;
  } catch (...) {
  }
  // Kept in the backlog: the next check that works moves them, and if the program ends first,
  // they are shown again at its next start rather than lost.
  try {
    tk::MsgBox(L"Nudgewell could not snooze these reminders: " + failure +
                   L"\r\nIt tries again at the next minute; if it cannot before it ends, they are shown once more at its next start.",
               0, kTitle);
  } catch (...) {
  }
}

bool FrmStartup::retryPendingSnooze() noexcept {
  State& s = *state_;
  if (!s.pendingSnooze) return true;
  try {
    const State::PendingSnooze& p = *s.pendingSnooze;
    nw::resident::snoozeBacklog(sConnString, p.seenUpTo, p.upTo, p.until);
    if (s.unacknowledgedUpTo <= p.seenUpTo) s.unacknowledgedUpTo = 0;
    s.pendingSnooze.reset();
    s.lastSnoozeFailure.reset();
    return true;
  } catch (const std::exception& e) {
    try {
      s.lastSnoozeFailure = describe(e);
    } catch (...) {
    }
  } catch (...) {
  }
  return false;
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
