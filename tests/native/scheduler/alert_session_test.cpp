// What the alert shows from the first entries found until OK or a snooze, and what the file is
// to be told: each case is a sequence of events (entries found, a check that worked, OK, a
// snooze, a write done or failed, the watch for a user who must not be disturbed) with the
// step expected after each, and how many entries wait for the user then.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/Text.h"
#include "resident/core/AlertSession.h"

namespace {

using nw::resident::AlertEntry;
using nw::resident::AlertSession;
using nw::resident::AlertStep;
using nw::resident::AlertWrite;
using nw::resident::SnoozeEnd;
using Show = AlertStep::Show;
using store::Value;

// Every date in the cases is in June 2025, since longDate below writes June whatever the month.
const Date kToday{2025, 6, 10};
constexpr auto Due = AlertEntry::Kind::Due;
constexpr auto Missed = AlertEntry::Kind::Missed;
constexpr auto Snoozed = AlertEntry::Kind::Snoozed;
// Stands between two entries of one alert text. A text meant to go above the one on view also ends
// with it, so that the two can be joined without anything in between.
const std::wstring sep = L"\r\n---------------------------------\r\n";

// The session is given this as its date formatter, which keeps the expected texts the same under
// any locale. Only the day is taken from the date: 8 June 2025 gives "June 8".
std::wstring longDate(Date d) { return L"June " + std::to_wstring(d.day); }

// Builds an entry as a check would find it. The time is four digits of text, so L"1400" is
// expected back as "02:00 PM" where the alert gives its entries lines.
AlertEntry entry(long long id, AlertEntry::Kind kind, const wchar_t* time, const wchar_t* text, Date date = kToday) {
  AlertEntry e;
  e.id = id;
  e.kind = kind;
  // Differs from the id on purpose: the writes expected below name entry ids, so a session that
  // took the reminder's number instead would give 101 where 1 is expected and fail.
  e.reminder = 100 + id;
  e.date = date;
  e.rm_time = Value(time);
  e.text = text;
  return e;
}

// The clock at the snooze: 09:01:00, and its real time.
constexpr long long kAtMs = 1'749'546'060'000;
// The real time is the same wall clock read as UTC: 1,749,546,060 seconds is 09:01:00 on 10 June
// 2025, so ends worked out on the clock and in real time can be compared by eye.
const ClockReading kAt{{kToday, 9, 1, 0}, kAtMs};
// Half a minute later: the snooze then counts the part gone as a whole minute of the clock.
const ClockReading kLater{{kToday, 9, 5, 30}, kAtMs + 270'500};

// One event together with all that is checked after it. Fields an operation does not use keep
// their defaults, which also means that, unless a case says otherwise, the event must ask nothing
// and leave nothing waiting.
struct Event {
  // Found and FoundLined call the same method and differ only in the flag that asks for a line
  // above each entry. KeepForStart is the one operation that gives back no step.
  enum class Op { Found, FoundLined, KeepForStart, FoundAtStart, CheckWorked, Ok, Snooze, Written, NotWritten, QuietCheck };
  Op op;
  std::vector<AlertEntry> entries{};
  // The session does not work this out itself but is told with the call, so a case has to set it
  // to fit the events before it.
  bool alertUp = false;
  bool quiet = false;  // what asking whether the user must not be disturbed answers
  int minutes = 0;
  ClockReading at = kAt;
  // The reason a write failed, or nullopt when the writer could give none.
  std::optional<std::wstring> why{};
  AlertStep expect{};
  // Compared exactly, so a needless question fails the case just as a missing one does.
  int asked = 0;  // how often the session asked whether the user must not be disturbed
  std::size_t waiting = 0;
};

// The expected steps, each written out.
AlertStep nothing() { return {}; }
// A fresh alert beeps but does not ring again, and ringAgain therefore stays false. In these cases
// inSlices is true just where the entries carry their Due, Missed or Snoozed lines, and false for
// the plain text of a single minute.
AlertStep newAlert(std::wstring text, bool inSlices) {
  AlertStep s;
  s.show = Show::NewAlert;
  s.text = std::move(text);
  s.inSlices = inSlices;
  s.beep = true;
  return s;
}
// For entries that join an alert already up. With ReplaceText the text is the whole new content;
// with PutAbove it is only the part that joins, ending in the separator. inSlices stays false here
// even though the text has lines.
AlertStep joined(Show show, std::wstring text) {
  AlertStep s;
  s.show = show;
  s.text = std::move(text);
  s.beep = true;
  s.ringAgain = true;
  return s;
}
// An OK names only the highest id it lets go. The 0 and the empty end fill fields that matter to a
// snooze alone, but they are compared too.
AlertStep acknowledge(long long upTo) {
  AlertStep s;
  s.write = AlertWrite{AlertWrite::Kind::Acknowledge, 0, upTo, {}};
  return s;
}
// Ids up to seenUpTo are let go, and those after it up to upTo are snoozed. With (1, 2) entry 1,
// whose OK had failed to be written, goes for good and entry 2 comes back; with 0 as the first
// number none is let go.
AlertStep snoozeWrite(long long seenUpTo, long long upTo, SnoozeEnd until) {
  AlertStep s;
  s.write = AlertWrite{AlertWrite::Kind::Snooze, seenUpTo, upTo, until};
  return s;
}
// The list is refreshed once an OK or a snooze is in the file. The tip is refreshed as well only
// when a snooze is written straight after the user chose it, not when a later check gets it
// written.
AlertStep refreshed(bool list, bool tip) {
  AlertStep s;
  s.refreshList = list;
  s.refreshTip = tip;
  return s;
}
// A message is expected only when the write that failed came from the user's own OK or snooze.
// When a minute check repeats that write and fails again, the expected step is nothing(), so the
// user is not told every minute.
AlertStep box(std::wstring text) {
  AlertStep s;
  s.box = std::move(text);
  return s;
}
// Nothing is shown and nothing beeps in this step: the entries are held back until the user may be
// disturbed.
AlertStep waits() {
  AlertStep s;
  s.waits = true;
  return s;
}
// Marks the step in which held-back entries are shown at last, whether as a new alert or above one
// that is up.
AlertStep ended(AlertStep s) {
  s.waitEnded = true;
  return s;
}
// Joins two steps, taking only the write from the second. It is needed where one event both
// finishes a write and starts the next: once a kept snooze is written, the list is refreshed and
// the OK behind it goes out in the same step.
AlertStep then(AlertStep s, AlertStep write) {
  s.write = write.write;
  return s;
}

// Spelled out here rather than taken from the session, so a change to the wording shows up as a
// failed case.
std::wstring okBox(const std::wstring& why) {
  return L"Nudgewell could not note that you have seen these reminders: " + why +
         L"\r\nIf it cannot note it before it ends, they are shown once more at its next start.";
}
std::wstring snoozeBox(const std::wstring& why) {
  return L"Nudgewell could not snooze these reminders: " + why +
         L"\r\nIt tries again at the next minute; if it cannot before it ends, they are shown once more at its next start.";
}

// Ten minutes from 09:01:00; an hour from 09:05:30 (09:06 on the clock, its real second whole).
const SnoozeEnd kTenMinutes{{kToday, 9, 11, 0}, kAtMs + 600'000};
// The two halves differ by design: 09:05:30 counts as 09:06 on the clock, giving 10:06, while the
// real end is 10:05:30. The half second in kLater's real time is dropped, hence 270'000 and not
// 270'500.
const SnoozeEnd kHourLater{{kToday, 10, 6, 0}, kAtMs + 270'000 + 3'600'000};
// A snooze of 1440 minutes means the same clock minute on the next day, so it has no real end
// time. A day on which the clocks change would otherwise move it by an hour.
const SnoozeEnd kTomorrow{{Date{2025, 6, 11}, 9, 1, 0}, std::nullopt};

using Op = Event::Op;

// With an alert already up the session must not ask whether the user may be disturbed, so the
// expected count becomes 0 whatever was passed for asked.
Event found(std::vector<AlertEntry> entries, AlertStep expect, bool alertUp = false, int asked = 1) {
  return {Op::Found, std::move(entries), alertUp, false, 0, kAt, {}, std::move(expect), alertUp ? 0 : asked};
}
Event foundLined(std::vector<AlertEntry> entries, AlertStep expect, bool alertUp = false) {
  return {Op::FoundLined, std::move(entries), alertUp, false, 0, kAt, {}, std::move(expect), alertUp ? 0 : 1};
}
// The user must not be disturbed here, so the entries are only kept. The first to wait costs one
// question; those that join them cost none, as the answer is already known to hold them back.
Event foundQuiet(std::vector<AlertEntry> entries, int asked, std::size_t waiting) {
  return {Op::Found, std::move(entries), false, true, 0, kAt, {}, waits(), asked, waiting};
}
// The start keeps what it found for the alert (a step of its own, nothing shown yet).
Event keptForStart(std::vector<AlertEntry> entries) {
  // This call returns no step, so the expected one is the default that the test leaves in place.
  // The entries show up in the step of the next foundAtStart.
  return {Op::KeepForStart, std::move(entries), false, false, 0, kAt, {}, nothing(), 0};
}
// Pass 0 for asked when nothing was kept and nothing is found: with no entries to show there is no
// reason to ask.
Event foundAtStart(std::vector<AlertEntry> entries, AlertStep expect, int asked = 1) {
  return {Op::FoundAtStart, std::move(entries), false, false, 0, kAt, {}, std::move(expect), asked};
}
// Stands for a minute check that reached the file. That is the moment for the session to offer a
// write that failed earlier once more, so the step is nothing() when none is outstanding.
Event check(AlertStep expect) { return {Op::CheckWorked, {}, false, false, 0, kAt, {}, std::move(expect)}; }
Event ok(AlertStep expect) { return {Op::Ok, {}, false, false, 0, kAt, {}, std::move(expect)}; }
Event snooze(int minutes, AlertStep expect, ClockReading at = kAt) {
  return {Op::Snooze, {}, false, false, minutes, at, {}, std::move(expect)};
}
Event written(AlertStep expect) { return {Op::Written, {}, false, false, 0, kAt, {}, std::move(expect)}; }
// Answers the write given by the event before it. Without a reason, a snooze that failed before
// repeats the last one known, such as "database is locked".
Event failed(std::optional<std::wstring> why, AlertStep expect) {
  return {Op::NotWritten, {}, false, false, 0, kAt, std::move(why), std::move(expect)};
}
// The periodic look at whether held-back entries can be shown now. It asks only while some are
// waiting; with none, asked is 0.
Event quietCheck(bool quiet, bool alertUp, AlertStep expect, int asked, std::size_t waiting) {
  return {Op::QuietCheck, {}, alertUp, quiet, 0, kAt, {}, std::move(expect), asked, waiting};
}

// The name becomes part of the test's name, so it may hold only letters, digits and underscores,
// and no two cases may share one.
struct SessionCase {
  const char* name;
  std::vector<Event> events;
};

// Without it a failure would print the case as raw bytes.
void PrintTo(const SessionCase& c, std::ostream* os) { *os << c.name; }

}  // namespace

namespace nw::resident {
// Has to be in the namespace of AlertStep, because GoogleTest finds it by argument-dependent
// lookup; in the unnamed namespace above it would be passed over. A step without a box prints "-".
void PrintTo(const AlertStep& s, std::ostream* os) {
  *os << "{show " << static_cast<int>(s.show) << " text \"" << toUtf8(s.text) << "\" slices " << s.inSlices
      << " beep " << s.beep << " ring " << s.ringAgain << " waits " << s.waits << " ended " << s.waitEnded
      << " list " << s.refreshList << " tip " << s.refreshTip << " box \"" << toUtf8(s.box.value_or(L"-"))
      << "\"";
  // The end is printed for an OK too, where it is just the empty default. A real time of -1 means
  // that the end has none, as with a snooze till tomorrow.
  if (s.write)
    *os << " write " << static_cast<int>(s.write->kind) << " " << s.write->seenUpTo << ".." << s.write->upTo
        << " until " << s.write->until.minute.hour << ":" << s.write->until.minute.minute << " "
        << s.write->until.utcMs.value_or(-1);
  *os << "}";
}
}  // namespace nw::resident

namespace {

class Session : public ::testing::TestWithParam<SessionCase> {};

// One session lives through all events of a case, so what an earlier event left unwritten or
// waiting shapes the later steps. Each case starts with a new session.
TEST_P(Session, EachEventGivesItsStep) {
  AlertSession session(&longDate);
  int step = 0;
  for (const Event& e : GetParam().events) {
    int asked = 0;
    // Counts how often the session calls it and answers with the event's own setting. The counter
    // is made anew for each event, so questions do not add up over a case.
    const auto mustNotDisturb = [&] {
      ++asked;
      return e.quiet;
    };
    // KeepForStart leaves this untouched, and it then equals the nothing() expected for that
    // operation.
    AlertStep got;
    switch (e.op) {
      case Op::Found: got = session.found(e.entries, false, e.alertUp, mustNotDisturb); break;
      case Op::FoundLined: got = session.found(e.entries, true, e.alertUp, mustNotDisturb); break;
      case Op::KeepForStart: session.keepForStart(e.entries); break;
      case Op::FoundAtStart: got = session.foundAtStart(e.entries, false, mustNotDisturb); break;
      case Op::CheckWorked: got = session.checkWorked(); break;
      case Op::Ok: got = session.ok(); break;
      case Op::Snooze: got = session.snooze(e.minutes, e.at); break;
      case Op::Written: got = session.written(); break;
      case Op::NotWritten: got = session.notWritten(e.why); break;
      case Op::QuietCheck: got = session.quietCheck(e.alertUp, mustNotDisturb); break;
    }
    // A mismatch does not stop the case, so the events after it may fail merely as a result: read
    // the first failure first. Events are counted from 0.
    EXPECT_EQ(got, e.expect) << "event " << step;
    EXPECT_EQ(asked, e.asked) << "event " << step;
    EXPECT_EQ(session.waitingCount(), e.waiting) << "event " << step;
    ++step;
  }
}

// An event that expects a write is followed by written or failed, unless the case ends there; keep
// to this when adding cases, as the session takes that answer for the write it gave last. Ids
// follow the order of recording, not of showing: where entry 3 joins an alert that already shows
// entry 5, OK still names 5. Entries from the start are sorted by kind and due time together, so 8
// June 14:00 comes before 9 June 09:30 and the 08:50 of today before 09:00.
const SessionCase kSessionCases[] = {
    {"TheStartsFirstCheckComesUpWithTheStartsEntriesOldestFirst",
     {keptForStart({entry(1, Missed, L"1400", L"Rent", Date{2025, 6, 8}), entry(2, Due, L"0850", L"Tea")}),
      foundAtStart({entry(3, Missed, L"0930", L"Post", Date{2025, 6, 9}), entry(4, Due, L"0900", L"Milk")},
                   newAlert(L"Missed: June 8, 02:00 PM\r\nRent" + sep + L"Missed: June 9, 09:30 AM\r\nPost" + sep +
                                L"Due: June 10, 08:50 AM\r\nTea" + sep + L"Due: June 10, 09:00 AM\r\nMilk",
                            true)),
      // Taken along: the start's own announcement then has nothing left to show.
      foundAtStart({}, nothing(), 0),
      ok(acknowledge(4))}},
    {"TheStartsEntriesComeUpAloneWhenItsFirstCheckFindsNothing",
     {keptForStart({entry(7, Due, L"0900", L"Tea")}),
      foundAtStart({}, newAlert(L"Due: June 10, 09:00 AM\r\nTea", true)),
      ok(acknowledge(7))}},
    {"OneMinuteAloneIsPlainAndOkLetsItGo",
     {found({entry(1, Due, L"0900", L"Tea"), entry(2, Due, L"0900", L"Post")}, newAlert(L"Tea" + sep + L"Post", false)),
      ok(acknowledge(2)),
      written(refreshed(true, false)),
      check(nothing())}},
    {"WhatJoinsGoesAboveAndThePlainMinuteGetsItsLines",
     {found({entry(1, Due, L"0900", L"Tea")}, newAlert(L"Tea", false)),
      found({entry(2, Due, L"0901", L"Post")},
            joined(Show::ReplaceText, L"Due: June 10, 09:01 AM\r\nPost" + sep + L"Due: June 10, 09:00 AM\r\nTea"), true),
      found({entry(3, Missed, L"0800", L"Milk")}, joined(Show::PutAbove, L"Missed: June 10, 08:00 AM\r\nMilk" + sep), true),
      ok(acknowledge(3)),
      written(refreshed(true, false))}},
    {"OkLetsGoTheHighestShownWhateverJoinedLast",
     {found({entry(5, Due, L"0900", L"Tea")}, newAlert(L"Tea", false)),
      // Recorded before the one on view (the start's entries, read from the file).
      foundLined({entry(3, Missed, L"0800", L"Post")},
                 joined(Show::ReplaceText, L"Missed: June 10, 08:00 AM\r\nPost" + sep + L"Due: June 10, 09:00 AM\r\nTea"), true),
      ok(acknowledge(5))}},
    {"AnAlertWithLinesFromTheStartKeepsWhatIsUnderThem",
     {found({entry(1, Due, L"0900", L"Tea"), entry(2, Due, L"0901", L"Post")},
            newAlert(L"Due: June 10, 09:00 AM\r\nTea" + sep + L"Due: June 10, 09:01 AM\r\nPost", true)),
      found({entry(3, Due, L"0902", L"Milk")}, joined(Show::PutAbove, L"Due: June 10, 09:02 AM\r\nMilk" + sep), true),
      ok(acknowledge(3))}},
    {"MissedOrSnoozedOrTheStartsEntriesHaveLines",
     {found({entry(4, Missed, L"0900", L"Tea")}, newAlert(L"Missed: June 10, 09:00 AM\r\nTea", true)),
      ok(acknowledge(4)),
      written(refreshed(true, false)),
      found({entry(5, Snoozed, L"0700", L"Post", Date{2025, 6, 9})},
            newAlert(L"Snoozed, first due: June 9, 07:00 AM\r\nPost", true)),
      ok(acknowledge(5)),
      written(refreshed(true, false)),
      foundLined({entry(6, Due, L"0900", L"Milk")}, newAlert(L"Due: June 10, 09:00 AM\r\nMilk", true)),
      ok(acknowledge(6))}},
    {"AnOkNotWrittenIsKeptUntilACheckWritesIt",
     {found({entry(1, Due, L"0900", L"Tea")}, newAlert(L"Tea", false)),
      ok(acknowledge(1)),
      failed(L"database is locked", box(okBox(L"database is locked"))),
      check(acknowledge(1)),
      failed(L"database is locked", nothing()),
      check(acknowledge(1)),
      written(nothing()),
      check(nothing())}},
    {"TheNextOkLetsGoWhatTheOneNotWrittenShowedToo",
     {found({entry(1, Due, L"0900", L"Tea")}, newAlert(L"Tea", false)),
      ok(acknowledge(1)),
      failed(std::nullopt, box(okBox(L""))),
      found({entry(2, Due, L"0901", L"Post")}, newAlert(L"Post", false)),
      ok(acknowledge(2)),
      written(refreshed(true, false)),
      check(nothing())}},
    {"AnOkNotWrittenIsLetGoWithAnAlertOfEarlierEntries",
     {found({entry(5, Due, L"0900", L"Tea")}, newAlert(L"Tea", false)),
      ok(acknowledge(5)),
      failed(L"database is locked", box(okBox(L"database is locked"))),
      foundLined({entry(3, Missed, L"0800", L"Post")}, newAlert(L"Missed: June 10, 08:00 AM\r\nPost", true)),
      ok(acknowledge(5)),
      written(refreshed(true, false))}},
    {"ASnoozeTakesWhatTheAlertShowed",
     {found({entry(1, Due, L"0900", L"Tea"), entry(2, Due, L"0900", L"Post")}, newAlert(L"Tea" + sep + L"Post", false)),
      snooze(10, snoozeWrite(0, 2, kTenMinutes)),
      written(refreshed(true, true)),
      check(nothing()),
      ok(nothing())}},
    {"ASnoozeTillTomorrowIsTheSameMinuteOfTheClock",
     {found({entry(7, Due, L"0900", L"Tea")}, newAlert(L"Tea", false)),
      snooze(1440, snoozeWrite(0, 7, kTomorrow)),
      written(refreshed(true, true))}},
    {"ASnoozeNotWrittenWaitsAndGoesBeforeTheOkNotWritten",
     {found({entry(1, Due, L"0900", L"Tea")}, newAlert(L"Tea", false)),
      ok(acknowledge(1)),
      failed(L"database is locked", box(okBox(L"database is locked"))),
      found({entry(2, Due, L"0901", L"Post")}, newAlert(L"Post", false)),
      snooze(10, snoozeWrite(1, 2, kTenMinutes)),
      failed(L"disk I/O error", box(snoozeBox(L"disk I/O error"))),
      check(snoozeWrite(1, 2, kTenMinutes)),
      failed(std::nullopt, nothing()),
      check(snoozeWrite(1, 2, kTenMinutes)),
      written(refreshed(true, false)),
      check(nothing())}},
    {"ALaterSnoozeTakesTheOneNotWrittenAlong",
     {found({entry(1, Due, L"0900", L"Tea")}, newAlert(L"Tea", false)),
      snooze(10, snoozeWrite(0, 1, kTenMinutes)),
      failed(std::nullopt, box(snoozeBox(L"the file could not be written"))),
      found({entry(2, Due, L"0905", L"Post")}, newAlert(L"Post", false)),
      snooze(60, snoozeWrite(0, 2, kHourLater), kLater),
      written(refreshed(true, true)),
      check(nothing())}},
    {"ALaterSnoozeTakesAlongWhatAnEarlierOneLeftUnwritten",
     {found({entry(1, Due, L"0900", L"Tea")}, newAlert(L"Tea", false)),
      snooze(10, snoozeWrite(0, 1, kTenMinutes)),
      failed(std::nullopt, box(snoozeBox(L"the file could not be written"))),
      found({entry(2, Due, L"0901", L"Post")}, newAlert(L"Post", false)),
      // The OK cannot go before the snooze under it: both wait.
      ok(snoozeWrite(0, 1, kTenMinutes)),
      failed(std::nullopt, box(okBox(L"the file could not be written"))),
      found({entry(3, Due, L"0905", L"Milk")}, newAlert(L"Milk", false)),
      // From the first entry on, none let go by the OK that waits: all come back in an hour.
      snooze(60, snoozeWrite(0, 3, kHourLater), kLater),
      written(refreshed(true, true)),
      // The OK still waiting is written once more; what it named was snoozed, and stays so.
      check(acknowledge(2)),
      written(nothing())}},
    {"ASnoozeFailingAgainSaysTheLastReasonKnown",
     {found({entry(1, Due, L"0900", L"Tea")}, newAlert(L"Tea", false)),
      snooze(10, snoozeWrite(0, 1, kTenMinutes)),
      failed(L"database is locked", box(snoozeBox(L"database is locked"))),
      found({entry(2, Due, L"0905", L"Post")}, newAlert(L"Post", false)),
      snooze(60, snoozeWrite(0, 2, kHourLater), kLater),
      failed(std::nullopt, box(snoozeBox(L"database is locked")))}},
    {"OkWritesASnoozeNotWrittenFirst",
     {found({entry(1, Due, L"0900", L"Tea")}, newAlert(L"Tea", false)),
      snooze(10, snoozeWrite(0, 1, kTenMinutes)),
      failed(std::nullopt, box(snoozeBox(L"the file could not be written"))),
      found({entry(2, Due, L"0901", L"Post")}, newAlert(L"Post", false)),
      ok(snoozeWrite(0, 1, kTenMinutes)),
      written(acknowledge(2)),
      written(refreshed(true, false)),
      check(nothing())}},
    {"AnOkWhoseSnoozeCannotBeWrittenIsKeptBehindIt",
     {found({entry(1, Due, L"0900", L"Tea")}, newAlert(L"Tea", false)),
      snooze(10, snoozeWrite(0, 1, kTenMinutes)),
      failed(L"database is locked", box(snoozeBox(L"database is locked"))),
      found({entry(2, Due, L"0901", L"Post")}, newAlert(L"Post", false)),
      ok(snoozeWrite(0, 1, kTenMinutes)),
      failed(L"database is locked", box(okBox(L"the file could not be written"))),
      check(snoozeWrite(0, 1, kTenMinutes)),
      written(then(refreshed(true, false), acknowledge(2))),
      written(nothing()),
      check(nothing())}},
    {"EntriesWaitForTheUserAndComeUpLined",
     {foundQuiet({entry(1, Due, L"0900", L"Tea")}, 1, 1),
      // While some wait, more join them without asking again.
      foundQuiet({entry(2, Due, L"0900", L"Post")}, 0, 2),
      quietCheck(true, false, nothing(), 1, 2),
      // One minute's, but shown when the user was free: each says when it was due.
      quietCheck(false, false,
                 ended(newAlert(L"Due: June 10, 09:00 AM\r\nTea" + sep + L"Due: June 10, 09:00 AM\r\nPost", true)), 1, 0),
      ok(acknowledge(2)),
      written(refreshed(true, false)),
      quietCheck(false, false, nothing(), 0, 0)}},
    {"WaitingEntriesJoinAnAlertUpAbove",
     {foundQuiet({entry(3, Missed, L"0800", L"Post")}, 1, 1),
      quietCheck(false, true, ended(joined(Show::PutAbove, L"Missed: June 10, 08:00 AM\r\nPost" + sep)), 1, 0)}},
    {"NothingOnViewNothingToTell",
     {ok(nothing()), snooze(10, nothing()), written(nothing()), failed(L"x", nothing()), check(nothing())}},
};

// The generator puts the case's name in place of its index, so a failure reads
// AlertSession/Session.EachEventGivesItsStep/ followed by that name, and a single case can be
// picked with a test filter.
INSTANTIATE_TEST_SUITE_P(AlertSession, Session, ::testing::ValuesIn(kSessionCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
