// The "Add New" tab: the checks in their order, what a save stores, the key rule of the message
// box, and the minute timer around the insert.
#include <windows.h>

#include <sqlite3.h>

#include <string>
#include <vector>

#include "base/Text.h"
#include "resident/frmStartup.h"
#include "store/General.h"
#include "tests/win32/manager/ManagerTest.h"
#include "windows/manager/frmReminders.h"

using namespace nwtest;
using store::Value;

namespace {

// Works the manager window's own controls and then reads the outcome from the recorded boxes, the
// stored rows and the window's list. Each test starts on the Add New tab, fills the fields through
// enter() and clicks Save. Two tests put a trigger on the table first, one to look at the timer in
// the middle of the insert and one to make the insert fail.
auto& f = frmReminders;

class AddTab : public ManagerTest {
 protected:
  // The base SetUp comes first because the window needs the test database and the fixed clock when
  // it loads. Show(0) returns at once, so the test carries on with the window up.
  void SetUp() override {
    ManagerTest::SetUp();
    f.Show(0);
    f.tbReminder.setTab(1);
  }
  // The time picker gets the placeholder day 2000-01-01, so a save that took its day from the
  // wrong picker would show in the stored date. The text is set directly and so bypasses the key
  // rule for typed apostrophes.
  void enter(Date date, int hour, int minute, const std::wstring& text, bool daily) {
    f.dtpReminderDate.setValue(LocalDateTime{date, 0, 0, 0});
    f.dtpReminderTime.setValue(LocalDateTime{Date{2000, 1, 1}, hour, minute, 0});
    f.txtReminderText.setText(text);
    f.chkDaily.setValue(daily ? 1 : 0);
  }
};

// The first case breaks two rules at once, a past date and an empty text; the single date message
// proves that the date is checked first and that a refusal ends the checks. Four spaces count as
// no text, and 251 is the first length refused.
TEST_F(AddTab, ChecksRefuseInTheirOrderAndNothingIsStored) {
  struct Case {
    const char* what;
    Date date;
    std::wstring text;
    bool daily;
    const wchar_t* message;
  } cases[] = {
      {"past date with an empty text: only the date message", addDays(kToday, -1), L"", false,
       L"Please choose Reminder Date equals to or more than the Current Date "},
      {"past date, daily too", addDays(kToday, -1), L"Tea", true,
       L"Please choose Reminder Date equals to or more than the Current Date "},
      {"spaces only", kToday, L"    ", false, L"Please enter Reminder Text."},
      {"251 characters", kToday, std::wstring(251, L'x'), false,
       L"Reminder can have maximum of 250 characters."},
  };
  for (const Case& c : cases) {
    boxes_.clear();
    enter(c.date, 10, 0, c.text, c.daily);
    f.cmdSave.click();
    // This has to be an ASSERT, since the next lines read boxes_[0].
    ASSERT_EQ(boxes_.size(), 1u) << c.what;
    EXPECT_EQ(boxes_[0].text, c.message) << c.what;
    EXPECT_EQ(boxes_[0].flags, 0u) << c.what;
    EXPECT_EQ(boxes_[0].title, L"Nudgewell") << c.what;
    EXPECT_EQ(count(), 0) << c.what;
    EXPECT_EQ(f.tbReminder.tab(), 1) << c.what;
    EXPECT_EQ(f.txtReminderText.text(), c.text) << c.what;
    // A refused entry never touches the scheduler.
    EXPECT_FALSE(frmStartup.tmrMain.enabled()) << c.what;
  }
}

TEST_F(AddTab, SaveStoresTheColumnsAndShowsTheNewRow) {
  // The stored time is four digits with leading zeros, so 9:45 becomes 0945 and midnight 0000.
  // Trimming takes spaces only: the line break in front of x survives while the space after it
  // goes. 250 characters is the longest text accepted.
  struct Case {
    const char* what;
    Date date;
    int hour, minute;
    std::wstring typed, storedText;
    bool daily;
    const wchar_t* time;
  } cases[] = {
      {"afternoon, daily, trimmed", addDays(kToday, 3), 17, 30, L"  Water the plants  ",
       L"Water the plants", true, L"1730"},
      {"morning, today, one-time", kToday, 9, 45, L"Standup", L"Standup", false, L"0945"},
      {"midnight tomorrow, a line break stays", addDays(kToday, 1), 0, 0, L"\r\nx ", L"\r\nx", false, L"0000"},
      {"250 characters", kToday, 12, 0, std::wstring(250, L'y'), std::wstring(250, L'y'), false, L"1200"},
  };
  int saved = 0;
  for (const Case& c : cases) {
    boxes_.clear();
    // A successful save switches to the list's tab, so each case has to come back here.
    f.tbReminder.setTab(1);
    enter(c.date, c.hour, c.minute, c.typed, c.daily);
    f.cmdSave.click();
    EXPECT_TRUE(boxes_.empty()) << c.what << (boxes_.empty() ? "" : ": " + toUtf8(boxes_[0].text));
    ASSERT_EQ(count(), ++saved) << c.what;
    // The keys come in ascending order and nothing is deleted in this test, so the last one
    // belongs to the row just saved.
    const long long pk = keys().back();
    const StoredRow r = row(pk);
    EXPECT_EQ(r.date.asText(), formatIsoDate(c.date)) << c.what;
    EXPECT_EQ(r.time.asText(), c.time) << c.what;
    EXPECT_EQ(r.text.asText(), c.storedText) << c.what;
    EXPECT_EQ(r.daily.asText(), c.daily ? L"1" : L"0") << c.what;
    EXPECT_EQ(r.status.asText(), L"A") << c.what;
    // The list is refilled: the new row is there, bold, and counted.
    EXPECT_EQ(f.tbReminder.tab(), 0) << c.what;
    const int listed = listRowOf(pk);
    ASSERT_NE(listed, 0) << c.what;
    EXPECT_TRUE(f.lstReminders.itemBold(listed)) << c.what;
    // All the saved rows are active and stay in the table, so the label counts from 1 to 4, with
    // the same plural wording even for one.
    EXPECT_EQ(f.lblStatus.caption(), L"You have " + std::to_wstring(saved) + L" Active Reminders ")
        << c.what;
    // The fields keep what was saved.
    EXPECT_EQ(f.txtReminderText.text(), c.typed) << c.what;
    EXPECT_EQ(f.chkDaily.value(), c.daily ? 1 : 0) << c.what;
    EXPECT_EQ(f.dtpReminderDate.value().date, c.date) << c.what;
  }
}

TEST_F(AddTab, PastedTextIsStoredExactly) {
  // The second text would end a quoted literal and empty the table if it were pasted into the SQL,
  // and the last one holds a character that takes two UTF-16 units. None has spaces at its ends,
  // so trimming cannot alter them.
  const std::wstring texts[] = {
      L"Don't forget O'Brien's \"party\"",
      L"x'); delete from reminder_master; --",
      L"Zahnarzt \u00FCbermorgen \u2014 \u0417\u0432\u043E\u043D\u043E\u043A \u4E2D\u6587 \u05E9\u05DC\u05D5\u05DD \U0001F600",
  };
  for (const std::wstring& text : texts) {
    f.tbReminder.setTab(1);
    enter(kToday, 10, 0, text, false);
    f.cmdSave.click();
    EXPECT_TRUE(boxes_.empty()) << toUtf8(text);
    EXPECT_EQ(row(keys().back()).text.asText(), text);
  }
  // Three rows left means that the delete inside the second text was stored and not run.
  EXPECT_EQ(count(), 3);
}

TEST_F(AddTab, TypedApostropheBecomesBackquoteAndEnterStaysInTheBox) {
  // Keyboard input goes to the window in front, so the manager window must be there before
  // anything is typed.
  SetForegroundWindow(f.hwnd());
  f.txtReminderText.setText(L"");
  typeInto(f.txtReminderText.hwnd(), L"it's");
  EXPECT_EQ(f.txtReminderText.text(), L"it`s");
  typeInto(f.txtReminderText.hwnd(), L"{ENTER}");
  // Gives a focus change set off by Enter the time to happen before the focus is checked.
  nw::test::pumpFor(100);
  EXPECT_EQ(GetFocus(), f.txtReminderText.hwnd()) << "focus is on " << GetFocus();
  EXPECT_EQ(f.txtReminderText.text(), L"it`s\r\n");

  enter(kToday, 10, 15, f.txtReminderText.text() + L"done", false);
  f.cmdSave.click();
  EXPECT_EQ(row(keys().back()).text.asText(), L"it`s\r\ndone");
}

// What the minute timer was doing each time a row went into reminder_master: a trigger on the
// insert calls timer_state(), a function every connection of this process gets as it opens, so
// the program's own connection calls back into the test in the middle of its insert.
std::vector<bool> timerDuringInserts;

// SQLite calls this while the insert is being carried out, so it records the timer's state at that
// very moment. The null result only gives the trigger's select a value.
void timerState(sqlite3_context* context, int, sqlite3_value**) {
  timerDuringInserts.push_back(frmStartup.tmrMain.enabled());
  sqlite3_result_null(context);
}

// Has the signature of an extension's entry point. The result code is passed on, so a failed
// registration makes the opening of the connection fail too.
int addTimerState(sqlite3* db, const char**, const sqlite3_api_routines*) {
  return sqlite3_create_function(db, "timer_state", 0, SQLITE_UTF8, nullptr, &timerState, nullptr, nullptr);
}

// The registration holds for the whole process, so it is tied to a scope: the destructor withdraws
// it even when an ASSERT leaves the test early. A copy would withdraw it too soon, hence no
// copying.
class TimerWatch {
 public:
  TimerWatch() {
    timerDuringInserts.clear();
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&addTimerState));
  }
  ~TimerWatch() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&addTimerState)); }
  TimerWatch(const TimerWatch&) = delete;
  TimerWatch& operator=(const TimerWatch&) = delete;
};

TEST_F(AddTab, TimerIsOffDuringTheInsertAndOnAfterIt) {
  // Must come before the save: only connections opened from here on know timer_state(), and on an
  // older one the trigger would make the insert fail.
  TimerWatch watch;
  execute(L"create trigger watch after insert on reminder_master begin select timer_state(); end");
  frmStartup.tmrMain.setEnabled(true);  // running, as it is when the user saves
  enter(kToday, 10, 0, L"works", false);
  f.cmdSave.click();
  EXPECT_TRUE(boxes_.empty()) << (boxes_.empty() ? "" : toUtf8(boxes_[0].text));
  EXPECT_EQ(count(), 1);
  ASSERT_EQ(timerDuringInserts.size(), 1u) << "the trigger did not see the insert";
  EXPECT_FALSE(timerDuringInserts[0]) << "the timer ran during the insert";
  EXPECT_TRUE(frmStartup.tmrMain.enabled());
}

TEST_F(AddTab, FailedInsertShowsItsErrorWithTheTimerOffThenSwitchesItOn) {
  // raise(abort) undoes the insert and hands its text back as the error. The test looks for a part
  // of that text, so words around it do no harm.
  execute(L"create trigger refuse before insert on reminder_master "
          L"begin select raise(abort, 'the disk said no'); end");
  enter(kToday, 10, 0, L"refused", false);
  f.cmdSave.click();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].text.find(L"disk said no"), std::wstring::npos) << toUtf8(boxes_[0].text);
  EXPECT_EQ(boxes_[0].flags, 0u);
  EXPECT_EQ(boxes_[0].title, L"Nudgewell");
  EXPECT_FALSE(boxes_[0].timerOn);
  // Nothing in this test starts the timer, so it is the save that switches it on after the
  // failure.
  EXPECT_TRUE(frmStartup.tmrMain.enabled());
  EXPECT_EQ(count(), 0);
  EXPECT_EQ(f.tbReminder.tab(), 1);
}

// Here the failure comes at opening, before the timer is touched, so it stays off; after a failed
// insert it ends up on.
TEST_F(AddTab, UnopenableDatabaseLeavesTheTimerAlone) {
  sConnString = makeConnString(folder_ + L"\\missing");
  enter(kToday, 10, 0, L"nowhere", false);
  f.cmdSave.click();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_FALSE(frmStartup.tmrMain.enabled());
  EXPECT_EQ(f.tbReminder.tab(), 1);
}

}  // namespace
