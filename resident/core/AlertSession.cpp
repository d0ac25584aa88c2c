#include "resident/core/AlertSession.h"

#include <algorithm>
#include <iterator>

namespace nw::resident {
namespace {

long long highestId(const std::vector<AlertEntry>& entries) {
  long long id = 0;
  for (const AlertEntry& e : entries) id = std::max(id, e.id);
  return id;
}

// One minute's messages, none of them missed: the alert shows them as they are.
bool oneMinuteDue(const std::vector<AlertEntry>& entries) {
  for (const AlertEntry& e : entries)
    if (e.kind != AlertEntry::Kind::Due || e.date != entries.front().date ||
        minuteOfDay(e.rm_time) != minuteOfDay(entries.front().rm_time))
      return false;
  return true;
}

constexpr const wchar_t* kNotWritten = L"the file could not be written";

}  // namespace

AlertSession::AlertSession(std::function<std::wstring(Date)> longDate) : longDate_(std::move(longDate)) {}

AlertStep AlertSession::found(std::vector<AlertEntry> entries, bool lined, bool alertUp,
                              const std::function<bool()>& mustNotDisturb) {
  AlertStep step;
  if (alertUp) {
    // Above what the alert shows already, which stays. Only the new part of the text is put
    // in, so an alert left up for days with a long list costs each check no more than that.
    std::wstring above = linedAlertText(entries, longDate_) + kMessageSeparator;
    if (plain_) {
      // The minute that was alone on the alert gets its lines too.
      step.show = AlertStep::Show::ReplaceText;
      step.text = above + linedAlertText(plainEntries_, longDate_);
      plain_ = false;
      plainEntries_.clear();
    } else {
      step.show = AlertStep::Show::PutAbove;
      step.text = std::move(above);
    }
    upTo_ = std::max(upTo_, highestId(entries));
    step.beep = true;
    step.ringAgain = true;
    return step;
  }

  // A new alert, unless the user is not to be disturbed now: then the entries, in the backlog
  // already, wait without a sound.
  if (!waiting_.empty() || (mustNotDisturb && mustNotDisturb())) {
    waiting_.insert(waiting_.end(), std::make_move_iterator(entries.begin()),
                    std::make_move_iterator(entries.end()));
    step.waits = true;
    return step;
  }

  // (One closed with OK while its show still waits under a box that belongs to no window is
  // gone all the same: these entries get an alert of their own.)
  plain_ = !lined && oneMinuteDue(entries);
  plainEntries_.clear();
  upTo_ = highestId(entries);
  step.show = AlertStep::Show::NewAlert;
  step.beep = true;
  if (plain_) {
    step.text = plainAlertText(entries);
    plainEntries_ = std::move(entries);
  } else {
    // Ten thousand missed reminders are megabytes of text: the alert comes up with the first
    // of them, and the rest follow while the user reads.
    step.text = linedAlertText(entries, longDate_);
    step.inSlices = true;
  }
  return step;
}

AlertStep AlertSession::writeStep(InFlight what, AlertWrite write) {
  AlertStep step;
  inFlight_ = what;
  step.write = std::move(write);
  return step;
}

AlertStep AlertSession::retryAcknowledge() {
  // An OK that could not be written: the file answers again.
  if (unacknowledgedUpTo_ == 0) return {};
  return writeStep(InFlight::CheckAcknowledge, {AlertWrite::Kind::Acknowledge, 0, unacknowledgedUpTo_, {}});
}

AlertStep AlertSession::checkWorked() {
  if (pendingSnooze_) return writeStep(InFlight::CheckSnooze, *pendingSnooze_);
  return retryAcknowledge();
}

AlertStep AlertSession::ok() {
  const long long upTo = std::max(upTo_, unacknowledgedUpTo_);
  plain_ = false;
  plainEntries_.clear();
  upTo_ = 0;
  if (upTo == 0) return {};
  okUpTo_ = upTo;
  // Entries of a snooze still waiting to be written lie below these: they move first.
  if (pendingSnooze_) return writeStep(InFlight::OkSnooze, *pendingSnooze_);
  return writeStep(InFlight::OkAcknowledge, {AlertWrite::Kind::Acknowledge, 0, upTo, {}});
}

AlertStep AlertSession::snooze(int minutes, const ClockReading& now) {
  AlertWrite snooze{AlertWrite::Kind::Snooze, unacknowledgedUpTo_, upTo_, snoozeEnd(now, minutes)};
  plain_ = false;
  plainEntries_.clear();
  upTo_ = 0;
  if (snooze.upTo == 0) return {};
  // An earlier snooze still waits: this one takes its entries along, to come back now at the
  // later minute chosen.
  if (pendingSnooze_) snooze.seenUpTo = std::min(snooze.seenUpTo, pendingSnooze_->seenUpTo);
  pendingSnooze_ = snooze;
  return writeStep(InFlight::Snooze, snooze);
}

void AlertSession::snoozeWritten() {
  if (unacknowledgedUpTo_ <= pendingSnooze_->seenUpTo) unacknowledgedUpTo_ = 0;
  pendingSnooze_.reset();
  lastSnoozeFailure_.reset();
}

AlertStep AlertSession::written() {
  const InFlight what = inFlight_;
  inFlight_ = InFlight::None;
  AlertStep step;
  switch (what) {
    case InFlight::None:
      break;
    case InFlight::CheckSnooze:
      snoozeWritten();
      step = retryAcknowledge();
      step.refreshList = true;  // a snoozed one-time reminder shows as active again
      break;
    case InFlight::CheckAcknowledge:
      unacknowledgedUpTo_ = 0;
      break;
    case InFlight::OkSnooze:
      snoozeWritten();
      step = writeStep(InFlight::OkAcknowledge, {AlertWrite::Kind::Acknowledge, 0, okUpTo_, {}});
      break;
    case InFlight::OkAcknowledge:
      unacknowledgedUpTo_ = 0;
      step.refreshList = true;  // a snoozed reminder that was back is done now
      break;
    case InFlight::Snooze:
      snoozeWritten();
      step.refreshList = true;  // a snoozed one-time reminder shows as active again
      step.refreshTip = true;   // and the tooltip names it if it comes back first
      break;
  }
  return step;
}

AlertStep AlertSession::notWritten(std::optional<std::wstring> why) {
  const InFlight what = inFlight_;
  inFlight_ = InFlight::None;
  AlertStep step;
  switch (what) {
    case InFlight::None:
    case InFlight::CheckAcknowledge:
      break;
    case InFlight::CheckSnooze:
      // Still waiting, and the OK that waits with it stays behind it: its entries lie below.
      if (why) lastSnoozeFailure_ = std::move(why);
      break;
    case InFlight::OkSnooze:
      if (why) lastSnoozeFailure_ = std::move(why);
      unacknowledgedUpTo_ = okUpTo_;
      step.box = acknowledgeBox(kNotWritten);
      break;
    case InFlight::OkAcknowledge:
      // Kept: the next check that works lets them go, and if the program ends first, they are
      // shown once more at the next start rather than never. The user hears why.
      unacknowledgedUpTo_ = okUpTo_;
      step.box = acknowledgeBox(why.value_or(std::wstring()));
      break;
    case InFlight::Snooze:
      // Kept in the backlog: the next check that works moves them, and if the program ends
      // first, they are shown again at its next start rather than lost.
      if (why) lastSnoozeFailure_ = std::move(why);
      step.box = snoozeBox();
      break;
  }
  return step;
}

std::wstring AlertSession::acknowledgeBox(const std::wstring& why) const {
  return L"Nudgewell could not note that you have seen these reminders: " + why +
         L"\r\nIf it cannot note it before it ends, they are shown once more at its next start.";
}

std::wstring AlertSession::snoozeBox() const {
  return L"Nudgewell could not snooze these reminders: " + lastSnoozeFailure_.value_or(kNotWritten) +
         L"\r\nIt tries again at the next minute; if it cannot before it ends, they are shown once more at its next start.";
}

AlertStep AlertSession::quietCheck(bool alertUp, const std::function<bool()>& mustNotDisturb) {
  if (waiting_.empty() || (mustNotDisturb && mustNotDisturb())) return {};
  std::vector<AlertEntry> entries = std::move(waiting_);
  waiting_.clear();
  // Each under its line, as they fell due: the user sees when each was meant.
  AlertStep step = found(std::move(entries), true, alertUp, {});
  step.waitEnded = true;
  return step;
}

AlertStep AlertSession::foundAtStart(std::vector<AlertEntry> entries, bool alertUp,
                                     const std::function<bool()>& mustNotDisturb) {
  std::vector<AlertEntry> all = takeStartEntries();
  all.insert(all.end(), std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
  if (all.empty()) return {};
  sortOldestFirst(all);
  return found(std::move(all), true, alertUp, mustNotDisturb);
}

std::vector<AlertEntry> AlertSession::takeStartEntries() {
  std::vector<AlertEntry> entries = std::move(start_);
  start_.clear();
  return entries;
}

}  // namespace nw::resident
