// A reminder that fires while the manager window is open: the minute tick refills its list, so
// the fired reminder no longer shows as active, while the row the user had selected, the rows
// they had ticked and the status line follow what is stored. The tick is called with the test
// clock, as the timer would call it; the alert is the real window.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "MinuteFixture.h"
#include "ResidentTestKit.h"
#include "base/Clock.h"
#include "resident/frmStartup.h"
#include "store/Connection.h"
#include "store/General.h"
#include "store/Schema.h"
#include "toolkit/App.h"
#include "windows/manager/frmReminders.h"
#include "windows/notify/frmShowAlert.h"

namespace {

class TickWithTheManagerOpen : public restest::MinuteFixture {
 protected:
  static int rowOf(long long pk) {
    for (int i = 1; i <= frmReminders.lstReminders.count() && i < static_cast<int>(arrReminderPk.size()); ++i)
      if (arrReminderPk[i] == pk) return i;
    return 0;
  }
};

TEST_F(TickWithTheManagerOpen, TheListShowsTheFiredReminderRetiredAndKeepsTheSelectionAndTheTicks) {
  const long long later1 = add(L"2024-06-01", L"0900", L"later one");
  const long long due = add(L"2024-05-10", L"1001", L"due at one past ten");
  const long long later2 = add(L"2024-05-20", L"0900", L"later two");
  const long long later3 = add(L"2024-05-15", L"0900", L"later three");
  frmReminders.Show(0);
  auto& lst = frmReminders.lstReminders;
  ASSERT_EQ(lst.count(), 4);
  ASSERT_TRUE(lst.itemBold(rowOf(due)));
  lst.select(rowOf(later3));
  lst.setChecked(rowOf(later2), true);
  ASSERT_EQ(frmReminders.lblStatus.caption(), L"You have 4 Active Reminders ");

  bool looked = false, fired = false, retired = false, sameSelection = false, tickKept = false;
  std::wstring status;
  restest::later([&] {
    looked = true;
    fired = frmShowAlert.isLoaded();
    const int r = rowOf(due);
    retired = r != 0 && !lst.itemBold(r) && lst.itemForeColor(r) == 0x000000FFu;
    sameSelection = lst.selectedIndex() != 0 && arrReminderPk[lst.selectedIndex()] == later3;
    tickKept = lst.checked(rowOf(later2)) && !lst.checked(rowOf(later1)) && !lst.checked(rowOf(later3));
    status = frmReminders.lblStatus.caption();
    frmShowAlert.lblOK_Click();
  });
  now.minute = 1;
  frmStartup.tmrMain_Timer();
  ASSERT_TRUE(nw::test::pumpUntil([&] { return looked; }, 10000)) << "nothing ran after the tick";
  EXPECT_TRUE(fired) << "the reminder did not fire";
  EXPECT_TRUE(retired) << "the open list still shows the fired reminder as active";
  EXPECT_TRUE(sameSelection) << "the refill moved the selection";
  EXPECT_TRUE(tickKept) << "the refill lost or moved the user's tick";
  EXPECT_EQ(status, L"You have 3 Active Reminders ");
}

TEST_F(TickWithTheManagerOpen, AManagerThatIsNotLoadedStaysSo) {
  add(L"2024-05-10", L"1001", L"due at one past ten");
  bool looked = false, managerLoaded = true;
  restest::later([&] {
    looked = true;
    managerLoaded = frmReminders.isLoaded();
    frmShowAlert.lblOK_Click();
  });
  now.minute = 1;
  frmStartup.tmrMain_Timer();
  ASSERT_TRUE(nw::test::pumpUntil([&] { return looked; }, 10000));
  EXPECT_FALSE(managerLoaded) << "the tick loaded the manager window";
}

}  // namespace
