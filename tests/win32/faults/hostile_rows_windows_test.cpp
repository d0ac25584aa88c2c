// Rows the program never writes, put straight into the table, in the windows: the manager list
// shows every one of them, with empty cells where a time or a date cannot be read; the
// today's list shows the ones that belong to today and never a time that is none; the edit
// window opens each one on what can be read, and a save from it writes a well-formed row or
// refuses with the usual message. No box, no crash.
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <map>
#include <string>

#include "base/Text.h"
#include "store/General.h"
#include "tests/win32/faults/FaultsFixture.h"
#include "windows/manager/ReminderEntry.h"
#include "windows/manager/frmReminderEdit.h"
#include "windows/manager/frmReminders.h"
#include "windows/notify/frmDaywiesReminder.h"

using namespace nwfaults;
using store::Value;

namespace {

struct Case {
  const char* what;
  StoredRow row;
  bool timeReadable;  // a time of day: shown, and loaded into the edit window's picker
  bool dateReadable;
  bool active;        // rm_status "A" exactly
  bool listedToday;
};

const Value kDate(L"2024-03-15");  // the test's today
const std::wstring kLong(10000, L'w');
// The lists show a text on one line: CR LF, a lone CR and a lone LF each become one space.
std::wstring listedOnOneLine(std::wstring text) {
  for (const wchar_t* breakText : {L"\r\n", L"\r", L"\n"})
    for (std::size_t at = text.find(breakText); at != std::wstring::npos; at = text.find(breakText, at + 1))
      text.replace(at, std::wcslen(breakText), L" ");
  return text;
}

const std::wstring kControls = L"tab\t bell\a esc\x1b[1m cr\r lf\n del\x7f end";

StoredRow odd(Value date, Value time, Value text, Value daily, Value status) {
  return {std::move(date), std::move(time), std::move(text), std::move(daily), std::move(status)};
}

const Case kCases[] = {
    {"time ab", odd(kDate, Value(L"ab"), Value(L"time ab"), Value(L"0"), Value(L"A")), false, true, true, true},
    {"time 9", odd(kDate, Value(L"9"), Value(L"time 9"), Value(L"0"), Value(L"A")), false, true, true, true},
    {"time 2400", odd(kDate, Value(L"2400"), Value(L"time 2400"), Value(L"0"), Value(L"A")), false, true, true, true},
    {"time empty", odd(kDate, Value(L""), Value(L"time empty"), Value(L"0"), Value(L"A")), false, true, true, true},
    {"time NULL", odd(kDate, Value(), Value(L"time NULL"), Value(L"0"), Value(L"A")), false, true, true, true},
    {"date NULL", odd(Value(), Value(L"0930"), Value(L"date NULL"), Value(L"0"), Value(L"A")), true, false, true, false},
    {"date not a date", odd(Value(L"not a date"), Value(L"0930"), Value(L"not a date"), Value(L"0"), Value(L"A")),
     true, false, true, false},
    {"text NULL", odd(kDate, Value(L"0930"), Value(), Value(L"0"), Value(L"A")), true, true, true, true},
    {"text empty", odd(kDate, Value(L"0930"), Value(L""), Value(L"0"), Value(L"A")), true, true, true, true},
    {"text of 10000 characters", odd(kDate, Value(L"0930"), Value(kLong), Value(L"0"), Value(L"A")), true, true,
     true, true},
    {"text with control characters", odd(kDate, Value(L"0930"), Value(kControls), Value(L"0"), Value(L"A")), true,
     true, true, true},
    {"status a", odd(kDate, Value(L"0930"), Value(L"status a"), Value(L"0"), Value(L"a")), true, true, false, false},
    {"status NULL", odd(kDate, Value(L"0930"), Value(L"status NULL"), Value(L"0"), Value()), true, true, false, false},
    {"daily x", odd(kDate, Value(L"0930"), Value(L"daily x"), Value(L"x"), Value(L"A")), true, true, true, true},
    {"daily NULL", odd(kDate, Value(L"0930"), Value(L"daily NULL"), Value(), Value(L"A")), true, true, true, true},
};

class HostileRowsInTheWindows : public WindowsFaults {
 protected:
  void SetUp() override {
    WindowsFaults::SetUp();
    for (const Case& c : kCases) keys_.push_back(insert(c.row));
    ordinary_ = insert({kDate, Value(L"1015"), Value(L"the ordinary one"), Value(L"0"), Value(L"A")});
  }
  std::vector<long long> keys_;  // in the order of kCases
  long long ordinary_ = 0;
};

TEST_F(HostileRowsInTheWindows, TheManagerListShowsEveryRowWithTheCellsThatCanBeRead) {
  frmReminders.Show(0);
  ASSERT_TRUE(boxes_.empty()) << toUtf8(boxes_[0].text);
  auto& list = frmReminders.lstReminders;
  ASSERT_EQ(list.count(), static_cast<int>(std::size(kCases)) + 1);
  for (std::size_t k = 0; k < std::size(kCases); ++k) {
    const Case& c = kCases[k];
    SCOPED_TRACE(c.what);
    const int i = listRowOf(keys_[k]);
    ASSERT_NE(i, 0) << "the row is not listed";
    EXPECT_EQ(list.itemText(i, 0), leftUnits(listedOnOneLine(c.row.text.asText()), 20) + L"...");
    EXPECT_EQ(list.itemText(i, 1).empty(), !c.dateReadable);
    EXPECT_EQ(list.itemText(i, 2), c.timeReadable ? L"09:30 AM" : L"");
    EXPECT_EQ(list.itemText(i, 3), L"");  // neither "x" nor NULL reads as daily
    EXPECT_EQ(list.itemBold(i), c.active);
    if (!c.active) {
      EXPECT_EQ(list.itemForeColor(i), RGB(255, 0, 0));
    }
  }
  EXPECT_NE(listRowOf(ordinary_), 0);
}

TEST_F(HostileRowsInTheWindows, TheTodaysListShowsTodaysRowsAndNoTimeThatIsNone) {
  // Beside the hostile rows, times on either side of noon and midnight, so a row that shows
  // another row's time, or an hour read wrong, shows.
  const struct {
    const wchar_t* time;
    const wchar_t* text;
    const wchar_t* shown;
  } clocks[] = {
      {L"1205", L"five past noon", L"12:05 PM"},
      {L"0005", L"five past midnight", L"12:05 AM"},
      {L"2359", L"a minute to midnight", L"11:59 PM"},
      {L"1300", L"one o'clock", L"01:00 PM"},
  };
  // What the list shows for each text: its first 25 units and "...", and the time.
  std::map<std::wstring, std::wstring> expected;
  auto itemTextOf = [](const std::wstring& text) { return leftUnits(listedOnOneLine(text), 25) + L"..."; };
  for (const auto& c : clocks) {
    insert({kDate, Value(c.time), Value(c.text), Value(L"0"), Value(L"A")});
    expected[itemTextOf(c.text)] = c.shown;
  }
  expected[itemTextOf(L"the ordinary one")] = L"10:15 AM";
  std::size_t listed = std::size(clocks) + 1;
  for (const Case& c : kCases) {
    if (!c.listedToday) continue;
    ++listed;
    // "text NULL" and "text empty" both show as "...": both at 09:30.
    expected[itemTextOf(c.row.text.asText())] = c.timeReadable ? L"09:30 AM" : L"";
  }

  frmDaywiesReminder.Show(0);
  ASSERT_TRUE(boxes_.empty()) << toUtf8(boxes_[0].text);
  auto& list = frmDaywiesReminder.lstReminders;
  ASSERT_EQ(list.count(), static_cast<int>(listed));
  for (int i = 1; i <= list.count(); ++i) {
    const std::wstring text = list.itemText(i, 0);
    SCOPED_TRACE(toUtf8(text));
    const auto want = expected.find(text);
    ASSERT_NE(want, expected.end()) << "row " << i << " is none of today's";
    EXPECT_EQ(list.itemText(i, 1), want->second) << "row " << i;
  }
}

TEST_F(HostileRowsInTheWindows, TheEditWindowOpensEachRowOnWhatCanBeRead) {
  frmReminders.Show(0);
  for (std::size_t k = 0; k < std::size(kCases); ++k) {
    const Case& c = kCases[k];
    SCOPED_TRACE(c.what);
    const int i = listRowOf(keys_[k]);
    ASSERT_NE(i, 0);
    frmReminders.lstReminders.select(i);
    const bool opened = whileModal([] { frmReminders.editSelectedReminder(); }, [&] {
      auto& e = frmReminderEdit;
      EXPECT_EQ(e.txtReminderText.text(), c.row.text.asText());
      // A time that is none comes up as midnight, where the user sees it and can put it right.
      EXPECT_EQ(e.dtpReminderTime.hour(), c.timeReadable ? 9 : 0);
      EXPECT_EQ(e.dtpReminderTime.minute(), c.timeReadable ? 30 : 0);
      EXPECT_EQ(e.dtpReminderDate.value().date, kToday);
      EXPECT_EQ(e.chkDaily.value(), 0);
      EXPECT_EQ(e.chkDisable.caption(), nw::manager::kCaptionDisable) << "only \"D\" is the disabled mode";
    });
    EXPECT_TRUE(opened);
    EXPECT_TRUE(boxes_.empty()) << toUtf8(boxes_.empty() ? L"" : boxes_[0].text);
  }
}

TEST_F(HostileRowsInTheWindows, ASaveFromTheEditWindowWritesAWellFormedRowOrRefuses) {
  // At midnight every row's time (midnight for one that is none) is still to come today: a
  // one-time reminder for a minute gone by would be refused for that.
  clock_->set({kToday, 0, 0, 0});
  frmReminders.Show(0);
  struct Save {
    std::string what;
    const wchar_t* refusal;  // nullptr: saved
  } saves[] = {
      {"time 2400", nullptr},                             // saved as the picker shows it
      {"daily x", nullptr},                               // saved as one-time
      {"text of 10000 characters", nw::manager::kMsgTooLong},  // the usual refusal
  };
  for (const Save& s : saves) {
    const std::size_t k = static_cast<std::size_t>(
        std::find_if(std::begin(kCases), std::end(kCases), [&](const Case& c) { return c.what == s.what; }) -
        std::begin(kCases));
    ASSERT_LT(k, std::size(kCases));
    const Case& c = kCases[k];
    SCOPED_TRACE(c.what);
    const long long pk = keys_[k];
    const int i = listRowOf(pk);
    ASSERT_NE(i, 0);
    frmReminders.lstReminders.select(i);
    boxes_.clear();
    ASSERT_TRUE(whileModal([] { frmReminders.editSelectedReminder(); }, [] { frmReminderEdit.cmdSave.click(); }));
    const StoredRow after = row(pk);
    if (s.refusal) {
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_EQ(boxes_[0].text, s.refusal);
      EXPECT_EQ(after.text.asText(), c.row.text.asText()) << "a refused save wrote";
    } else {
      EXPECT_TRUE(boxes_.empty()) << toUtf8(boxes_.empty() ? L"" : boxes_[0].text);
      const std::wstring time = after.time.asText();
      EXPECT_EQ(time, c.timeReadable ? L"0930" : L"0000");
      EXPECT_EQ(after.date.asText(), L"2024-03-15");
      EXPECT_EQ(after.daily.asText(), L"0");
      EXPECT_EQ(after.status.asText(), L"A");
      EXPECT_EQ(after.text.asText(), c.row.text.asText());
    }
  }
}

}  // namespace
