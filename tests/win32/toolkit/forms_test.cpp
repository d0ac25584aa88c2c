// Forms: the load/show/unload life, the window a design makes, modal shows over each other,
// and the end of the message loop.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "base/RunError.h"
#include "base/Twips.h"
#include "tests/win32/support/Win32Test.h"
#include "tests/win32/toolkit/TestForm.h"
#include "toolkit/App.h"
#include "toolkit/Controls.h"

using nw::test::pumpFor;
using nw::test::pumpUntil;
using nw::test::TestForm;

namespace {

// The controls are created in the build callback, not in the constructor, so each load makes them
// anew with these captions. The callback holds this, so such a form must not be copied.
struct LabelledForm : TestForm {
  tk::Label lblInfo;
  tk::CheckBox chkFlag;
  LabelledForm() {
    build = [this] {
      lblInfo.create(*this, {120, 120, 2000, 300}, L"designed");
      chkFlag.create(*this, {120, 600, 2000, 300}, L"Flag");
    };
  }
};

TEST(FormLife, LoadIsUnseenOnceAndShowLoadsWhenNeeded) {
  TestForm f;
  f.Load();
  ASSERT_TRUE(f.isLoaded());
  ASSERT_TRUE(IsWindow(f.hwnd()));
  EXPECT_FALSE(IsWindowVisible(f.hwnd()));
  // Loading a loaded form does nothing, and Show finds it loaded already: after two Loads and a
  // Show, the counts below are still 1.
  f.Load();
  f.Show();
  EXPECT_TRUE(IsWindowVisible(f.hwnd()));
  EXPECT_EQ(f.loads, 1);
  EXPECT_EQ(f.builds, 1);

  // Kept because hwnd() is null after Unload, and the test still has to ask Windows whether the
  // old window is gone.
  const HWND old = f.hwnd();
  f.Unload();
  EXPECT_FALSE(f.isLoaded());
  EXPECT_EQ(f.hwnd(), nullptr);
  EXPECT_FALSE(IsWindow(old));
  EXPECT_EQ(f.unloads, 1);
  f.Unload();  // nothing more to do
  EXPECT_EQ(f.unloads, 1);

  f.Show();  // an unloaded form is loaded first
  EXPECT_TRUE(f.isLoaded());
  EXPECT_EQ(f.loads, 2);
  f.Unload();
}

TEST(FormLife, ReloadRebuildsEverythingFromTheDesign) {
  LabelledForm f;
  f.Show();
  const HWND firstLabel = f.lblInfo.hwnd();
  // Each of these changes lives in the windows and controls of this load. None may survive into
  // the next one, where the caption, colour and value must be the designed ones again.
  f.lblInfo.setCaption(L"changed");
  f.lblInfo.setForeColor(0x000000FF);
  f.chkFlag.setValue(1);
  f.setCaption(L"renamed");
  f.Unload();
  EXPECT_FALSE(IsWindow(firstLabel));
  EXPECT_FALSE(f.lblInfo.isCreated());

  f.Show();
  EXPECT_EQ(f.builds, 2);
  EXPECT_EQ(f.loads, 2);
  // Checked for null and not against the old handle, since Windows may give out the same handle
  // value again.
  EXPECT_NE(f.lblInfo.hwnd(), nullptr);
  EXPECT_EQ(f.lblInfo.caption(), L"designed");
  // The default text colour, a system colour: the low byte 0x12 is 18, COLOR_BTNTEXT.
  EXPECT_EQ(f.lblInfo.foreColor(), 0x80000012u);
  EXPECT_EQ(f.chkFlag.value(), 0);
  EXPECT_EQ(f.caption(), L"Toolkit test");
  f.Unload();
}

TEST(FormLife, CloseBoxAsksQueryCloseWhichUnloadsUnlessOverridden) {
  struct Case {
    bool overridden;
    bool loadedAfter;
  } cases[] = {{false, false}, {true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.overridden ? "QueryClose overridden" : "default QueryClose");
    TestForm f;
    int asked = 0;
    // With a callback set, TestForm does not call the base handler, and it is the base handler
    // that unloads; the form therefore outlives the close request.
    if (c.overridden) f.queryClose = [&] { ++asked; };
    f.Show();
    // The message a close box leads to. Sent, so the question has been asked and answered when the
    // call returns.
    SendMessageW(f.hwnd(), WM_CLOSE, 0, 0);
    EXPECT_EQ(f.isLoaded(), c.loadedAfter);
    EXPECT_EQ(asked, c.overridden ? 1 : 0);
    f.Unload();
  }
}

TEST(FormLife, WindowFollowsTheDesign) {
  using B = tk::FormDesign::Border;
  // The first group of flags goes into the design and the second is what the window must then
  // have. In these rows a form kept out of the taskbar is expected to have an owner window, and
  // one shown there to have none.
  struct Case {
    const char* name;
    B border;
    const wchar_t* caption;
    bool controlBox, minButton, maxButton, showInTaskbar;
    bool titleBar, sysMenu, minBox, maxBox, sizable, owned;
  } cases[] = {
      // The alert: no caption and no buttons, so no title bar at all; kept out of the taskbar.
      {"alert", B::FixedDialog, L"", false, false, false, false, false, false, false, false, false, true},
      {"manager", B::Sizable, L"Nudgewell", true, true, false, true, true, true, true, false, true, false},
      {"today", B::FixedSingle, L"Today's Reminders", true, false, false, true, true, true, false, false, false, false},
      {"edit", B::FixedDialog, L"Nudgewell", true, false, false, false, true, true, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestForm f;
    f.d.border = c.border;
    f.d.caption = c.caption;
    f.d.controlBox = c.controlBox;
    f.d.minButton = c.minButton;
    f.d.maxButton = c.maxButton;
    f.d.showInTaskbar = c.showInTaskbar;
    f.d.width = 8445;
    f.d.height = 5820;
    f.Load();
    const LONG style = GetWindowLongW(f.hwnd(), GWL_STYLE);
    // WS_CAPTION is two bits, one of them WS_BORDER, so a plain border would pass a test against
    // zero; both bits must be there. The other styles below are single bits.
    EXPECT_EQ((style & WS_CAPTION) == WS_CAPTION, c.titleBar);
    EXPECT_EQ((style & WS_SYSMENU) != 0, c.sysMenu);
    EXPECT_EQ((style & WS_MINIMIZEBOX) != 0, c.minBox);
    EXPECT_EQ((style & WS_MAXIMIZEBOX) != 0, c.maxBox);
    EXPECT_EQ((style & WS_THICKFRAME) != 0, c.sizable);
    EXPECT_EQ(GetWindow(f.hwnd(), GW_OWNER) != nullptr, c.owned);
    RECT rc;
    GetWindowRect(f.hwnd(), &rc);
    // Width and height in the design are those of the whole window, frame included: at 96 DPI 8445
    // / 15 = 563 pixels by 5820 / 15 = 388.
    EXPECT_EQ(rc.right - rc.left, twipsToPixelsX(8445));
    EXPECT_EQ(rc.bottom - rc.top, twipsToPixelsY(5820));
    f.Unload();
  }
}

// A design that gives the inside of the window gets exactly that inside, whatever frame and
// title bar its kind of window has on this system; ScaleWidth and ScaleHeight read it back.
TEST(FormLife, ClientSizeOfADesignIsTheInsideOfItsWindow) {
  using Border = tk::FormDesign::Border;
  struct Case {
    Border border;
    bool controlBox;
    const wchar_t* caption;  // empty, without a control box: no title bar at all
  } cases[] = {{Border::Sizable, true, L"Toolkit test"},      {Border::FixedDialog, true, L"Toolkit test"},
               {Border::FixedDialog, false, L"Toolkit test"}, {Border::FixedSingle, true, L"Toolkit test"},
               {Border::FixedSingle, false, L"Toolkit test"}, {Border::FixedToolWindow, true, L"Toolkit test"},
               {Border::None, false, L"Toolkit test"},        {Border::FixedSingle, false, L""},
               {Border::FixedDialog, false, L""},             {Border::Sizable, false, L""}};
  for (const Case& c : cases) {
    TestForm f;
    f.d.border = c.border;
    f.d.controlBox = c.controlBox;
    f.d.caption = c.caption;
    f.d.minButton = f.d.maxButton = false;
    // Comes after the border, control box, caption and buttons are set, because the frame to be
    // added around the inside depends on them. Changing them afterwards would leave the wrong size
    // in the design.
    tk::setClientSize(f.d, 6000, 3000);
    f.Load();
    const bool titleBar = (GetWindowLongW(f.hwnd(), GWL_STYLE) & WS_CAPTION) == WS_CAPTION;
    const SIZE frame = tk::frameTwips(f.d);
    if (titleBar) EXPECT_GT(frame.cy, frame.cx) << "the title bar is taller than the frame is wide";
    else EXPECT_EQ(frame.cy, frame.cx) << "a window without a title bar has the same frame all round";
    RECT client{};
    GetClientRect(f.hwnd(), &client);
    const auto which = [&] {
      return testing::Message() << static_cast<int>(c.border) << c.controlBox << " '" << c.caption << "'";
    };
    EXPECT_EQ(client.right, twipsToPixelsX(6000)) << which();
    EXPECT_EQ(client.bottom, twipsToPixelsY(3000)) << which();
    // Measured from the actual client area, not repeated from the design: at 96 DPI 6000 twips are
    // 400 pixels, and 400 * 15 gives 6000 again. Without a window both scales are 0.
    EXPECT_EQ(f.scaleWidth(), client.right * twipsPerPixelX());
    EXPECT_EQ(f.scaleHeight(), client.bottom * twipsPerPixelY());
    f.Unload();
    EXPECT_EQ(f.scaleWidth(), 0);
  }
}

TEST(FormLife, CentredOnTheScreenWhenTheDesignSaysSo) {
  TestForm f;
  f.d.startUp = tk::FormDesign::StartUp::CenterScreen;
  f.Load();
  RECT wa, rc;
  // The work area leaves out the taskbar, so this is the middle of the usable space. One pixel of
  // tolerance covers halves lost in whole-number division.
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &wa, 0);
  GetWindowRect(f.hwnd(), &rc);
  EXPECT_NEAR((rc.left + rc.right) / 2, (wa.left + wa.right) / 2, 1);
  EXPECT_NEAR((rc.top + rc.bottom) / 2, (wa.top + wa.bottom) / 2, 1);
  f.Unload();
}

// ---- modal shows ----------------------------------------------------------------------------

// A form that does something once, shortly after it is shown, from inside the modal loop that
// shows it.
struct ActingForm : TestForm {
  tk::Timer tmrAct;
  std::function<void()> act;
  ActingForm() {
    build = [this] {
      tmrAct.onTimer = [this] {
        // Stopped before acting, because act may run a modal loop of its own; further ticks would
        // arrive in that loop and start act again.
        tmrAct.setEnabled(false);
        if (act) act();
      };
      tmrAct.create(*this, 50, true);
    };
  }
};

TEST(ModalShow, DisablesTheOtherWindowsAndRestoresExactlyThoseItDisabled) {
  TestForm manager, alreadyDisabled;
  manager.Show();
  alreadyDisabled.Show();
  // Disabled by the test itself before the modal show. The show must remember that it did not do
  // this, and leave the window disabled when it ends.
  EnableWindow(alreadyDisabled.hwnd(), FALSE);
  SetActiveWindow(manager.hwnd());
  ASSERT_EQ(GetActiveWindow(), manager.hwnd());

  ActingForm modal;
  bool managerDisabledInside = false, otherDisabledInside = false, modalFlag = false;
  // What holds during the show is noted from inside the modal loop and checked after it, since
  // Show does not return until the form is unloaded.
  modal.act = [&] {
    managerDisabledInside = !IsWindowEnabled(manager.hwnd());
    otherDisabledInside = !IsWindowEnabled(alreadyDisabled.hwnd());
    modalFlag = modal.isShownModal();
    modal.Unload();
  };
  modal.Show(1);  // returns when the act has unloaded it

  EXPECT_TRUE(managerDisabledInside);
  EXPECT_TRUE(otherDisabledInside);
  EXPECT_TRUE(modalFlag);
  EXPECT_FALSE(modal.isLoaded());
  EXPECT_FALSE(modal.isShownModal());
  EXPECT_TRUE(IsWindowEnabled(manager.hwnd()));
  EXPECT_FALSE(IsWindowEnabled(alreadyDisabled.hwnd())) << "was disabled before the show";
  EXPECT_EQ(GetActiveWindow(), manager.hwnd());
  // Undone by the test, as the modal show rightly left it alone.
  EnableWindow(alreadyDisabled.hwnd(), TRUE);
  manager.Unload();
  alreadyDisabled.Unload();
}

TEST(ModalShow, ModalOverModalGivesBackEachLevel) {
  TestForm manager;
  manager.Show();
  SetActiveWindow(manager.hwnd());
  ActingForm edit, alert;
  // A snapshot of one moment: which windows take input, which is active, and the handle of the
  // form that looked. The handle is kept because the form is unloaded before the checks run.
  struct Seen {
    bool managerEnabled, editEnabled;
    HWND active, self;
  } inAlert{}, afterAlert{};
  alert.act = [&] {
    inAlert = {IsWindowEnabled(manager.hwnd()) != 0, IsWindowEnabled(edit.hwnd()) != 0, GetActiveWindow(),
               alert.hwnd()};
    alert.Unload();
  };
  edit.act = [&] {
    // Returns when the alert has unloaded itself. The snapshot after it must show one level given
    // back: the edit window enabled and active, the manager still disabled.
    alert.Show(1);  // nested inside the edit window's own modal loop
    afterAlert = {IsWindowEnabled(manager.hwnd()) != 0, IsWindowEnabled(edit.hwnd()) != 0, GetActiveWindow(),
                  edit.hwnd()};
    edit.Unload();
  };
  edit.Show(1);

  EXPECT_FALSE(inAlert.managerEnabled);
  EXPECT_FALSE(inAlert.editEnabled);
  EXPECT_EQ(inAlert.active, inAlert.self);
  EXPECT_FALSE(afterAlert.managerEnabled) << "still under the edit window";
  EXPECT_TRUE(afterAlert.editEnabled);
  EXPECT_EQ(afterAlert.active, afterAlert.self) << "the edit window is active again";
  EXPECT_TRUE(IsWindowEnabled(manager.hwnd()));
  EXPECT_EQ(GetActiveWindow(), manager.hwnd());
  manager.Unload();
}

// What frontModalWindow names while a message box is up: its window class.
wchar_t frontClassInBox[16];
// A timer without a window, so whichever message loop is running delivers it, here the message
// box's own. It removes itself first, so it looks and answers once.
void CALLBACK lookAtTheBox(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  HWND front = tk::frontModalWindow();
  // With no modal window the buffer stays empty, and the comparison with the dialog class fails.
  if (front) GetClassNameW(front, frontClassInBox, 16);
  // Answers the box, whichever window it is.
  if (HWND box = FindWindowW(L"#32770", L"Nudgewell")) PostMessageW(box, WM_COMMAND, IDOK, 0);
}

// Which window holds the input because it is modal: none for a form shown modelessly, the
// modal form, the form above it when one is shown modally over it, and a message box above
// them all; each level gives way again when it closes.
TEST(ModalShow, FrontModalWindowIsTheTopmostModalLevel) {
  TestForm manager;
  manager.Show();
  EXPECT_EQ(tk::frontModalWindow(), nullptr) << "a modeless form holds nothing";
  ActingForm edit, alert;
  HWND inEdit = nullptr, inAlert = nullptr, afterBox = nullptr, afterAlert = nullptr;
  HWND editWindow = nullptr, alertWindow = nullptr;
  frontClassInBox[0] = L'\0';
  alert.act = [&] {
    alertWindow = alert.hwnd();
    inAlert = tk::frontModalWindow();
    // Looks while the box is up, then answers it.
    SetTimer(nullptr, 0, 50, &lookAtTheBox);
    // Blocks until the timer has posted OK to the box, so afterBox is read with the box gone and
    // the alert in front again.
    MessageBoxW(alert.hwnd(), L"Over the alert", L"Nudgewell", MB_OK);
    afterBox = tk::frontModalWindow();
    alert.Unload();
  };
  edit.act = [&] {
    // Saved while the form is loaded, because hwnd() is null once it has unloaded.
    editWindow = edit.hwnd();
    inEdit = tk::frontModalWindow();
    alert.Show(1);
    afterAlert = tk::frontModalWindow();
    edit.Unload();
  };
  edit.Show(1);

  // Without these two checks, a callback that never ran would leave null on both sides of the
  // comparisons below, and they would pass.
  ASSERT_NE(editWindow, nullptr);
  ASSERT_NE(alertWindow, nullptr);
  EXPECT_EQ(inEdit, editWindow);
  EXPECT_EQ(inAlert, alertWindow);
  EXPECT_STREQ(frontClassInBox, L"#32770");
  EXPECT_EQ(afterBox, alertWindow);
  EXPECT_EQ(afterAlert, editWindow);
  EXPECT_EQ(tk::frontModalWindow(), nullptr);
  manager.Unload();
}

TEST(ModalShow, HideEndsTheShowButKeepsTheFormLoaded) {
  ActingForm f;
  // Hiding ends the modal loop just as unloading does, but the window and its controls remain, so
  // the test has to unload the form itself.
  f.act = [&] { f.Hide(); };
  f.Show(1);
  EXPECT_TRUE(f.isLoaded());
  EXPECT_FALSE(f.isVisible());
  EXPECT_FALSE(f.isShownModal());
  f.Unload();
}

TEST(ModalShow, ShowingAVisibleFormModallyIsAnError) {
  TestForm f;
  f.Show();
  // Error 400 must come at once. The form is already on the screen without a modal loop, and the
  // failed call leaves it loaded for the Unload below.
  try {
    f.Show(1);
    ADD_FAILURE() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.number, 400);
  }
  f.Unload();
}

// ---- the loop ------------------------------------------------------------------------------

TEST(MessageLoop, EndsWhenTheLastFormIsUnloadedEvenAnInvisibleOne) {
  // The visible form goes first; the invisible one keeps the loop running until it goes too.
  struct Counting : TestForm {
    tk::Timer tmrTick;
    int ticks = 0;
    // The tick at which the form unloads itself. The count is raised before it is compared, so it
    // starts at 1, and 0 means never.
    int unloadAtTick = 0;
    Counting() {
      build = [this] {
        tmrTick.onTimer = [this] {
          if (++ticks == unloadAtTick) Unload();
        };
        tmrTick.create(*this, 40, true);
      };
    }
  } shown, hidden;
  // With a tick each 40 ms the visible form goes after about 40 ms and the hidden one after about
  // 240 ms, which leaves the loop running for a while with no window to be seen.
  shown.unloadAtTick = 1;
  hidden.unloadAtTick = 6;
  shown.Show();
  hidden.Load();
  // Also makes sure that no earlier test left a form loaded, which would keep the loop from
  // ending.
  ASSERT_EQ(tk::Form::loadedCount(), 2);

  const int code = tk::RunMessageLoop();

  EXPECT_EQ(code, 0);
  EXPECT_EQ(tk::Form::loadedCount(), 0);
  EXPECT_FALSE(shown.isLoaded());
  EXPECT_FALSE(hidden.isLoaded());
  // Exactly six: the loop did not end early with the visible form, and no tick arrived after the
  // unload.
  EXPECT_EQ(hidden.ticks, 6);
}

TEST(MessageLoop, ReturnsAtOnceWhenNothingIsLoaded) {
  // With a form left over from another test, the call below would wait instead of returning.
  ASSERT_EQ(tk::Form::loadedCount(), 0);
  EXPECT_EQ(tk::RunMessageLoop(), 0);
}

TEST(EndDeathTest, EndsAtOnceWithoutAnyUnload) {
  // End must neither unload the form nor return. If it returned, the form would go out of scope,
  // its destructor would unload it, and the line that must not appear would be printed.
  EXPECT_EXIT(
      {
        TestForm f;
        f.unload = [] {
          std::fputs("unload ran\n", stderr);
          std::fflush(stderr);
        };
        f.Show();
        tk::End();
      },
      testing::ExitedWithCode(0), testing::Not(testing::HasSubstr("unload ran")));
}

}  // namespace
