#pragma once
// The rules of the add tab and the edit window, without any window: the input checks and their
// messages, the key rule of the message boxes, the edit window's two modes, and the statements
// that insert, load and update one reminder.
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Dates.h"
#include "base/Repeats.h"
#include "store/Connection.h"
#include "store/Value.h"
#include "windows/manager/SchedulerPause.h"

namespace nw::manager {

inline constexpr const wchar_t* kMsgPastDate =
    L"Please choose Reminder Date equals to or more than the Current Date ";
inline constexpr const wchar_t* kMsgPastTime = L"Please choose a Reminder Time later than the current time.";
inline constexpr const wchar_t* kMsgEmptyText = L"Please enter Reminder Text.";
inline constexpr const wchar_t* kMsgTooLong = L"Reminder can have maximum of 250 characters.";
inline constexpr const wchar_t* kMsgNotFound =
    L"The reminder could not be found; it may have been deleted.";
inline constexpr const wchar_t* kMsgFiredMeanwhile =
    L"This reminder has fired since this window was opened, so only its message was saved.";
inline constexpr const wchar_t* kMsgNoNextDay =
    L"This reminder would not come again before the end of the year 9999. Choose another date or how it repeats.";

inline constexpr std::size_t kMaxTextUnits = 250;

inline constexpr const wchar_t* kInsertSql =
    L"insert into reminder_master (rm_date, rm_time, rm_text, rm_daily, rm_status) "
    L"values (?, ?, ?, ?, ?)";
inline constexpr const wchar_t* kSelectOneSql = L"Select * from reminder_master where rm_pk=?";
inline constexpr const wchar_t* kUpdateTextSql = L"update reminder_master set rm_text=? where rm_pk=?";
inline constexpr const wchar_t* kUpdateSql =
    L"update reminder_master set rm_date=?, rm_time=?, rm_text=?, rm_daily=?, rm_status=? "
    L"where rm_pk=?";

// The first check that fails, in the order date, empty text, length; nullopt when all pass.
// Only spaces count as empty; the length is the untrimmed text's, in UTF-16 units.
std::optional<std::wstring> checkEntry(Date chosen, Date today, const std::wstring& text);

struct ReminderInput;
// The checks of a save, in the order date, time, empty text, length. The time check refuses a
// one-time reminder saved active for today at a minute that has gone by: it would never fire.
// The current minute passes (the reminder fires at once); a daily or repeating reminder passes
// (its next day is stored), and so does one saved disabled. With datedOnly, the date check too
// applies only to a one-time reminder saved active: the edit window's reminder keeps the date
// it was made with, which a daily one never comes on, and a daily or disabled reminder made on
// an earlier day must stay open to a change of its message or its status.
std::optional<std::wstring> checkEntry(const ReminderInput& input, const LocalDateTime& now, bool active,
                                       bool datedOnly = false);

// The message boxes' key rule: an apostrophe becomes a back-quote; everything else, Enter
// included, goes in as typed (Enter is a line break and the focus stays in the box; Tab moves on).
void applyMessageKey(wchar_t& ch) noexcept;

// One reminder as it is written.
struct ReminderValues {
  Date date;
  int hour = 0, minute = 0;
  std::wstring text;   // as it goes into rm_text (the add tab trims before, the edit window not)
  bool daily = false;
  std::wstring status; // "A" or "D"
};

// The stored four-digit time of an hour and a minute, as makeReminderTime makes it from their
// decimal texts.
std::wstring storedTime(int hour, int minute);

// Both run one statement with every value bound, on a connection the caller opened.
void insertReminder(store::Connection& cn, const ReminderValues& v);
void updateReminder(store::Connection& cn, long long pk, const ReminderValues& v);

// ---- saving ---------------------------------------------------------------------------------
// The add tab and the edit window save the same way: check what was typed, open the database,
// hold the scheduler still, write, let it go, close. The window gathers its fields, calls one
// of these with a pause of its own and shows the answer. A refusal of the input check comes
// back as its message, and nothing is written nor the scheduler touched (the edit window's
// save reads the row first, to see whether a check came to it meanwhile). A failing
// database raises RunError; when the write itself failed the pause is still held, so the
// window shows the error before it lets the scheduler run again.

// The fields of the add tab or the edit window as the user left them.
struct ReminderInput {
  Date date;
  int hour = 0, minute = 0;
  std::wstring text;
  Repeat repeat = Repeat::None;  // Daily is "Remind Me Daily" ticked
  bool daily() const { return repeat == Repeat::Daily; }
};

// What a minute check changes of a stored reminder: the row's date, time and status (a one-time
// reminder retired, a repeating one moved on) and its snoozes (made, come back, let go with OK).
struct ScheduleStamp {
  store::Value date, time, status;
  std::vector<std::pair<long long, bool>> snoozes;  // each snooze's key, and whether it came back
  friend bool operator==(const ScheduleStamp&, const ScheduleStamp&) = default;
};
// Raises RunError with kMsgNotFound when no row has the key.
ScheduleStamp readScheduleStamp(store::Connection& cn, long long pk);

// What the edit window shows of one stored row. A damaged row shows what it can: no readable
// date -> nullopt (the window keeps today's); unreadable time -> 00:00 (12:00 AM); NULL text ->
// empty; rm_daily as the list reads it; every status but "D" -> active mode. A daily row is
// Daily whatever is kept beside it; otherwise the rule kept for it, with the date it was set
// from (its anchor), or None. A one-time reminder snoozed on the alert shows as the list shows
// it: active, at the minute it comes back (the latest of its snoozes).
struct EditRecord {
  std::optional<Date> date;
  int hour = 0, minute = 0;
  std::wstring text;
  bool daily = false;
  bool disabledMode = false;
  Repeat repeat = Repeat::None;
  std::optional<Date> anchor;
  std::optional<LocalDateTime> snoozedUntil;  // set for a snoozed one-time reminder
  std::optional<ScheduleStamp> stamp;         // as loaded
  std::optional<LocalDateTime> shownAt;       // the clock when the window showed it (asShownAt)
};

// Whether a minute check has come to the reminder since the window showed `loaded`, now that
// its stamp is `current`: the stamp changed (it fired and was retired, moved on, snoozed, came
// back from a snooze, was acknowledged), a snooze of it has come back and waits for OK, or it is
// an active daily reminder (which a firing leaves as it was) whose minute came between the
// window's showing and now. False when `loaded` has no stamp.
bool firedSinceShown(const EditRecord& loaded, const ScheduleStamp& current, const LocalDateTime& now);

// What the edit window shows of a stored row at `now` (which it notes as shownAt): a repeating
// reminder whose stored day has gone by (it was disabled, so it was not moved on) shows its
// rule's next day from today, counted from the day the rule was set from, so that enabling it
// needs no new date and keeps the rule's day (a monthly reminder set on the 31st stays on the
// 31st). Anything else as read.
EditRecord asShownAt(EditRecord r, const LocalDateTime& now);

// Both saves write the row and its repeat rule in one transaction: a rule that moves the date
// (weekdays, weekly, monthly, yearly) stores rm_daily "0" and, as rm_date, the first day on or
// after the chosen date on which the rule falls and its time is still to come at `now` (so
// that a program that knows only rm_date sees it as a one-time reminder on its next day); the
// rule is kept beside the row with its anchor. Once and daily store the chosen date and keep no
// rule. `now` is the clock's minute; its date is the date check's today.

// The add tab: a new active reminder, its message without the spaces around it.
std::optional<std::wstring> addReminder(const std::wstring& connString, const LocalDateTime& now,
                                        const ReminderInput& input, SchedulerPause& pause);
// The edit window: the row pk gets the fields, the message exactly as it stands (spaces
// included), and the given status. `loaded` is what the window showed: when the rule and the
// date are still those, the rule keeps the anchor it was set from (a monthly reminder set on
// the 31st, shown on 28 February, still comes on the 31st after). RunError with kMsgNotFound
// when the row has gone meanwhile. When a check came to the reminder since the window showed
// it (firedSinceShown), the save writes the message alone (checked for emptiness and length
// only) and leaves its date, time, status, rule and snoozes as the check left them, so that the
// save cannot make it fire again; *onlyMessage (when given) then says so, and the window says
// kMsgFiredMeanwhile.
std::optional<std::wstring> changeReminder(const std::wstring& connString, const LocalDateTime& now, long long pk,
                                           const ReminderInput& input, const std::wstring& status,
                                           const EditRecord& loaded, SchedulerPause& pause,
                                           bool* onlyMessage = nullptr);

// The hour (0-23) and minute of a well-formed stored time ("1200" noon, "0000" midnight);
// nullopt for anything else.
std::optional<std::pair<int, int>> pickerTimeOf(const std::wstring& rmTime) noexcept;

// Reads the row with this key, its rule, its snoozes and its stamp. Raises RunError when the
// database fails, and RunError with kMsgNotFound when no row has the key.
EditRecord loadReminder(const std::wstring& connString, long long pk);

// The Repeat choice beside "Remind Me Daily", in the order of kAllRepeats.
inline constexpr const wchar_t* kRepeatChoices[] = {L"Does not repeat", L"Every day",   L"Every weekday",
                                                    L"Every week",      L"Every month", L"Every year"};
static_assert(std::size(kRepeatChoices) == std::size(kAllRepeats));
// The choice's place in the list (from 0).
int repeatChoiceIndex(Repeat r) noexcept;
// What a save takes from the two controls, which the windows keep in step: "Remind Me Daily"
// ticked is Daily; otherwise the choice at listIndex (-1: none), Daily among them only with the
// box ticked, so an untick always wins.
Repeat chosenRepeat(bool dailyTicked, int listIndex) noexcept;

// The edit window's mode table.
inline constexpr const wchar_t* kCaptionDisable = L"Disable this Reminder";
inline constexpr const wchar_t* kCaptionEnable = L"Enable this Reminder";

struct EditControlsState {
  bool fieldsEnabled = true;
  bool saveVisible = true;
  friend bool operator==(const EditControlsState&, const EditControlsState&) = default;
};
// The window's two modes, chosen once when it loads from the stored status.
enum class EditMode {
  Active,    // anything but "D": ticking chkDisable saves the reminder disabled
  Disabled,  // "D": ticking chkDisable saves it active again
};
inline EditMode editModeOf(const EditRecord& r) { return r.disabledMode ? EditMode::Disabled : EditMode::Active; }
// chkDisable's caption in each mode.
inline const wchar_t* modeCaption(EditMode mode) {
  return mode == EditMode::Disabled ? kCaptionEnable : kCaptionDisable;
}
EditControlsState editControlsState(EditMode mode, bool ticked);
// The status letter a save writes: the active mode gives "D" when ticked, else "A"; the
// disabled mode gives "A" when ticked, else "D".
std::wstring savedStatus(EditMode mode, bool ticked);

}  // namespace nw::manager
