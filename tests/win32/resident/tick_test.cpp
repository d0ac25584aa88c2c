// The minute tick as the program runs it: every minute looked at once, the alert shown modally
// with later ticks running inside it, and a database failure reported once without ending the
// program. The tick is called directly with the test clock; the alert is the real window.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "MinuteFixture.h"
#include "ResidentTestKit.h"
#include "base/Clock.h"
#include "base/Text.h"
#include "resident/core/AlertBacklog.h"
#include "resident/core/ExpirySweep.h"
#include "resident/core/MinuteCheck.h"
#include "resident/frmStartup.h"
#include "store/Connection.h"
#include "store/General.h"
#include "store/Recordset.h"
#include "store/Schema.h"
#include "toolkit/App.h"
#include "windows/manager/SchedulerPause.h"
#include "windows/manager/frmReminders.h"
#include "windows/notify/frmShowAlert.h"

namespace {

using restest::later;

// A click on the alert's OK label as the mouse makes it, through the message loop.
void clickOk() { nw::test::clickCentre(frmShowAlert.lblOK.hwnd()); }

class Tick : public restest::MinuteFixture {
 protected:
  std::function<void()> onBox;  // runs once while the next (recorded) box is "open"

  void SetUp() override {
    restest::MinuteFixture::SetUp();
    recorder.onShow = [this](const nw::test::MsgBoxRecorder::Call&) {
      if (onBox) {
        auto f = std::move(onBox);
        onBox = nullptr;
        f();
      }
    };
  }

  std::wstring status(long long pk) {
    store::Connection cn;
    cn.Open(makeConnString(folder.path()));
    store::Recordset rs;
    rs.Open(L"select rm_status from reminder_master where rm_pk = ?", cn, store::adOpenStatic, store::adLockReadOnly,
            store::adCmdUnspecified, {store::Value(pk)});
    std::wstring s = rs.eof() ? L"<gone>" : rs.Fields(L"rm_status").asText();
    rs.Close();
    cn.Close();
    return s;
  }
};

// ---- one tick, nothing open -------------------------------------------------------------

struct Row {
  const wchar_t* date;
  const wchar_t* time;
  const wchar_t* text;
  const wchar_t* daily;
  const wchar_t* statusAfter;
};
struct DueCase {
  const char* name;
  std::vector<Row> rows;
  int hour, minute;
  const wchar_t* alertText;  // nullptr: nothing due, no alert, no beep
};

class TickCases : public Tick, public ::testing::WithParamInterface<DueCase> {};

TEST_P(TickCases, AlertTextBeepAndRetiredRows) {
  const DueCase& c = GetParam();
  std::vector<long long> pks;
  for (const Row& r : c.rows) pks.push_back(add(r.date, r.time, r.text, r.daily));
  std::wstring shownText;
  bool shownModal = false;
  int beepsWhenShown = -1;
  if (c.alertText) {
    later([&] {
      shownText = frmShowAlert.txtReminder.text();
      shownModal = frmShowAlert.isShownModal();
      beepsWhenShown = beeps;
      frmShowAlert.lblOK_Click();
    });
  }
  tickAt(c.hour, c.minute);
  if (c.alertText) {
    EXPECT_TRUE(shownModal);
    EXPECT_EQ(shownText, c.alertText);
    EXPECT_EQ(beepsWhenShown, 1) << "one beep, before the alert";
  } else {
    restest::cancelLater();
    EXPECT_EQ(beeps, 0);
  }
  EXPECT_FALSE(frmShowAlert.isLoaded());
  EXPECT_TRUE(boxes.empty());
  for (std::size_t i = 0; i < pks.size(); ++i) EXPECT_EQ(status(pks[i]), c.rows[i].statusAfter) << "row " << i;
}

const std::wstring kTwo = std::wstring(L"first") + nw::resident::kMessageSeparator + L"second";

const DueCase kDueCases[] = {
    {"NothingDue", {{L"2024-05-10", L"1100", L"later", L"0", L"A"}}, 10, 1, nullptr},
    {"EmptyTable", {}, 10, 1, nullptr},
    {"TwoInOneAlert",
     {{L"2024-05-10", L"1001", L"first", L"0", L"D"}, {L"2024-05-01", L"1001", L"second", L"1", L"A"}},
     10, 1, kTwo.c_str()},
    {"DailyDatedNextWeek", {{L"2024-05-17", L"1001", L"daily", L"1", L"A"}}, 10, 1, L"daily"},
    {"OneTimeTomorrow", {{L"2024-05-11", L"1001", L"tomorrow", L"0", L"A"}}, 10, 1, nullptr},
    {"EveningIsNotMorning", {{L"2024-05-10", L"2201", L"evening", L"0", L"A"}}, 10, 1, nullptr},
    {"DamagedTimeIsSkipped",
     {{L"2024-05-10", L"ab01", L"damaged", L"0", L"A"}, {L"2024-05-10", L"1001", L"good", L"0", L"D"}},
     10, 1, L"good"},
    // The tick comes late (10:03): the minutes it missed are looked at too.
    {"LateTickCatchesMissedMinute", {{L"2024-05-10", L"1002", L"missed", L"0", L"D"}}, 10, 3, L"missed"},
};

INSTANTIATE_TEST_SUITE_P(Tick, TickCases, ::testing::ValuesIn(kDueCases),
                         [](const ::testing::TestParamInfo<DueCase>& info) { return std::string(info.param.name); });

// The timer is aimed at 20 ms after the start of the next minute of the clock, afresh at every
// tick and whenever a write switches it on again, so that it neither drifts nor adds up a
// long tick.
TEST_F(Tick, TheMinuteTimerIsAimedAtTheStartOfEveryMinute) {
  EXPECT_TRUE(frmStartup.tmrMain.enabled());
  EXPECT_EQ(frmStartup.tmrMain.interval(), 30020u) << "started at 10:00:30";
  tickAt(10, 1, 5);
  EXPECT_EQ(frmStartup.tmrMain.interval(), 55020u) << "a tick at 10:01:05";
  ClockReading reading{{{2024, 5, 10}, 10, 1, 59}, utcMsOf({{2024, 5, 10}, 10, 1, 59}) + 990};
  setTestClockReading([&] { return reading; });
  frmStartup.tmrMain_Timer();  // a tick that came 30 ms early
  EXPECT_EQ(frmStartup.tmrMain.interval(), 30u);
  reading = {{{2024, 5, 10}, 10, 2, 45}, utcMsOf({{2024, 5, 10}, 10, 2, 45}) + 500};
  {
    nw::manager::SchedulerPause pause;  // a window's write switches the timer off and on
    pause.hold();
    EXPECT_FALSE(frmStartup.tmrMain.enabled());
    pause.release();
  }
  EXPECT_TRUE(frmStartup.tmrMain.enabled());
  EXPECT_EQ(frmStartup.tmrMain.interval(), 14520u) << "switched on at 10:02:45.5";
}

TEST_F(Tick, SecondTickInTheSameMinuteLooksAtNothing) {
  long long daily = add(L"2024-05-10", L"1001", L"daily", L"1");
  later([] { frmShowAlert.lblOK_Click(); });
  tickAt(10, 1, 5);
  ASSERT_EQ(beeps, 1);
  tickAt(10, 1, 50);  // the timer was switched off and on again within the minute
  EXPECT_EQ(beeps, 1);
  EXPECT_FALSE(frmShowAlert.isLoaded());
  EXPECT_EQ(status(daily), L"A");
}

// A one-time reminder saved for the minute the program has looked at already: the window's
// write switches the timer off and on, which asks for that minute once more, so the next check
// fires it and retires it; the daily one of that minute, shown already, does not come twice.
TEST_F(Tick, AOneTimeReminderSavedInTheMinuteCheckedAlreadyFiresAtTheNextCheck) {
  const long long daily = add(L"2024-05-10", L"1001", L"daily", L"1");
  later([] { frmShowAlert.lblOK_Click(); });
  tickAt(10, 1, 0);
  ASSERT_EQ(beeps, 1);
  now.second = 40;
  long long saved = 0;
  {
    nw::manager::SchedulerPause pause;  // as the Add New tab's save holds it around its write
    pause.hold();
    saved = add(L"2024-05-10", L"1001", L"saved at 10:01:40");
    pause.release();
  }
  std::wstring shownText;
  later([&] {
    shownText = frmShowAlert.txtReminder.text();
    frmShowAlert.lblOK_Click();
  });
  now.second = 41;
  frmStartup.tmrMain_Timer();  // the check the switch-on asks for
  restest::cancelLater();
  EXPECT_EQ(shownText, L"saved at 10:01:40");
  EXPECT_EQ(beeps, 2);
  EXPECT_EQ(status(saved), L"D");
  EXPECT_EQ(status(daily), L"A");
  EXPECT_TRUE(boxes.empty());
}

// ---- ticks inside an open alert ---------------------------------------------------------

// Nobody at the desk: minutes with nothing due come and go, and the alert stays with its text
// until OK.
TEST_F(Tick, AnOpenAlertStaysWithItsTextThroughQuietMinutesUntilOk) {
  long long pk = add(L"2024-05-10", L"1001", L"stretch");
  std::vector<std::wstring> texts;
  bool upAfterQuietMinutes = false;
  later([&] {
    ASSERT_TRUE(frmShowAlert.isShownModal());
    for (int minute = 2; minute <= 4; ++minute) {
      tickAt(10, minute);  // nothing due
      texts.push_back(frmShowAlert.txtReminder.text());
    }
    upAfterQuietMinutes = frmShowAlert.isShownModal();
    clickOk();
  });
  tickAt(10, 1);  // returns once OK has closed the alert
  EXPECT_TRUE(upAfterQuietMinutes) << "a quiet minute closed the alert";
  EXPECT_EQ(texts, (std::vector<std::wstring>(3, L"stretch")));
  EXPECT_FALSE(frmShowAlert.isLoaded());
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(status(pk), L"D");
  EXPECT_TRUE(nw::resident::readBacklog(sConnString).empty()) << "OK did not let it go";
}

TEST_F(Tick, ANewMinuteGoesAboveWhatTheAlertShowsEachUnderItsLine) {
  long long a = add(L"2024-05-10", L"1001", L"first one");
  long long b = add(L"2024-05-10", L"1002", L"second one");
  std::wstring before, after;
  bool stillModal = false;
  HWND windowBefore = nullptr, windowAfter = nullptr;
  int beepsAfter = 0;
  std::wstring third;
  later([&] {
    before = frmShowAlert.txtReminder.text();
    windowBefore = frmShowAlert.hwnd();
    tickAt(10, 2);  // returns at once: the alert is up already
    after = frmShowAlert.txtReminder.text();
    windowAfter = frmShowAlert.hwnd();
    stillModal = frmShowAlert.isShownModal();
    beepsAfter = beeps;
    add(L"2024-05-10", L"1003", L"third one");
    tickAt(10, 3);
    third = frmShowAlert.txtReminder.text();
    clickOk();
  });
  tickAt(10, 1);
  const std::wstring day = tk::formatLongDate({2024, 5, 10});
  const std::wstring sep = nw::resident::kMessageSeparator;
  EXPECT_EQ(before, L"first one") << "alone on the alert, a minute's messages have no line";
  EXPECT_EQ(after, L"Due: " + day + L", 10:02 AM\r\nsecond one" + sep + L"Due: " + day + L", 10:01 AM\r\nfirst one");
  EXPECT_EQ(third, L"Due: " + day + L", 10:03 AM\r\nthird one" + sep + after);
  EXPECT_TRUE(stillModal);
  EXPECT_EQ(windowAfter, windowBefore) << "the alert was opened a second time";
  EXPECT_EQ(beepsAfter, 2);
  EXPECT_FALSE(frmShowAlert.isLoaded());
  EXPECT_EQ(status(a), L"D");
  EXPECT_EQ(status(b), L"D");
}

// OK while another program holds the file: the alert closes, the user is told, and the next
// check that works lets the entries go, so they are not shown again at the next start.
TEST_F(Tick, AnOkThatCannotBeWrittenIsToldAndWrittenAtTheNextCheck) {
  add(L"2024-05-10", L"1001", L"stretch");
  store::Connection other;
  later([&] {
    other.Open(makeConnString(folder.path()));
    other.BeginTrans();
    other.Execute(L"update reminder_master set rm_text = rm_text");
    clickOk();
  });
  tickAt(10, 1);
  EXPECT_FALSE(frmShowAlert.isLoaded());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text.rfind(L"Nudgewell could not note that you have seen these reminders: ", 0), 0u) << toUtf8(boxes[0].text);
  other.RollbackTrans();
  other.Close();
  EXPECT_EQ(nw::resident::readBacklog(sConnString).size(), 1u);
  tickAt(10, 2);
  EXPECT_TRUE(nw::resident::readBacklog(sConnString).empty()) << "the OK was never written";
}

// ---- a database that fails ---------------------------------------------------------------

TEST_F(Tick, FailureIsReportedOnceAndTheMinutesAreTriedAgain) {
  long long pk = add(L"2024-05-10", L"1001", L"call the bank");
  sConnString = makeConnString(folder / L"gone");  // no database there
  tickAt(10, 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find(L"Nudgewell.mdb"), std::wstring::npos) << "the description names the file";
  EXPECT_EQ(boxes[0].title, L"Nudgewell");
  EXPECT_EQ(boxes[0].flags, 0u);
  EXPECT_FALSE(frmShowAlert.isLoaded());
  EXPECT_TRUE(frmStartup.tmrMain.enabled()) << "the scheduler stays on";

  tickAt(10, 2);  // still failing: no second box
  EXPECT_EQ(boxes.size(), 1u);

  // The database is back: the minute the failures could not look at still fires.
  sConnString = makeConnString(folder.path());
  std::wstring shown;
  later([&] {
    shown = frmShowAlert.txtReminder.text();
    frmShowAlert.lblOK_Click();
  });
  tickAt(10, 3);
  EXPECT_EQ(shown, L"call the bank");
  EXPECT_EQ(status(pk), L"D");
  EXPECT_EQ(boxes.size(), 1u);

  // A new failure after a tick that worked is reported again.
  sConnString = makeConnString(folder / L"gone");
  tickAt(10, 4);
  EXPECT_EQ(boxes.size(), 2u);
}

TEST_F(Tick, AFailedTickIsCaughtUpAsMissedAfterANight) {
  now = {{2024, 5, 10}, 21, 51, 30};
  frmStartup.startMinuteTimer();
  long long daily = add(L"2024-05-10", L"2152", L"evening pills", L"1");
  long long once = add(L"2024-05-10", L"2152", L"call mum");
  long long morning = add(L"2024-05-11", L"0800", L"morning walk");
  sConnString = makeConnString(folder / L"gone");
  tickAt(21, 52);  // the database could not be opened
  ASSERT_EQ(boxes.size(), 1u);

  // The machine slept through the night; the first tick of the morning works.
  sConnString = makeConnString(folder.path());
  now.date = {2024, 5, 11};
  std::wstring shown;
  later([&] {
    shown = frmShowAlert.txtReminder.text();
    frmShowAlert.lblOK_Click();
  });
  tickAt(8, 0, 10);
  const std::wstring sep = nw::resident::kMessageSeparator;
  const std::wstring yesterday = tk::formatLongDate({2024, 5, 10}), today = tk::formatLongDate({2024, 5, 11});
  EXPECT_EQ(shown, L"Missed: " + yesterday + L", 09:52 PM\r\nevening pills" + sep + L"Missed: " + yesterday +
                       L", 09:52 PM\r\ncall mum" + sep + L"Due: " + today + L", 08:00 AM\r\nmorning walk");
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(status(morning), L"D");
  EXPECT_EQ(status(once), L"D");
  EXPECT_EQ(status(daily), L"A");
}

TEST_F(Tick, AFailedMinuteFiresOnceAtItsOwnTimeAfterTheClockWentBack) {
  now = {{2024, 5, 10}, 10, 1, 30};
  frmStartup.startMinuteTimer();
  long long pk = add(L"2024-05-10", L"1002", L"stand-up");
  sConnString = makeConnString(folder / L"gone");
  tickAt(10, 2);
  ASSERT_EQ(boxes.size(), 1u);
  sConnString = makeConnString(folder.path());

  // The clock is set back half an hour: the minutes up to 10:01 were looked at already.
  tickAt(9, 30);
  EXPECT_EQ(beeps, 0) << "10:02 fired at 09:30";
  EXPECT_FALSE(frmShowAlert.isLoaded());
  EXPECT_EQ(status(pk), L"A");

  int shownAt = -1;
  for (int of = 9 * 60 + 31; of <= 10 * 60 + 5; ++of) {
    later([&, of] {
      if (shownAt < 0) shownAt = of;
      frmShowAlert.lblOK_Click();
    });
    tickAt(of / 60, of % 60);
    restest::cancelLater();
  }
  EXPECT_EQ(shownAt, 10 * 60 + 2) << "the alert came at the wrong minute";
  EXPECT_EQ(beeps, 1) << "10:02 fired more than once";
  EXPECT_EQ(status(pk), L"D");
}

TEST_F(Tick, NoSecondBoxWhileTheFirstIsOpen) {
  sConnString = makeConnString(folder / L"gone");
  // Ticks keep coming while the box waits for the user: one works, the next fails again.
  onBox = [&] {
    sConnString = makeConnString(folder.path());
    tickAt(10, 2);
    sConnString = makeConnString(folder / L"gone");
    tickAt(10, 3);
  };
  tickAt(10, 1);
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(Tick, LockedTableLeavesRowsAsTheyWere) {
  long long pk = add(L"2024-05-10", L"1001", L"locked out");
  // Another program holds the write lock: the tick can read but not retire.
  store::Connection other;
  other.Open(makeConnString(folder.path()));
  other.BeginTrans();
  other.Execute(L"update reminder_master set rm_text = rm_text where rm_pk = ?", {store::Value(pk)});
  tickAt(10, 1);
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_FALSE(frmShowAlert.isLoaded()) << "no alert for a tick that failed";
  EXPECT_EQ(beeps, 0);
  other.RollbackTrans();
  other.Close();
  EXPECT_EQ(status(pk), L"A");
}

// ---- what the start-up sweep retired ----------------------------------------------------

class Missed : public Tick {
 protected:
  // What the start does at its step 7, and the alert it announces afterwards.
  void announceWhatTheSweepRetired() {
    nw::resident::sweepExpiredOneTime(sConnString);
    frmStartup.announceBacklog(nw::resident::readBacklog(sConnString));
  }
  const std::wstring sep = nw::resident::kMessageSeparator;
};

TEST_F(Missed, TheAlertListsThemWithWhenTheyWereDueAndTicksKeepThemUpUntilOk) {
  // Stored newest first: the alert lists them oldest first.
  const long long rent = add(L"2024-05-09", L"0930", L"Pay the rent");
  const long long call = add(L"2024-05-09", L"ab", L"Call the garage");
  const long long dentist = add(L"2024-04-30", L"1405", L"Dentist");
  add(L"2024-05-10", L"0800", L"earlier today");  // today: not missed, stays for the day
  add(L"2024-05-10", L"1002", L"stretch");
  const std::wstring missed = L"Missed: " + tk::formatLongDate({2024, 4, 30}) + L", 02:05 PM\r\nDentist" + sep +
                              L"Missed: " + tk::formatLongDate({2024, 5, 9}) + L", 09:30 AM\r\nPay the rent" + sep +
                              L"Missed: " + tk::formatLongDate({2024, 5, 9}) + L"\r\nCall the garage";
  ASSERT_NE(tk::formatLongDate({2024, 4, 30}).find(L"2024"), std::wstring::npos);

  struct Seen {
    std::wstring text;
    bool up = false;
    int beeps = 0;
  };
  std::vector<Seen> seen;
  auto look = [&] { seen.push_back({frmShowAlert.txtReminder.text(), frmShowAlert.isShownModal(), beeps}); };
  bool managerOpened = true;
  later([&] {
    look();                   // 0: as it comes up
    tickAt(10, 1);            // 1: nothing due: the alert stays
    look();
    tickAt(10, 2);            // 2: "stretch" falls due: on top of the missed ones
    look();
    tickAt(10, 3);            // 3: nothing due: all of it stays
    look();
    frmStartup.trayIcon_leftBtnDblClick();  // the alert keeps the input
    managerOpened = frmReminders.isLoaded();
    clickOk();
  });
  announceWhatTheSweepRetired();

  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].text, missed);
  EXPECT_TRUE(seen[0].up);
  EXPECT_EQ(seen[0].beeps, 1);
  EXPECT_EQ(seen[1].text, missed);
  EXPECT_TRUE(seen[1].up) << "a tick with nothing due closed the missed reminders";
  EXPECT_EQ(seen[1].beeps, 1);
  const std::wstring stretch = L"Due: " + tk::formatLongDate({2024, 5, 10}) + L", 10:02 AM\r\nstretch";
  EXPECT_EQ(seen[2].text, stretch + sep + missed);
  EXPECT_TRUE(seen[2].up);
  EXPECT_EQ(seen[2].beeps, 2);
  EXPECT_EQ(seen[3].text, stretch + sep + missed) << "a quiet minute took something off the alert";
  EXPECT_TRUE(seen[3].up);
  EXPECT_FALSE(managerOpened);
  EXPECT_FALSE(frmShowAlert.isLoaded()) << "OK closes it";
  EXPECT_EQ(status(rent), L"D");
  EXPECT_EQ(status(call), L"D");
  EXPECT_EQ(status(dentist), L"D");

  EXPECT_TRUE(nw::resident::readBacklog(sConnString).empty()) << "OK did not let them go";

  // Told once: the next alert is a tick's own.
  add(L"2024-05-10", L"1005", L"tea");
  std::wstring next;
  later([&] {
    next = frmShowAlert.txtReminder.text();
    clickOk();
  });
  tickAt(10, 5);
  EXPECT_EQ(next, L"tea");
  frmReminders.Unload();
}

// A row from an old or imported file dated before 1601, which the system cannot spell as a long
// date: the start still announces it, with its date as stored, and the others with it.
TEST_F(Missed, ADateTheSystemCannotSpellIsAnnouncedAsStored) {
  ASSERT_THROW(tk::formatLongDate({1, 1, 1}), RunError) << "the system spells this date after all";
  const long long ancient = add(L"0001-01-01", L"0930", L"ancient");
  add(L"2024-05-09", L"0930", L"Pay the rent");
  std::wstring shown;
  later([&] {
    shown = frmShowAlert.txtReminder.text();
    clickOk();
  });
  EXPECT_NO_THROW(announceWhatTheSweepRetired());
  EXPECT_EQ(shown, L"Missed: 0001-01-01, 09:30 AM\r\nancient" + sep + L"Missed: " +
                       tk::formatLongDate({2024, 5, 9}) + L", 09:30 AM\r\nPay the rent");
  EXPECT_EQ(status(ancient), L"D");
}

// The user clicks OK on the missed reminders while a box about a failed tick is still open
// (the box belongs to no window when the program is not in front, so the alert still takes the
// click). A reminder due after that gets an alert of its own, as on any other tick.
TEST_F(Missed, AReminderDueAfterOkUnderAFailureBoxGetsItsOwnAlert) {
  add(L"2024-05-09", L"0930", L"Pay the rent");
  const long long stretch = add(L"2024-05-10", L"1002", L"stretch");
  bool closedByOk = false;
  std::wstring shown;
  int beepsThen = 0;
  later([&] {
    sConnString = makeConnString(folder / L"gone");
    onBox = [&] {
      clickOk();
      closedByOk = nw::test::pumpUntil([] { return !frmShowAlert.isLoaded(); }, 5000);
      sConnString = makeConnString(folder.path());
      later([&] {
        shown = frmShowAlert.txtReminder.text();
        beepsThen = beeps;
        clickOk();
      });
      EXPECT_NO_THROW(tickAt(10, 2));
    };
    tickAt(10, 1);
  });
  announceWhatTheSweepRetired();
  // The box about the failed tick, and the one saying that the OK given while the file could
  // not be reached was not noted yet; the next check that worked noted it.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text.rfind(L"Nudgewell could not note that you have seen these reminders: ", 0), 0u);
  EXPECT_TRUE(nw::resident::readBacklog(sConnString).empty());
  ASSERT_TRUE(closedByOk);
  EXPECT_EQ(shown, L"stretch");
  EXPECT_EQ(beepsThen, 2);
  EXPECT_FALSE(frmShowAlert.isLoaded());
  EXPECT_EQ(status(stretch), L"D");
}

// Ten thousand reminders from a long absence go into the one alert, all of them, and it
// scrolls. The alert comes up with the first of them and takes the rest while it is up, the
// user's place in the list staying where it is. How long it takes is measured by the
// missed-reminders benchmark.
TEST_F(Missed, ALargeBacklogGoesIntoTheOneScrollingAlert) {
  {
    store::Connection cn;
    cn.Open(sConnString);
    cn.BeginTrans();
    for (int i = 0; i < 10000; ++i)
      cn.Execute(L"insert into reminder_master (rm_date, rm_time, rm_text, rm_daily, rm_status) "
                 L"values (?, '0900', ?, '0', 'A')",
                 {store::Value(formatIsoDate(addDays({2024, 5, 9}, -i))), store::Value(L"old " + std::to_wstring(i))});
    cn.CommitTrans();
    cn.Close();
  }
  std::wstring atFirst, text;
  bool upAtFirst = false, filled = false, scrolls = false;
  LRESULT placeBefore = -1, placeAfter = -2;
  const std::wstring missed =
      nw::resident::missedRemindersText(nw::resident::sweepExpiredOneTime(sConnString), tk::formatLongDate);
  std::vector<nw::resident::AlertEntry> backlog = nw::resident::readBacklog(sConnString);
  later([&] {
    const HWND box = frmShowAlert.txtReminder.hwnd();
    atFirst = frmShowAlert.txtReminder.text();
    upAtFirst = IsWindowVisible(frmShowAlert.hwnd()) != 0;
    // The user pages down a few times while the rest comes in.
    for (int i = 0; i < 3; ++i) PostMessageW(box, WM_VSCROLL, SB_PAGEDOWN, 0);
    // A timer comes only once the queue holds no posted message: when it has run, the three
    // page-downs have been handled.
    bool paged = false;
    restest::later([&] { paged = true; });
    EXPECT_TRUE(nw::test::pumpUntil([&] { return paged; }, 5000)) << "the page-downs were not handled";
    placeBefore = SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0);
    filled = nw::test::pumpUntil([] { return !frmShowAlert.txtReminder.filling(); }, 60000);
    placeAfter = SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0);
    text = frmShowAlert.txtReminder.text();
    scrolls = (GetWindowLongW(box, GWL_STYLE) & WS_VSCROLL) != 0 && SendMessageW(box, EM_GETLINECOUNT, 0, 0) > 20000;
    clickOk();
  });
  frmStartup.announceBacklog(std::move(backlog));
  EXPECT_TRUE(upAtFirst);
  EXPECT_LT(atFirst.size(), 100000u) << "the alert waited for the whole text";
  EXPECT_EQ(text.substr(0, atFirst.size()), atFirst);
  ASSERT_TRUE(filled);
  EXPECT_GT(placeBefore, 0) << "paging down did nothing";
  EXPECT_EQ(placeAfter, placeBefore) << "the list moved under the user";
  EXPECT_TRUE(scrolls);
  EXPECT_EQ(text.rfind(L"Missed: ", 0), 0u);
  EXPECT_NE(text.find(L"\r\nold 9999" + sep), std::wstring::npos) << "the oldest comes first";
  EXPECT_EQ(text.size() - text.rfind(L"\r\nold 0"), std::wstring(L"\r\nold 0").size()) << "the newest comes last";
  std::size_t entries = 0;
  for (std::size_t at = text.find(L"Missed: "); at != std::wstring::npos; at = text.find(L"Missed: ", at + 1)) ++entries;
  EXPECT_EQ(entries, 10000u);
  EXPECT_EQ(text, missed) << "the slices put together are not the whole text";
}

}  // namespace
