// The save of a repeating reminder from the add tab and the edit window: what goes into
// reminder_master (rm_daily, rm_date as the next day it is due) and what is kept beside it (the
// rule and the date it was set from), all in one transaction; and how a program that knows only
// reminder_master reads what this one wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/RunError.h"
#include "base/Text.h"
#include "store/Connection.h"
#include "store/Recordset.h"
#include "store/Snoozes.h"
#include "tests/native/store/TempDatabase.h"
#include "windows/manager/ReminderEntry.h"
#include "windows/manager/ReminderList.h"

namespace m = nw::manager;
using store::Value;

namespace {

// 2024-03-15 is a Friday, 2024-03-16 a Saturday, 2024-03-18 a Monday.
const Date kFriday{2024, 3, 15};

// What the file holds for one reminder: its row, and the rule row beside it if there is one
// (read with plain statements, not the program's readers).
struct Stored {
  std::wstring date, time, text, daily, status;
  std::wstring rule = L"-", anchor = L"-";  // "-": no row in reminder_repeat
  friend bool operator==(const Stored&, const Stored&) = default;
};

std::ostream& operator<<(std::ostream& os, const Stored& s) {
  return os << toUtf8(s.date) << " " << toUtf8(s.time) << " " << toUtf8(s.text) << " daily " << toUtf8(s.daily)
            << " " << toUtf8(s.status) << " rule " << toUtf8(s.rule) << " anchor " << toUtf8(s.anchor);
}

class RepeatSave : public ::testing::Test {
 protected:
  nwtest::TempDatabase db;

  Stored stored(long long pk) {
    store::Connection cn;
    cn.Open(db.connString());
    Stored s;
    {
      store::Recordset rs;
      rs.Open(L"select * from reminder_master where rm_pk=?", cn, store::adOpenStatic, store::adLockReadOnly,
              store::adCmdUnspecified, {Value(pk)});
      if (rs.eof()) return {L"<gone>"};
      s = {rs.Fields(L"rm_date").asText(), rs.Fields(L"rm_time").asText(), rs.Fields(L"rm_text").asText(),
           rs.Fields(L"rm_daily").asText(), rs.Fields(L"rm_status").asText()};
    }
    store::Recordset t;
    t.Open(L"select name from sqlite_master where name='reminder_repeat'", cn, store::adOpenStatic,
           store::adLockReadOnly);
    if (t.eof()) return s;
    store::Recordset r;
    r.Open(L"select rr_rule, rr_anchor from reminder_repeat where rr_rm_pk=?", cn, store::adOpenStatic,
           store::adLockReadOnly, store::adCmdUnspecified, {Value(pk)});
    if (!r.eof()) {
      s.rule = r.Fields(L"rr_rule").asText();
      s.anchor = r.Fields(L"rr_anchor").asText();
    }
    return s;
  }

  long long rows() {
    store::Connection cn;
    cn.Open(db.connString());
    store::Recordset rs;
    rs.Open(L"select rm_pk from reminder_master", cn, store::adOpenStatic, store::adLockReadOnly);
    return rs.RecordCount();
  }

  long long lastKey() {
    store::Connection cn;
    cn.Open(db.connString());
    store::Recordset rs;
    rs.Open(L"select max(rm_pk) as k from reminder_master", cn, store::adOpenStatic, store::adLockReadOnly);
    return rs.Fields(L"k").asInteger();
  }

  long long add(const LocalDateTime& now, const m::ReminderInput& input) {
    m::SchedulerPause pause;
    EXPECT_EQ(m::addReminder(db.connString(), now, input, pause), std::nullopt);
    return lastKey();
  }

  // The edit window's save: loads the row as the window does, then saves `input` over it.
  void change(long long pk, const LocalDateTime& now, const m::ReminderInput& input) {
    const m::EditRecord loaded = m::loadReminder(db.connString(), pk);
    m::SchedulerPause pause;
    EXPECT_EQ(m::changeReminder(db.connString(), now, pk, input, L"A", loaded, pause), std::nullopt);
  }
};

TEST_F(RepeatSave, EachRuleStoresItsNextDueDayAndKeepsItsRuleWithTheChosenDate) {
  struct Case {
    const char* what;
    LocalDateTime now;
    m::ReminderInput input;
    Stored expected;
  } cases[] = {
      {"once", {kFriday, 8, 0, 0}, {kFriday, 9, 0, L"once", Repeat::None},
       {L"2024-03-15", L"0900", L"once", L"0", L"A"}},
      {"once, today in its very minute: its date (it fires at once)", {kFriday, 9, 0, 0},
       {kFriday, 9, 0, L"now", Repeat::None}, {L"2024-03-15", L"0900", L"now", L"0", L"A"}},
      {"daily keeps the date it always had", {kFriday, 10, 0, 0}, {{2024, 3, 20}, 9, 0, L"pills", Repeat::Daily},
       {L"2024-03-20", L"0900", L"pills", L"1", L"A"}},
      {"weekdays from a Friday before its time", {kFriday, 8, 0, 0}, {kFriday, 9, 0, L"standup", Repeat::Weekdays},
       {L"2024-03-15", L"0900", L"standup", L"0", L"A", L"W", L"2024-03-15"}},
      {"weekdays saved on a Saturday: the Monday", {{2024, 3, 16}, 8, 0, 0},
       {{2024, 3, 16}, 9, 0, L"standup", Repeat::Weekdays},
       {L"2024-03-18", L"0900", L"standup", L"0", L"A", L"W", L"2024-03-16"}},
      {"weekly at its very minute: today", {kFriday, 9, 0, 0}, {kFriday, 9, 0, L"bins", Repeat::Weekly},
       {L"2024-03-15", L"0900", L"bins", L"0", L"A", L"K", L"2024-03-15"}},
      {"weekly today after its time: next week", {kFriday, 9, 1, 0}, {kFriday, 9, 0, L"bins", Repeat::Weekly},
       {L"2024-03-22", L"0900", L"bins", L"0", L"A", L"K", L"2024-03-15"}},
      {"monthly on a later date", {kFriday, 8, 0, 0}, {{2024, 3, 31}, 18, 30, L"rent", Repeat::Monthly},
       {L"2024-03-31", L"1830", L"rent", L"0", L"A", L"M", L"2024-03-31"}},
      {"monthly on the 31st after its time: the end of February", {{2025, 1, 31}, 22, 0, 0},
       {{2025, 1, 31}, 9, 0, L"rent", Repeat::Monthly},
       {L"2025-02-28", L"0900", L"rent", L"0", L"A", L"M", L"2025-01-31"}},
      {"yearly today after its time: next year", {kFriday, 23, 59, 0}, {kFriday, 7, 0, L"birthday", Repeat::Yearly},
       {L"2025-03-15", L"0700", L"birthday", L"0", L"A", L"Y", L"2024-03-15"}},
  };
  for (const Case& c : cases) {
    const long long pk = add(c.now, c.input);
    EXPECT_EQ(stored(pk), c.expected) << c.what;
  }
}

TEST_F(RepeatSave, AnEditThatKeepsTheRuleAndTheDateKeepsTheAnchorAndAnyOtherSetsItAnew) {
  // Set on 31 January; the minute check has since moved it on to the end of February.
  const long long pk = add({{2025, 1, 30}, 12, 0, 0}, {{2025, 1, 31}, 9, 0, L"rent", Repeat::Monthly});
  db.execute(L"update reminder_master set rm_date='2025-02-28' where rm_pk=" + std::to_wstring(pk));
  const LocalDateTime feb10{{2025, 2, 10}, 12, 0, 0};

  const m::EditRecord loaded = m::loadReminder(db.connString(), pk);
  EXPECT_EQ(loaded.repeat, Repeat::Monthly);
  EXPECT_EQ(loaded.anchor, (Date{2025, 1, 31}));
  EXPECT_EQ(loaded.date, (Date{2025, 2, 28}));

  // Only the text: still the 31st's rule, so March brings it on the 31st.
  change(pk, feb10, {{2025, 2, 28}, 9, 0, L"pay the rent", Repeat::Monthly});
  EXPECT_EQ(stored(pk), (Stored{L"2025-02-28", L"0900", L"pay the rent", L"0", L"A", L"M", L"2025-01-31"}));

  // Another date: the rule is set from it.
  change(pk, feb10, {{2025, 3, 10}, 9, 0, L"pay the rent", Repeat::Monthly});
  EXPECT_EQ(stored(pk), (Stored{L"2025-03-10", L"0900", L"pay the rent", L"0", L"A", L"M", L"2025-03-10"}));

  // Another rule on the same date: set from that date (a Monday), not the old anchor.
  change(pk, feb10, {{2025, 3, 10}, 9, 0, L"pay the rent", Repeat::Weekly});
  EXPECT_EQ(stored(pk), (Stored{L"2025-03-10", L"0900", L"pay the rent", L"0", L"A", L"K", L"2025-03-10"}));
}

TEST_F(RepeatSave, ASwitchToDailyOrToOnceRemovesTheRule) {
  const LocalDateTime now{kFriday, 8, 0, 0};
  const long long toDaily = add(now, {kFriday, 9, 0, L"a", Repeat::Weekly});
  const long long toOnce = add(now, {kFriday, 9, 0, L"b", Repeat::Weekly});
  ASSERT_EQ(stored(toDaily).rule, L"K");
  ASSERT_EQ(stored(toOnce).rule, L"K");

  change(toDaily, now, {{2024, 3, 19}, 9, 0, L"a", Repeat::Daily});
  change(toOnce, now, {{2024, 3, 19}, 9, 0, L"b", Repeat::None});
  EXPECT_EQ(stored(toDaily), (Stored{L"2024-03-19", L"0900", L"a", L"1", L"A"}));
  EXPECT_EQ(stored(toOnce), (Stored{L"2024-03-19", L"0900", L"b", L"0", L"A"}));
}

TEST_F(RepeatSave, ARuleThatCannotBeWrittenLeavesNeitherTheRowNorItsChange) {
  // The rule's table refuses what this save asks of it, after the row's own statement ran.
  struct Case {
    const char* what;
    const wchar_t* refusal;  // a trigger on reminder_repeat
    bool startsWeekly;       // the row stored before the edit repeats weekly
    Repeat editTo;
    bool addToo;             // a new reminder with a rule meets the refusal too
  } cases[] = {
      {"a new rule", L"before insert", false, Repeat::Monthly, true},
      {"a rule removed", L"before delete", true, Repeat::None, false},
  };
  for (const Case& c : cases) {
    nwtest::TempDatabase fresh;
    const LocalDateTime now{kFriday, 8, 0, 0};
    m::SchedulerPause setUp;
    ASSERT_EQ(m::addReminder(fresh.connString(), now,
                             {kFriday, 9, 0, L"old", c.startsWeekly ? Repeat::Weekly : Repeat::None}, setUp),
              std::nullopt);
    fresh.execute(L"create table if not exists reminder_repeat (rr_rm_pk integer primary key, rr_rule text, "
                  L"rr_anchor text)");
    fresh.execute(std::wstring(L"create trigger refuse ") + c.refusal +
                  L" on reminder_repeat begin select raise(abort, 'the disk said no'); end");

    // The add tab: no row at all.
    if (c.addToo) {
      m::SchedulerPause addPause;
      EXPECT_THROW(m::addReminder(fresh.connString(), now, {{2024, 3, 20}, 9, 0, L"new", c.editTo}, addPause), RunError)
          << c.what;
    }
    // The edit window: the row as it was.
    const m::EditRecord loaded = m::loadReminder(fresh.connString(), 1);
    m::SchedulerPause editPause;
    EXPECT_THROW(m::changeReminder(fresh.connString(), now, 1, {{2024, 3, 20}, 10, 0, L"new", c.editTo}, L"A", loaded,
                                   editPause),
                 RunError)
        << c.what;

    store::Connection cn;
    cn.Open(fresh.connString());
    store::Recordset rs;
    rs.Open(L"select rm_date, rm_time, rm_text from reminder_master", cn, store::adOpenStatic, store::adLockReadOnly);
    EXPECT_EQ(rs.RecordCount(), 1) << c.what << ": the new row stayed without its rule";
    EXPECT_EQ(rs.Fields(L"rm_date").asText(), L"2024-03-15") << c.what;
    EXPECT_EQ(rs.Fields(L"rm_time").asText(), L"0900") << c.what;
    EXPECT_EQ(rs.Fields(L"rm_text").asText(), L"old") << c.what << ": the update stayed without its rule";
    store::Recordset rules;
    rules.Open(L"select rr_rule from reminder_repeat", cn, store::adOpenStatic, store::adLockReadOnly);
    EXPECT_EQ(rules.RecordCount(), c.startsWeekly ? 1 : 0) << c.what;
  }
}

TEST_F(RepeatSave, DeleteCheckedForgetsTheRulesOfWhatItDeletes) {
  const LocalDateTime now{kFriday, 8, 0, 0};
  const long long weekly = add(now, {kFriday, 9, 0, L"a", Repeat::Weekly});
  const long long yearly = add(now, {kFriday, 9, 0, L"b", Repeat::Yearly});
  m::deleteReminders(db.connString(), {weekly});
  EXPECT_EQ(stored(weekly).date, L"<gone>");
  store::Connection cn;
  cn.Open(db.connString());
  store::Recordset rs;
  rs.Open(L"select rr_rm_pk from reminder_repeat", cn, store::adOpenStatic, store::adLockReadOnly);
  ASSERT_EQ(rs.RecordCount(), 1) << "the deleted reminder's rule was left behind";
  EXPECT_EQ(rs.Fields(L"rr_rm_pk").asInteger(), yearly);
}

// A reminder goes with its rule or not at all: when its rule cannot be removed, the row stays
// too, and the reminders deleted before it stay deleted.
TEST_F(RepeatSave, DeleteCheckedTakesEachReminderWithItsRuleOrLeavesBoth) {
  const LocalDateTime now{kFriday, 8, 0, 0};
  const long long first = add(now, {kFriday, 9, 0, L"a", Repeat::Weekly});
  const long long second = add(now, {kFriday, 9, 0, L"b", Repeat::Monthly});
  db.execute(L"create trigger refuse before delete on reminder_repeat when old.rr_rm_pk = " +
             std::to_wstring(second) + L" begin select raise(abort, 'refused by the test'); end");
  EXPECT_THROW(m::deleteReminders(db.connString(), {first, second}), RunError);
  EXPECT_EQ(stored(first).date, L"<gone>");
  EXPECT_EQ(stored(second).text, L"b") << "the row went without its rule";
  EXPECT_EQ(stored(second).rule, L"M");
}

TEST_F(RepeatSave, TheListNamesEachRuleInItsDailyColumnAndShowsTheNextDay) {
  const LocalDateTime now{{2024, 3, 16}, 8, 0, 0};  // a Saturday
  struct Case {
    Repeat rule;
    const wchar_t* daily;
    const wchar_t* date;  // the long date as the stand-in below writes it
  } cases[] = {
      {Repeat::None, L"", L"long 2024-03-20"},         {Repeat::Daily, L"Daily", L""},
      {Repeat::Weekdays, L"Weekdays", L"long 2024-03-20"}, {Repeat::Weekly, L"Weekly", L"long 2024-03-20"},
      {Repeat::Monthly, L"Monthly", L"long 2024-03-20"},   {Repeat::Yearly, L"Yearly", L"long 2024-03-20"},
  };
  std::vector<long long> keys;
  for (const Case& c : cases) keys.push_back(add(now, {{2024, 3, 20}, 9, 0, L"r", c.rule}));
  const m::ReminderList list =
      m::readReminderList(db.connString(), [](Date d) { return L"long " + formatIsoDate(d); });
  ASSERT_EQ(list.rows.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto row = std::find_if(list.rows.begin(), list.rows.end(), [&](const m::ListRow& r) { return r.pk == keys[i]; });
    ASSERT_NE(row, list.rows.end());
    EXPECT_EQ(row->daily, cases[i].daily) << i;
    EXPECT_EQ(row->date, cases[i].date) << i;
  }
}

// The version before this one reads reminder_master alone, with its own statements, and must
// see a repeating reminder as a one-time reminder on the day it is next due.
TEST_F(RepeatSave, TheVersionBeforeReadsAWeeklyReminderAsOneTimeOnItsNextDay) {
  // Saved on Friday the 15th after its time: next due Friday the 22nd.
  add({kFriday, 8, 0, 0}, {kFriday, 7, 30, L"bins out", Repeat::Weekly});
  add({kFriday, 8, 0, 0}, {{2024, 3, 16}, 7, 30, L"later", Repeat::None});

  store::Connection cn;
  cn.Open(db.connString());
  // The manager's list: latest date first; no "Daily", its date shown.
  {
    store::Recordset rs;
    rs.Open(L"Select * from reminder_master order by rm_date desc", cn, store::adOpenStatic, store::adLockReadOnly);
    ASSERT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs.Fields(L"rm_text").asText(), L"bins out");
    EXPECT_EQ(rs.Fields(L"rm_date").asText(), L"2024-03-22");
    EXPECT_EQ(rs.Fields(L"rm_daily").asText(), L"0");
    EXPECT_EQ(rs.Fields(L"rm_status").asText(), L"A");
  }
  // The minute check: every active row; one that is not daily is due when its date is the
  // day and its hour and minute are the clock's.
  const auto dueAt = [&](const wchar_t* day, int hour, int minute) {
    std::vector<std::wstring> due;
    store::Recordset rs;
    rs.Open(L"Select * from reminder_master where rm_status ='A'", cn, store::adOpenDynamic, store::adLockOptimistic);
    for (; !rs.eof(); rs.MoveNext()) {
      const std::wstring time = rs.Fields(L"rm_time").asText();
      const bool dayPasses = rs.Fields(L"rm_daily").asText() == L"1" || rs.Fields(L"rm_date").asText() == day;
      if (dayPasses && std::stoi(time.substr(0, 2)) == hour && std::stoi(time.substr(2, 2)) == minute)
        due.push_back(rs.Fields(L"rm_text").asText());
    }
    return due;
  };
  EXPECT_TRUE(dueAt(L"2024-03-15", 7, 30).empty()) << "due again on the day it was saved after its time";
  EXPECT_EQ(dueAt(L"2024-03-22", 7, 30), std::vector<std::wstring>{L"bins out"});
  // The edit window's statement finds the row with the same values.
  store::Recordset one;
  one.Open(L"Select * from reminder_master where rm_pk=1", cn, store::adOpenStatic, store::adLockReadOnly);
  ASSERT_FALSE(one.eof());
  EXPECT_EQ(one.Fields(L"rm_date").asText(), L"2024-03-22");
  EXPECT_EQ(one.Fields(L"rm_time").asText(), L"0730");
}

// A snoozed reminder that is deleted, or saved anew in the edit window, does not come back from
// its snooze; one whose snooze is on an alert now stays there until that alert's OK, and the
// snoozes of other reminders are left alone.
TEST_F(RepeatSave, ADeleteOrAnEditDropsTheSnoozesStillToComeBack) {
  const LocalDateTime now{{2024, 3, 16}, 9, 0, 0};
  const long long deleted = add(now, {{2024, 3, 16}, 10, 0, L"deleted", Repeat::None});
  const long long onAlert = add(now, {{2024, 3, 16}, 10, 0, L"on an alert", Repeat::None});
  const long long edited = add(now, {{2024, 3, 16}, 10, 0, L"edited", Repeat::None});
  const long long other = add(now, {{2024, 3, 16}, 10, 0, L"other", Repeat::None});
  db.execute(store::kCreateSnoozeTableSql);
  const auto snooze = [&](long long pk, const wchar_t* backlogId) {
    db.execute(L"insert into alert_snooze (as_rm_pk, as_kind, as_date, as_time, as_text, as_until_date, "
               L"as_until_time, as_ab_pk) values (" + std::to_wstring(pk) +
               L", 'D', '2024-03-16', '0800', 'x', '2024-03-16', '0810', " + backlogId + L")");
  };
  snooze(deleted, L"null");
  snooze(onAlert, L"5");
  snooze(edited, L"null");
  snooze(other, L"null");
  m::deleteReminders(db.connString(), {deleted, onAlert});
  change(edited, now, {{2024, 3, 16}, 11, 0, L"edited", Repeat::None});
  std::vector<long long> left;
  {
    store::Connection cn;
    cn.Open(db.connString());
    store::Recordset rs;
    rs.Open(L"select as_rm_pk from alert_snooze order by as_rm_pk", cn, store::adOpenStatic, store::adLockReadOnly);
    for (; !rs.eof(); rs.MoveNext()) left.push_back(rs.Fields(L"as_rm_pk").asInteger());
  }
  EXPECT_EQ(left, (std::vector<long long>{onAlert, other}));
}

// A repeating reminder that was disabled kept its day while days went by; enabled again, it
// comes on its rule's next day and keeps the day of the month it was set on.
TEST_F(RepeatSave, EnablingADisabledRepeatingReminderProposesItsNextDayAndKeepsItsRule) {
  const LocalDateTime then{{2026, 10, 31}, 8, 0, 0};
  const long long pk = add(then, {{2026, 10, 31}, 9, 0, L"rent", Repeat::Monthly});
  db.execute(L"update reminder_master set rm_status = 'D', rm_date = '2026-11-30' where rm_pk = " +
             std::to_wstring(pk));
  const LocalDateTime now{{2026, 12, 26}, 10, 0, 0};
  const m::EditRecord shown = m::asShownAt(m::loadReminder(db.connString(), pk), now);
  ASSERT_TRUE(shown.date);
  EXPECT_EQ(formatIsoDate(*shown.date), L"2026-12-31");
  // Saved with the day it proposes, it is active again and still monthly on the 31st.
  m::SchedulerPause pause;
  EXPECT_EQ(m::changeReminder(db.connString(), now, pk, {*shown.date, 9, 0, L"rent", Repeat::Monthly}, L"A", shown,
                              pause),
            std::nullopt);
  EXPECT_EQ(stored(pk).date, L"2026-12-31");
  EXPECT_EQ(stored(pk).anchor, L"2026-10-31");
  EXPECT_EQ(stored(pk).status, L"A");

  // Rows whose day is still to come, and one-time rows, show as stored.
  struct Case {
    Repeat rule;
    const wchar_t* stored;
    const wchar_t* shown;
  } cases[] = {
      {Repeat::Monthly, L"2027-01-31", L"2027-01-31"},
      {Repeat::None, L"2026-11-30", L"2026-11-30"},
      {Repeat::Weekly, L"2026-12-19", L"2027-01-02"},  // today's time has gone by: the next Saturday
  };
  for (const Case& c : cases) {
    m::EditRecord r;
    r.date = parseIsoDate(c.stored);
    r.hour = 9;
    r.repeat = c.rule;
    r.anchor = parseIsoDate(L"2026-10-31");
    EXPECT_EQ(formatIsoDate(*m::asShownAt(r, now).date), c.shown) << toUtf8(std::wstring(c.stored));
  }
}

TEST(RepeatChoice, TheBoxWinsAndEveryDayNeedsIt) {
  struct Case {
    bool ticked;
    int index;
    Repeat expected;
  } cases[] = {{false, 0, Repeat::None},   {true, 0, Repeat::Daily},      {false, 1, Repeat::None},
               {true, 1, Repeat::Daily},   {false, 2, Repeat::Weekdays},  {false, 3, Repeat::Weekly},
               {false, 4, Repeat::Monthly}, {false, 5, Repeat::Yearly},   {true, 4, Repeat::Daily},
               {false, -1, Repeat::None},  {false, 6, Repeat::None}};
  for (const Case& c : cases) EXPECT_EQ(m::chosenRepeat(c.ticked, c.index), c.expected) << c.ticked << " " << c.index;
  EXPECT_EQ(std::wstring(m::kRepeatChoices[m::repeatChoiceIndex(Repeat::Weekly)]), L"Every week");
  EXPECT_EQ(std::wstring(m::kRepeatChoices[m::repeatChoiceIndex(Repeat::Daily)]), L"Every day");
}

// ---- a check that comes while the edit window is open --------------------------------------

// The window shows a reminder due at 10:00 from 09:59; the check at 10:00 does to it what it
// does, then the user saves at 10:00:30 what the window still shows, with a new message and
// (where it would matter) another time. Where the check came, the message alone is written and
// everything the check decided stays; where it did not, the save goes in whole.
TEST_F(RepeatSave, AnEditOverAReminderACheckCameToWritesTheMessageAlone) {
  const LocalDateTime shownAt{kFriday, 9, 59, 0};
  const LocalDateTime savedAt{kFriday, 10, 0, 30};
  struct Case {
    const char* what;
    m::ReminderInput added;
    std::wstring check;       // what the check did, as SQL on the row {pk}
    const wchar_t* snoozedBefore;  // when the window opened, a snooze with this as_ab_pk ("null":
                                   // still to come back); nullptr: none
    m::ReminderInput edited;  // what the window saves
    bool onlyMessage;
    Stored expected;
  } cases[] = {
      {"one-time: fired and retired", {kFriday, 10, 0, L"tea", Repeat::None},
       L"update reminder_master set rm_status='D' where rm_pk={pk}", nullptr,
       {kFriday, 10, 0, L"tea now", Repeat::None}, true, {L"2024-03-15", L"1000", L"tea now", L"0", L"D"}},
      {"weekly: moved on to next week", {kFriday, 10, 0, L"bins", Repeat::Weekly},
       L"update reminder_master set rm_date='2024-03-22' where rm_pk={pk}", nullptr,
       {kFriday, 10, 0, L"bins out", Repeat::Weekly}, true,
       {L"2024-03-22", L"1000", L"bins out", L"0", L"A", L"K", L"2024-03-15"}},
      {"one-time: fired and snoozed", {kFriday, 10, 0, L"call", Repeat::None},
       L"update reminder_master set rm_status='D' where rm_pk={pk}; insert into alert_snooze (as_rm_pk, as_kind, "
       L"as_date, as_time, as_text, as_until_date, as_until_time) values ({pk}, 'D', '2024-03-15', '1000', 'call', "
       L"'2024-03-15', '1010')",
       nullptr, {kFriday, 10, 0, L"call back", Repeat::None}, true, {L"2024-03-15", L"1000", L"call back", L"0", L"D"}},
      {"snoozed: came back", {kFriday, 9, 0, L"call", Repeat::None},
       L"update alert_snooze set as_ab_pk=7 where as_rm_pk={pk}", L"null", {kFriday, 10, 10, L"call back", Repeat::None},
       true, {L"2024-03-15", L"0900", L"call back", L"0", L"D"}},
      {"snoozed: had come back already, waiting for OK", {kFriday, 9, 0, L"call", Repeat::None}, L"", L"7",
       {kFriday, 10, 10, L"call back", Repeat::None}, true, {L"2024-03-15", L"0900", L"call back", L"0", L"D"}},
      {"snoozed: came back and OK let it go", {kFriday, 9, 0, L"call", Repeat::None},
       L"delete from alert_snooze where as_rm_pk={pk}", L"null", {kFriday, 10, 10, L"call back", Repeat::None}, true,
       {L"2024-03-15", L"0900", L"call back", L"0", L"D"}},
      {"daily: its minute came, it was made one-time for that minute", {kFriday, 10, 0, L"pills", Repeat::Daily}, L"",
       nullptr, {kFriday, 10, 0, L"pills!", Repeat::None}, true, {L"2024-03-15", L"1000", L"pills!", L"1", L"A"}},
      {"daily: its minute did not come", {kFriday, 11, 0, L"pills", Repeat::Daily}, L"", nullptr,
       {kFriday, 10, 5, L"pills!", Repeat::None}, false, {L"2024-03-15", L"1005", L"pills!", L"0", L"A"}},
      {"one-time: nothing came, saved whole", {kFriday, 10, 30, L"tea", Repeat::None}, L"", nullptr,
       {kFriday, 10, 45, L"tea later", Repeat::None}, false, {L"2024-03-15", L"1045", L"tea later", L"0", L"A"}},
      {"snoozed: still to come back, saved whole (at the minute it comes back)", {kFriday, 9, 0, L"call", Repeat::None},
       L"", L"null", {kFriday, 10, 10, L"call back", Repeat::None}, false,
       {L"2024-03-15", L"1010", L"call back", L"0", L"A"}},
  };
  db.execute(store::kCreateSnoozeTableSql);
  for (const Case& c : cases) {
    const long long pk = add({kFriday, 8, 0, 0}, c.added);
    // Runs the statements ("; " between them) with the key put in for {pk}.
    const auto run = [&](std::wstring sql) {
      for (std::size_t at; (at = sql.find(L"{pk}")) != std::wstring::npos;) sql.replace(at, 4, std::to_wstring(pk));
      for (std::size_t from = 0; from < sql.size();) {
        const std::size_t end = std::min(sql.find(L"; ", from), sql.size());
        db.execute(sql.substr(from, end - from));
        from = end + 2;
      }
    };
    if (c.snoozedBefore)
      run(L"update reminder_master set rm_status='D' where rm_pk={pk}; insert into alert_snooze "
          L"(as_rm_pk, as_kind, as_date, as_time, as_text, as_until_date, as_until_time, as_ab_pk) values "
          L"({pk}, 'D', '2024-03-15', '0900', 'call', '2024-03-15', '1010', " + std::wstring(c.snoozedBefore) + L")");
    const m::EditRecord shown = m::asShownAt(m::loadReminder(db.connString(), pk), shownAt);
    if (!c.check.empty()) run(c.check);
    m::SchedulerPause pause;
    bool onlyMessage = false;
    EXPECT_EQ(m::changeReminder(db.connString(), savedAt, pk, c.edited, L"A", shown, pause, &onlyMessage), std::nullopt)
        << c.what;
    EXPECT_EQ(onlyMessage, c.onlyMessage) << c.what;
    EXPECT_FALSE(pause.held()) << c.what;
    EXPECT_EQ(stored(pk), c.expected) << c.what;
  }
}

TEST_F(RepeatSave, AMessageAloneIsStillCheckedAndARowThatWentAwayIsNotFound) {
  const long long pk = add({kFriday, 8, 0, 0}, {kFriday, 10, 0, L"tea", Repeat::None});
  const m::EditRecord shown = m::asShownAt(m::loadReminder(db.connString(), pk), {kFriday, 9, 59, 0});
  db.execute(L"update reminder_master set rm_status='D'");
  m::SchedulerPause pause;
  bool onlyMessage = true;
  EXPECT_EQ(m::changeReminder(db.connString(), {kFriday, 10, 1, 0}, pk, {kFriday, 10, 0, L"  ", Repeat::None}, L"A",
                              shown, pause, &onlyMessage),
            std::wstring(m::kMsgEmptyText));
  EXPECT_FALSE(onlyMessage);
  EXPECT_EQ(stored(pk), (Stored{L"2024-03-15", L"1000", L"tea", L"0", L"D"}));
  db.execute(L"delete from reminder_master");
  EXPECT_THROW(m::changeReminder(db.connString(), {kFriday, 10, 1, 0}, pk, {kFriday, 10, 0, L"x", Repeat::None}, L"A",
                                 shown, pause),
               RunError);
  EXPECT_FALSE(pause.held());
}

// Whether an active daily reminder's minute came while the window showed it, both ends included.
TEST(FiredSinceShown, ADailyReminderWhoseMinuteCameWhileShown) {
  struct Case {
    const char* what;
    int hour, minute;
    LocalDateTime shownAt, now;
    bool disabled;
    bool fired;
  } cases[] = {
      {"came between", 10, 0, {kFriday, 9, 59, 0}, {kFriday, 10, 1, 0}, false, true},
      {"the minute it was shown in", 10, 0, {kFriday, 10, 0, 10}, {kFriday, 10, 0, 50}, false, true},
      {"the minute it is saved in", 10, 0, {kFriday, 9, 0, 0}, {kFriday, 10, 0, 0}, false, true},
      {"still to come", 10, 0, {kFriday, 9, 0, 0}, {kFriday, 9, 59, 0}, false, false},
      {"gone before it was shown", 10, 0, {kFriday, 10, 1, 0}, {kFriday, 11, 0, 0}, false, false},
      {"over midnight", 0, 0, {kFriday, 23, 59, 0}, {addDays(kFriday, 1), 0, 1, 0}, false, true},
      {"a day and more", 10, 0, {kFriday, 11, 0, 0}, {addDays(kFriday, 1), 11, 0, 0}, false, true},
      {"disabled: it does not fire", 10, 0, {kFriday, 9, 59, 0}, {kFriday, 10, 1, 0}, true, false},
  };
  for (const Case& c : cases) {
    m::EditRecord r;
    r.daily = true;
    r.repeat = Repeat::Daily;
    r.hour = c.hour;
    r.minute = c.minute;
    r.disabledMode = c.disabled;
    r.stamp = m::ScheduleStamp{};
    r.shownAt = c.shownAt;
    EXPECT_EQ(m::firedSinceShown(r, m::ScheduleStamp{}, c.now), c.fired) << c.what;
  }
  // Without a stamp (a caller that never loaded the row) nothing is known to have come.
  m::EditRecord bare;
  EXPECT_FALSE(m::firedSinceShown(bare, m::ScheduleStamp{{L"x"}, {}, {}, {}}, {kFriday, 10, 0, 0}));
}

// A snoozed one-time reminder shows as the list shows it: active, at the minute it comes back;
// a daily or a repeating one as stored.
TEST_F(RepeatSave, ASnoozedOneTimeReminderShowsActiveAtTheMinuteItComesBack) {
  const long long once = add({kFriday, 8, 0, 0}, {kFriday, 9, 0, L"once", Repeat::None});
  const long long daily = add({kFriday, 8, 0, 0}, {kFriday, 9, 0, L"daily", Repeat::Daily});
  const long long weekly = add({kFriday, 8, 0, 0}, {kFriday, 9, 0, L"weekly", Repeat::Weekly});
  db.execute(L"update reminder_master set rm_status='D' where rm_pk=" + std::to_wstring(once));
  db.execute(store::kCreateSnoozeTableSql);
  for (long long pk : {once, daily, weekly})
    db.execute(L"insert into alert_snooze (as_rm_pk, as_kind, as_date, as_time, as_text, as_until_date, as_until_time) "
               L"values (" + std::to_wstring(pk) + L", 'D', '2024-03-15', '0900', 'x', '2024-03-16', '0815')");
  const m::EditRecord o = m::loadReminder(db.connString(), once);
  EXPECT_EQ(o.date, (Date{2024, 3, 16}));
  EXPECT_EQ(o.hour * 100 + o.minute, 815);
  EXPECT_FALSE(o.disabledMode);
  ASSERT_TRUE(o.snoozedUntil);
  const m::EditRecord d = m::loadReminder(db.connString(), daily);
  EXPECT_EQ(d.hour * 100 + d.minute, 900);
  EXPECT_FALSE(d.snoozedUntil);
  const m::EditRecord w = m::loadReminder(db.connString(), weekly);
  EXPECT_EQ(w.date, kFriday);
  EXPECT_EQ(w.hour * 100 + w.minute, 900);
  EXPECT_FALSE(w.snoozedUntil);
}

}  // namespace
