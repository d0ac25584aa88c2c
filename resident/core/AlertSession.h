#pragma once
// What the alert shows from the moment it comes up until OK or a snooze, and what the file has
// to be told then. Each event (a check found entries, a check worked, OK, a snooze, the user
// may be disturbed again, a write done or failed) returns an AlertStep: what the window does,
// what to write, what to tell the user. The caller performs it and reports each write back
// with written() or notWritten(), which return the next step.
//
// The rules it keeps:
// - One minute's Due messages alone on a new alert are shown as they are (plain); when more
//   join them, they get their lines, under what joined.
// - What joins an alert that is up goes above what it shows, each under its line.
// - upTo, the highest backlog id the alert shows, is what OK lets go and what a snooze takes.
// - An OK that could not be written is kept (unacknowledgedUpTo) and written by the next
//   check that works; a snooze that could not be written is kept too, goes before that OK,
//   and a later snooze takes it along (its entries come back at the later minute).
// - While the user must not be disturbed, a new alert's entries wait, without a sound, until
//   the user may be disturbed again; then they all come up, each under its line.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "base/Dates.h"
#include "resident/core/AlertSnooze.h"
#include "resident/core/AlertText.h"

namespace nw::resident {

// What the file is to be told.
struct AlertWrite {
  enum class Kind {
    Acknowledge,  // acknowledgeBacklog(upTo)
    Snooze,       // snoozeBacklog(seenUpTo, upTo, until)
  };
  Kind kind = Kind::Acknowledge;
  long long seenUpTo = 0;
  long long upTo = 0;
  SnoozeEnd until;
  friend bool operator==(const AlertWrite&, const AlertWrite&) = default;
};

struct AlertStep {
  enum class Show {
    Nothing,
    NewAlert,     // load the alert with text (in slices when inSlices) and show it modally
    PutAbove,     // put text above what the alert shows, scrolled to the top
    ReplaceText,  // the alert's whole text becomes text, scrolled to the top
  };
  // The entries that waited for the user came out: the watch for it stops, the tooltip no
  // longer counts them. Done first.
  bool waitEnded = false;
  Show show = Show::Nothing;
  std::wstring text;
  bool inSlices = false;
  bool beep = false;       // before the text is shown: a check found something
  bool ringAgain = false;  // after it: a minute's ringing for what joined
  // The entries wait for the user: the watch for it runs, the tooltip counts them.
  bool waits = false;
  // After a write that worked: the manager's list and the tooltip show what changed.
  bool refreshList = false;
  bool refreshTip = false;
  std::optional<std::wstring> box;  // a message for the user, after the refreshes
  // Then this, reported back with written() or notWritten().
  std::optional<AlertWrite> write;
  friend bool operator==(const AlertStep&, const AlertStep&) = default;
};

class AlertSession {
 public:
  // longDate spells a date on the alert's lines (linedAlertText).
  explicit AlertSession(std::function<std::wstring(Date)> longDate);

  // Entries were found (by a check, at the start, or waiting for the user); lined gives each
  // its line even when they are one minute's Due messages. alertUp: an alert is shown now.
  // mustNotDisturb is asked only when a new alert would come up.
  AlertStep found(std::vector<AlertEntry> entries, bool lined, bool alertUp,
                  const std::function<bool()>& mustNotDisturb);
  // The first check of a start found these entries (or none) while the start's own still wait
  // for the alert: all of them come up together, oldest first, each under its line, as the
  // next start would show them again from the backlog.
  AlertStep foundAtStart(std::vector<AlertEntry> entries, bool alertUp,
                         const std::function<bool()>& mustNotDisturb);
  // A minute check worked: a snooze, then an OK, that could not be written are tried again.
  AlertStep checkWorked();
  // OK on the alert.
  AlertStep ok();
  // Snooze on the alert for that many minutes, clicked at now.
  AlertStep snooze(int minutes, const ClockReading& now);
  // The write the last step asked for was done, or failed (why: its description, when known).
  AlertStep written();
  AlertStep notWritten(std::optional<std::wstring> why);
  // The watch for the user asks: when entries wait and the user may be disturbed now, they
  // come up, each under its line.
  AlertStep quietCheck(bool alertUp, const std::function<bool()>& mustNotDisturb);

  // The start: what waited for the user before goes (it is in the backlog).
  void dropWaiting() { waiting_.clear(); }
  std::size_t waitingCount() const { return waiting_.size(); }

  // What the start found for the alert (the backlog), kept until the start is done.
  void keepForStart(std::vector<AlertEntry> entries) { start_ = std::move(entries); }
  std::vector<AlertEntry> takeStartEntries();
  bool hasStartEntries() const { return !start_.empty(); }

 private:
  enum class InFlight { None, CheckSnooze, CheckAcknowledge, OkSnooze, OkAcknowledge, Snooze };
  AlertStep retryAcknowledge();
  AlertStep writeStep(InFlight what, AlertWrite write);
  void snoozeWritten();
  std::wstring acknowledgeBox(const std::wstring& why) const;
  std::wstring snoozeBox() const;

  std::function<std::wstring(Date)> longDate_;
  // The alert that is up. While it holds one minute's messages alone they are shown plain;
  // the entries are kept to give them their lines when more come.
  bool plain_ = false;
  std::vector<AlertEntry> plainEntries_;
  long long upTo_ = 0;
  long long unacknowledgedUpTo_ = 0;
  // A snooze that could not be written: seenUpTo is the OK waiting to be written then.
  std::optional<AlertWrite> pendingSnooze_;
  std::optional<std::wstring> lastSnoozeFailure_;
  std::vector<AlertEntry> waiting_;
  std::vector<AlertEntry> start_;
  InFlight inFlight_ = InFlight::None;
  long long okUpTo_ = 0;  // what the OK in flight lets go
};

}  // namespace nw::resident
