// The tray icon's events as the startup window takes them: the left double-click opens the
// manager window (loading it only when it is not loaded), the right button's release the
// icon's menu, whose items open the manager on either tab or the today's window; while a window
// waits modally for the user they only bring that window forward.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "ResidentTestKit.h"
#include "base/Clock.h"
#include "resident/TrayHookup.h"
#include "resident/frmStartup.h"
#include "store/Connection.h"
#include "store/General.h"
#include "store/Schema.h"
#include "toolkit/App.h"
#include "toolkit/UserSettings.h"
#include "tray/Perchlight.h"
#include "windows/manager/frmReminders.h"
#include "windows/notify/frmDaywiesReminder.h"
#include "windows/notify/frmShowAlert.h"

namespace {

using restest::later;

// Raises an event on the sink as a COM event source does, through IDispatch::Invoke with an empty
// argument list. The HRESULT goes back to the caller, so a test can check the answer as well as
// the effect on its counters.
HRESULT invoke(IDispatch* sink, DISPID id) {
  DISPPARAMS none{};
  VARIANT result;
  VariantInit(&result);
  return sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, &result, nullptr, nullptr);
}

// Only the left handler is given here. The right button's release therefore has nothing to call,
// and must still answer S_OK without counting.
TEST(TrayEventSink, OnlyTheLeftDoubleClickActs) {
  int calls = 0;
  auto sink = nw::resident::TrayEventSink::create([&] { ++calls; });
  const struct {
    DISPID id;
    int calls;
  } events[] = {
      {nw::tray::DISPID_leftBtnDown, 0},  {nw::tray::DISPID_leftBtnUp, 0},
      {nw::tray::DISPID_rigthBtnDown, 0}, {nw::tray::DISPID_rigthBtnUp, 0},
      {nw::tray::DISPID_rigthBtnDblClick, 0}, {nw::tray::DISPID_leftBtnDblClick, 1},
  };
  for (const auto& e : events) {
    // Reset for each event, so a row's number is what that single event caused and not a running
    // total.
    calls = 0;
    EXPECT_EQ(invoke(sink.get(), e.id), S_OK) << "event " << e.id;
    EXPECT_EQ(calls, e.calls) << "event " << e.id;
  }
  // An event source may still hold its reference and raise events after the owner has let go. From
  // detach on, such a call must not reach the handler, whose captured variables may be gone by
  // then.
  sink->detach();
  calls = 0;
  invoke(sink.get(), nw::tray::DISPID_leftBtnDblClick);
  EXPECT_EQ(calls, 0) << "a detached sink still called its handler";
}

// Both counters are checked for each event, so an event sent to the wrong handler fails just as
// one that is lost. The right button acts on its release and the left on its double-click; the
// other four events leave both at 0.
TEST(TrayEventSink, TheRightButtonsReleaseActsWhenItHasAHandler) {
  int left = 0, right = 0;
  auto sink = nw::resident::TrayEventSink::create([&] { ++left; }, [&] { ++right; });
  const struct {
    DISPID id;
    int left, right;
  } events[] = {
      {nw::tray::DISPID_leftBtnDown, 0, 0},      {nw::tray::DISPID_leftBtnUp, 0, 0},
      {nw::tray::DISPID_leftBtnDblClick, 1, 0},  {nw::tray::DISPID_rigthBtnDown, 0, 0},
      {nw::tray::DISPID_rigthBtnUp, 0, 1},       {nw::tray::DISPID_rigthBtnDblClick, 0, 0},
  };
  for (const auto& e : events) {
    left = right = 0;
    EXPECT_EQ(invoke(sink.get(), e.id), S_OK) << "event " << e.id;
    EXPECT_EQ(left, e.left) << "event " << e.id;
    EXPECT_EQ(right, e.right) << "event " << e.id;
  }
  sink->detach();
  right = 0;
  invoke(sink.get(), nw::tray::DISPID_rigthBtnUp);
  EXPECT_EQ(right, 0) << "a detached sink still called its handler";
}

// Marks a row of the expected table whose item opens a submenu. It is no command id: such a row is
// checked for its submenu handle instead of its id.
constexpr UINT kSubmenu = 0xFFFF;

// The icon's menu: its items in order with their access keys, a line above Exit, and the
// double-click's item as the bold default.
TEST(TrayMenu, ItemsAccessKeysAndTheDefault) {
  const UniqueMenu menu = nw::resident::makeTrayMenu();
  ASSERT_TRUE(menu);
  const struct {
    UINT id;
    const wchar_t* text;
  } expected[] = {{1, L"&Open Nudgewell"}, {2, L"&Add a Reminder..."}, {3, L"&Today's Reminders"},
                  {kSubmenu, L"&Sound"}, {0, nullptr}, {4, L"E&xit Nudgewell"}};
  // The count is checked first, so an extra item at the end of the menu fails too, which the loop
  // over the expected rows would not notice.
  ASSERT_EQ(GetMenuItemCount(menu.get()), static_cast<int>(std::size(expected)));
  for (int i = 0; i < static_cast<int>(std::size(expected)); ++i) {
    wchar_t text[64] = {};
    // Built afresh for each item, because GetMenuItemInfoW writes the text's length back into cch;
    // a reused structure would offer too small a buffer for the next, longer text.
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING | MIIM_SUBMENU;
    info.dwTypeData = text;
    info.cch = 64;
    ASSERT_TRUE(GetMenuItemInfoW(menu.get(), i, TRUE, &info)) << i;
    // A row without a text is the separator, which has only its type to compare.
    if (!expected[i].text) {
      EXPECT_TRUE(info.fType & MFT_SEPARATOR) << i;
      continue;
    }
    EXPECT_EQ(std::wstring(text), expected[i].text) << i;
    if (expected[i].id == kSubmenu) {
      EXPECT_NE(info.hSubMenu, nullptr) << i;
      continue;
    }
    EXPECT_EQ(info.wID, expected[i].id) << i;
  }
  // FALSE asks for the default item's id and not its position, so the result can be compared with
  // the command's value.
  EXPECT_EQ(GetMenuDefaultItem(menu.get(), FALSE, 0), static_cast<UINT>(nw::resident::TrayCommand::Open));
}

// The Sound submenu: the four choices as radio items, the one kept for the user checked (the
// default when none is kept).
TEST(TrayMenu, TheSoundSubmenuChecksTheChoiceInForce) {
  // A stored choice n checks item 16 + n, so 2 checks item 18. With no stored value, or with one
  // outside the four choices such as 9, item 16 is checked.
  const struct {
    std::optional<DWORD> stored;
    UINT checked;
  } cases[] = {{std::nullopt, 16}, {0, 16}, {1, 17}, {2, 18}, {3, 19}, {9, 16}};
  const wchar_t* texts[] = {L"Chime for a &minute", L"Chime until &OK", L"Chime on&ce", L"&No sound"};
  for (const auto& c : cases) {
    if (c.stored) tk::writeUserDword(L"AlertSound", *c.stored);
    else tk::deleteUserValue(L"AlertSound");
    // The menu is made after the value is written, since the check mark has to reflect the setting
    // at the time the menu is built.
    const UniqueMenu menu = nw::resident::makeTrayMenu();
    // GetSubMenu takes a position: 3 is the Sound item, counted from 0.
    const HMENU sound = GetSubMenu(menu.get(), 3);
    ASSERT_NE(sound, nullptr);
    ASSERT_EQ(GetMenuItemCount(sound), 4);
    for (int i = 0; i < 4; ++i) {
      wchar_t text[64] = {};
      MENUITEMINFOW info{};
      info.cbSize = sizeof info;
      info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING | MIIM_STATE;
      info.dwTypeData = text;
      info.cch = 64;
      ASSERT_TRUE(GetMenuItemInfoW(sound, i, TRUE, &info));
      EXPECT_EQ(std::wstring(text), texts[i]);
      EXPECT_EQ(info.wID, 16u + i);
      EXPECT_TRUE(info.fType & MFT_RADIOCHECK) << i;
      // Compared for all four items, so a second check mark left beside the right one fails as
      // well.
      EXPECT_EQ((info.fState & MFS_CHECKED) != 0, info.wID == c.checked) << "item " << i;
    }
  }
  tk::deleteUserValue(L"AlertSound");
}

// What the menu's loop answers is a command only when it is one of the menu's items: Escape
// after a submenu opened from the keyboard answers -2 under Wine, which once opened the manager.
TEST(TrayMenu, OnlyTheMenusOwnItemsAreCommands) {
  using nw::resident::TrayCommand;
  // The ids form two runs, 1 to 4 and 16 to 19. The answers 0, 5, 15 and 20 lie just outside them
  // and must give None, as must the negative ones.
  const struct {
    BOOL answer;
    TrayCommand command;
  } cases[] = {{0, TrayCommand::None},          {1, TrayCommand::Open},
               {2, TrayCommand::AddReminder},   {3, TrayCommand::TodaysReminders},
               {4, TrayCommand::Exit},          {5, TrayCommand::None},
               {15, TrayCommand::None},         {16, TrayCommand::ChimeForAMinute},
               {19, TrayCommand::NoSound},      {20, TrayCommand::None},
               {-1, TrayCommand::None},           {-2, TrayCommand::None}};
  for (const auto& c : cases)
    EXPECT_EQ(nw::resident::trayCommandOf(c.answer), c.command) << "answer " << c.answer;
  // Every item the menu holds, the submenu's too, is a command.
  const UniqueMenu menu = nw::resident::makeTrayMenu();
  // A std::function, because the lambda calls itself for a submenu. The submenu test comes before
  // the id is read: GetMenuItemID answers -1 for an item that opens one.
  std::function<void(HMENU)> each = [&](HMENU m) {
    for (int i = 0; i < GetMenuItemCount(m); ++i) {
      if (HMENU sub = GetSubMenu(m, i)) { each(sub); continue; }
      const UINT id = GetMenuItemID(m, i);
      if (id == 0) continue;  // the separator
      EXPECT_EQ(static_cast<UINT>(nw::resident::trayCommandOf(static_cast<BOOL>(id))), id);
    }
  };
  each(menu.get());
}

TEST(TrayEventSink, AnswersTheEventInterfaceAndNothingElse) {
  auto sink = nw::resident::TrayEventSink::create([] {});
  const struct {
    const IID* iid;
    bool answered;
  } asks[] = {{&IID_IUnknown, true}, {&IID_IDispatch, true}, {&nw::tray::DIID___Perchlight, true},
              {&nw::tray::IID__Perchlight, false}, {&IID_IConnectionPoint, false}};
  for (const auto& a : asks) {
    // A successful QueryInterface hands over a reference, which is released here; a refused one
    // must leave nothing to release.
    void* p = nullptr;
    HRESULT hr = sink->QueryInterface(*a.iid, &p);
    EXPECT_EQ(SUCCEEDED(hr), a.answered);
    if (p) static_cast<IUnknown*>(p)->Release();
  }
}

TEST(TrayEventSink, AnErrorInTheHandlerDoesNotLeaveTheCall) {
  std::wstring reported;
  // Takes the place of the real box, so the handler's MsgBox returns at once instead of waiting
  // for a user.
  tk::setMsgBoxHandler([&](const std::wstring& text, UINT, const std::wstring&) {
    reported = text;
    return IDOK;
  });
  // A trapped failure inside the handler: the COM call still answers S_OK.
  auto sink = nw::resident::TrayEventSink::create([] { tk::MsgBox(L"inside", 0, L"Nudgewell"); });
  EXPECT_EQ(invoke(sink.get(), nw::tray::DISPID_leftBtnDblClick), S_OK);
  EXPECT_EQ(reported, L"inside");
  // The handler refers to a local string of this test, so it must be removed before the test ends.
  // The last test of the file also relies on none being set.
  tk::setMsgBoxHandler({});
}

// Gives each test a scratch database holding one reminder, with chime and beep silenced. The
// windows are globals shared by the tests, so TearDown unloads the alert and the manager to let
// the next test start without them.
class DoubleClick : public ::testing::Test {
 protected:
  restest::ScratchFolder folder;

  void SetUp() override {
    restest::dropQuitRequests();
    // The order matters: the database must exist and sConnString must name it before addReminder
    // opens it.
    store::createDatabase(folder / L"Nudgewell.mdb");
    sConnString = makeConnString(folder.path());
    addReminder(L"first");
    tk::setChimeHandler([](const std::wstring&) {});
    tk::setBeepHandler([] {});
  }
  void TearDown() override {
    frmShowAlert.Unload();
    frmReminders.Unload();
    tk::setChimeHandler({});
    tk::setBeepHandler({});
    sConnString.clear();
  }
  // Writes straight to the database, past the manager window, so a list that is already loaded
  // does not learn of the new row from here.
  void addReminder(const wchar_t* text) {
    store::Connection cn;
    cn.Open(sConnString);
    cn.Execute(L"insert into reminder_master (rm_date, rm_time, rm_text, rm_daily, rm_status) values ('2030-01-01', '0900', ?, '0', 'A')",
               {store::Value(text)});
    cn.Close();
  }
};

TEST_F(DoubleClick, LoadsTheManagerWindowWhenItIsNotLoaded) {
  ASSERT_FALSE(frmReminders.isLoaded());
  frmStartup.trayIcon_leftBtnDblClick();
  EXPECT_TRUE(frmReminders.isLoaded());
  EXPECT_TRUE(frmReminders.isVisible());
  EXPECT_FALSE(frmReminders.isShownModal());
  EXPECT_EQ(frmReminders.lstReminders.count(), 1);
}

TEST_F(DoubleClick, ALoadedWindowIsOnlyShownAgain) {
  frmStartup.trayIcon_leftBtnDblClick();
  // With two rows stored, the count tells the cases apart: 1 means the loaded list was kept, 2
  // that it was read again.
  addReminder(L"second");
  frmReminders.Hide();
  frmStartup.trayIcon_leftBtnDblClick();
  EXPECT_TRUE(frmReminders.isVisible());
  EXPECT_EQ(frmReminders.lstReminders.count(), 1) << "the list was read afresh";
  // Unloaded (as "Hide Me" does), the next double-click loads it with a fresh list.
  frmReminders.Unload();
  frmStartup.trayIcon_leftBtnDblClick();
  EXPECT_EQ(frmReminders.lstReminders.count(), 2);
}

TEST_F(DoubleClick, WhileTheAlertWaitsOnlyTheAlertComesForward) {
  // Both flags start at the value that fails, so the test cannot pass if the queued lambda never
  // runs.
  bool managerLoaded = true, alertStillModal = false;
  // Queued before Show(1), which does not return until the alert is closed; the lambda runs from
  // the modal loop and ends it with lblOK_Click.
  later([&] {
    frmStartup.trayIcon_leftBtnDblClick();
    managerLoaded = frmReminders.isLoaded();
    alertStillModal = frmShowAlert.isShownModal();
    frmShowAlert.lblOK_Click();
  });
  frmShowAlert.Load();
  frmShowAlert.txtReminder.setText(L"up");
  frmShowAlert.Show(1);
  EXPECT_FALSE(managerLoaded);
  EXPECT_TRUE(alertStillModal);
}

TEST_F(DoubleClick, AddAReminderOpensTheManagerOnItsAddNewTabWithTheFocusOnTheDate) {
  frmStartup.runTrayCommand(nw::resident::TrayCommand::AddReminder);
  ASSERT_TRUE(frmReminders.isVisible());
  EXPECT_EQ(frmReminders.tbReminder.tab(), 1);
  const auto onTheDate = [] {
    const HWND focus = GetFocus();
    // The focus may sit on a child window inside the date control, so its parent is accepted too.
    return focus && (focus == frmReminders.dtpReminderDate.hwnd() || GetParent(focus) == frmReminders.dtpReminderDate.hwnd());
  };
  EXPECT_TRUE(restest::waitFor(onTheDate, 2000)) << "the focus is not on the date";
  // Open, from the same menu, leaves the loaded window as it is and brings it up.
  frmStartup.runTrayCommand(nw::resident::TrayCommand::Open);
  EXPECT_EQ(frmReminders.tbReminder.tab(), 1);
  EXPECT_EQ(frmReminders.lstReminders.count(), 1);
}

TEST_F(DoubleClick, TodaysRemindersOpensTheTodaysWindowAgainAfterItWasClosed) {
  ASSERT_FALSE(frmDaywiesReminder.isLoaded());
  frmStartup.runTrayCommand(nw::resident::TrayCommand::TodaysReminders);
  EXPECT_TRUE(frmDaywiesReminder.isVisible());
  EXPECT_FALSE(frmReminders.isLoaded());
  // TearDown does not unload this window, so the test does it itself.
  frmDaywiesReminder.Unload();
}

TEST_F(DoubleClick, WhileTheAlertWaitsTheMenusWindowsOnlyBringItForward) {
  using nw::resident::TrayCommand;
  bool anyLoaded = true, alertStillModal = false;
  // All three commands are tried during one wait, and a single flag then covers both windows they
  // could have opened.
  later([&] {
    for (TrayCommand c : {TrayCommand::Open, TrayCommand::AddReminder, TrayCommand::TodaysReminders})
      frmStartup.runTrayCommand(c);
    anyLoaded = frmReminders.isLoaded() || frmDaywiesReminder.isLoaded();
    alertStillModal = frmShowAlert.isShownModal();
    frmShowAlert.lblOK_Click();
  });
  frmShowAlert.Load();
  frmShowAlert.txtReminder.setText(L"up");
  frmShowAlert.Show(1);
  EXPECT_FALSE(anyLoaded);
  EXPECT_TRUE(alertStillModal);
}

// Stops at the first visible window of class #32770, the system's dialog class that message boxes
// use, and stores its handle through the LPARAM. Returning FALSE ends the enumeration.
BOOL CALLBACK findBox(HWND w, LPARAM p) {
  wchar_t cls[16] = {};
  GetClassNameW(w, cls, 16);
  if (lstrcmpW(cls, L"#32770") == 0 && IsWindowVisible(w)) {
    *reinterpret_cast<HWND*>(p) = w;
    return FALSE;
  }
  return TRUE;
}

TEST_F(DoubleClick, WhileAMessageBoxWaitsNothingElseOpens) {
  bool managerLoaded = true, boxStillUp = false;
  HWND box = nullptr;
  int tries = 0;
  // A dialog shows itself once its queue is idle, so look again until it is up.
  std::function<void()> whileTheBoxIsUp = [&] {
    EnumThreadWindows(GetCurrentThreadId(), findBox, reinterpret_cast<LPARAM>(&box));
    // Each miss queues another look, up to 99 times; the hundredth goes on with a null box, which
    // the assertion at the end reports.
    if (!box && ++tries < 100) {
      later(whileTheBoxIsUp);
      return;
    }
    frmStartup.trayIcon_leftBtnDblClick();
    managerLoaded = frmReminders.isLoaded();
    boxStillUp = box && IsWindowVisible(box);
    // Posted and not sent, so this lambda finishes before the box handles its OK and closes.
    if (box) PostMessageW(box, WM_COMMAND, IDOK, 0);
  };
  later(whileTheBoxIsUp);
  tk::MsgBox(L"waiting", 0, L"Nudgewell");  // a real box: no handler is set
  ASSERT_NE(box, nullptr) << "no real box was up";
  EXPECT_FALSE(managerLoaded);
  EXPECT_TRUE(boxStillUp);
}

}  // namespace
