// The keyboard: KeyPress may change or swallow a typed character; Enter's line break goes in
// before a Tab sent from its KeyPress moves the focus; Tab walks the controls in creation
// order through tab pages and frames.
#include <gtest/gtest.h>

#include "base/RunError.h"
#include "tests/win32/support/Win32Test.h"
#include "tests/win32/toolkit/TestForm.h"
#include "toolkit/App.h"
#include "toolkit/Controls.h"

using nw::test::pressKey;
using nw::test::pumpPending;
using nw::test::TestForm;
using nw::test::typeKeys;

namespace {

// Creation order matters here: the check box directly follows the text box, so it is where a Tab
// from the box is expected to land.
struct MessageForm : TestForm {
  tk::TextBox txtMessage;
  tk::CheckBox chkDaily;
  tk::CommandButton cmdSave;
  MessageForm() {
    build = [this] {
      tk::TextBox::Options o;
      o.multiLine = true;
      o.verticalScroll = true;
      txtMessage.create(*this, {120, 120, 4000, 1000}, o);
      chkDaily.create(*this, {120, 1300, 2000, 300}, L"Remind Me Daily", true);
      cmdSave.create(*this, {120, 1800, 2000, 375}, L"Save");
    };
  }
};

TEST(KeyPress, MayChangeOrSwallowEachTypedCharacter) {
  MessageForm f;
  f.Show();
  // The handler gets the character by reference. Writing another value replaces it and writing 0
  // drops it, so a#b arrives as a, 0, b and the box shows ab.
  f.txtMessage.onKeyPress = [](wchar_t& ch) {
    if (ch == L'\'') ch = L'`';
    if (ch == L'#') ch = 0;
  };
  struct Case {
    const wchar_t* typed;
    const wchar_t* shown;
  } cases[] = {
      {L"it's", L"it`s"},
      {L"a#b", L"ab"},
      {L"plain", L"plain"},
      {L"''", L"``"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "typed " << testing::PrintToString(std::wstring(c.typed)));
    // Each case starts from an empty box, and the focus is set again because typed keys go to the
    // focused window.
    f.txtMessage.setText(L"");
    f.txtMessage.setFocus();
    typeKeys(c.typed);
    EXPECT_EQ(f.txtMessage.text(), c.shown);
  }
  f.Unload();
}

// The handler sends the Tab while Enter is still being processed. If that Tab overtook the Enter,
// the line break would be missing from the box or the focus would be wrong, so both the text and
// the focus are checked.
TEST(KeyPress, EnterBreaksTheLineThenTheSentTabMovesTheFocus) {
  MessageForm f;
  f.Show();
  f.txtMessage.onKeyPress = [](wchar_t& ch) {
    if (ch == L'\r') tk::SendKeys(L"{TAB}");
  };
  f.txtMessage.setFocus();
  typeKeys(L"ab{ENTER}");
  // Lets the Tab sent from inside the handler be processed before the checks.
  pumpPending();
  EXPECT_EQ(f.txtMessage.text(), L"ab\r\n");
  EXPECT_EQ(GetFocus(), f.chkDaily.hwnd());
  f.Unload();
}

// A plain multi-line edit control can take Tab as text; here the box must keep just x and pass the
// focus on.
TEST(KeyPress, TabInAMultiLineBoxMovesOnInsteadOfTyping) {
  MessageForm f;
  f.Show();
  f.txtMessage.setFocus();
  typeKeys(L"x{TAB}");
  EXPECT_EQ(f.txtMessage.text(), L"x");
  EXPECT_EQ(GetFocus(), f.chkDaily.hwnd());
  f.Unload();
}

TEST(SendKeys, UnknownKeyNamesAreAnError) {
  try {
    tk::SendKeys(L"{NOSUCHKEY}");
    // Reached only when the call returns normally; an exception of another type is not caught here
    // and fails the test as well.
    ADD_FAILURE() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.number, 5);
  }
}

// The walk starts at cmdFirst and goes to the tab strip, into the frame on page one, out to
// cmdLast and back round to cmdFirst. cmdHidden is created before cmdLast but sits on the back
// page, so it must be skipped.
TEST(TabOrder, WalksTheControlsInCreationOrderThroughTheTabStripTheFrontPageAndFrames) {
  struct Tabbed : TestForm {
    tk::CommandButton cmdFirst, cmdLast, cmdHidden;
    tk::TabControl tbPages;
    tk::Frame Frame1;
    tk::TextBox txtInFrame;
    tk::CheckBox chkInFrame;
    Tabbed() {
      d.width = 7000;
      d.height = 6000;
      build = [this] {
        cmdFirst.create(*this, {120, 120, 1500, 375}, L"First");
        tbPages.create(*this, {120, 600, 6000, 4000}, {L"One", L"Two"});
        Frame1.create(tbPages.page(0), {120, 480, 5000, 3000}, L"Frame");
        tk::TextBox::Options o;
        o.multiLine = true;
        txtInFrame.create(Frame1, {240, 360, 3000, 900}, o);
        chkInFrame.create(Frame1, {240, 1500, 2000, 300}, L"Inside");
        cmdHidden.create(tbPages.page(1), {240, 600, 1500, 375}, L"Other page");
        cmdLast.create(*this, {120, 4800, 1500, 375}, L"Last");
      };
    }
  } f;
  f.Show();
  f.cmdFirst.setFocus();
  // Five stops for five Tabs; the last one is the starting button again, which proves that the
  // order wraps round.
  const HWND expected[] = {f.tbPages.hwnd(), f.txtInFrame.hwnd(), f.chkInFrame.hwnd(), f.cmdLast.hwnd(),
                           f.cmdFirst.hwnd()};
  for (HWND want : expected) {
    typeKeys(L"{TAB}");
    EXPECT_EQ(GetFocus(), want);
  }
  // The other page comes to the front: its button takes the place of the first page's controls.
  f.tbPages.setTab(1);
  // Puts the walk back at a known start, so that the next two Tabs must give the strip and then
  // page two's button.
  f.cmdFirst.setFocus();
  typeKeys(L"{TAB}");
  EXPECT_EQ(GetFocus(), f.tbPages.hwnd());
  typeKeys(L"{TAB}");
  EXPECT_EQ(GetFocus(), f.cmdHidden.hwnd());
  f.Unload();
}

// A form with a tab control whose second page holds a multi-line box, and two buttons below.
struct PagedForm : TestForm {
  tk::TabControl tbPages;
  tk::CommandButton cmdOnPage, cmdOk, cmdCancel;
  tk::TextBox txtOnPage;
  tk::CheckBox chkBelow;
  // cancels counts runs of the form's own cancel handler, cancelClicks counts clicks of the Cancel
  // button; keeping them apart shows which way an Escape went.
  int okClicks = 0, cancelClicks = 0, cancels = 0;
  PagedForm() {
    d.width = 7000;
    d.height = 6000;
    build = [this] {
      tbPages.create(*this, {120, 120, 6000, 3500}, {L"One", L"Two"});
      cmdOnPage.create(tbPages.page(0), {240, 600, 1500, 375}, L"On one");
      tk::TextBox::Options o;
      o.multiLine = true;
      txtOnPage.create(tbPages.page(1), {240, 600, 3000, 900}, o);
      chkBelow.create(*this, {120, 3800, 2000, 300}, L"Below");
      cmdOk.create(*this, {120, 4300, 1500, 375}, L"OK");
      cmdCancel.create(*this, {1800, 4300, 1500, 375}, L"Cancel");
      cmdOk.onClick = [this] { ++okClicks; };
      cmdCancel.onClick = [this] { ++cancelClicks; };
    };
  }
};

// A multi-line edit control treats its parent as a dialog and may answer Escape by sending it
// WM_CLOSE. Here the parent is a tab page, so the test checks that the page survives, that the
// form's cancel handler runs exactly once and that the typed text is kept.
TEST(FormKeys, EscapeInAMultiLineBoxOnAPageIsTheFormsCancelAndThePageStays) {
  PagedForm f;
  f.cancel = [&f] { ++f.cancels; };
  f.Show();
  pumpPending();
  ASSERT_EQ(GetFocus(), f.tbPages.hwnd()) << "the first stop of the round takes the focus";
  pressKey(VK_RIGHT);  // the strip switches to page two
  pressKey(VK_TAB);
  ASSERT_EQ(GetFocus(), f.txtOnPage.hwnd());
  typeKeys(L"typed");
  // The page's handle is taken before Escape, so it can still be tested if the window were
  // destroyed.
  const HWND page = GetParent(f.txtOnPage.hwnd());
  pressKey(VK_ESCAPE);
  EXPECT_EQ(f.cancels, 1);
  EXPECT_TRUE(IsWindow(page));
  EXPECT_TRUE(IsWindowVisible(f.txtOnPage.hwnd()));
  EXPECT_EQ(f.txtOnPage.text(), L"typed");
  // Whoever asks a page to close, it stays.
  SendMessageW(page, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(page));
  EXPECT_TRUE(f.isLoaded());
  f.Unload();
}

TEST(FormKeys, EscapeClicksTheCancelButtonOnlyWhenItCanBeClicked) {
  PagedForm f;
  f.Show();
  pumpPending();
  f.setCancelButton(&f.cmdCancel);
  pressKey(VK_ESCAPE);
  EXPECT_EQ(f.cancelClicks, 1);
  // Each condition is tried alone: disabled but visible first, then enabled again but hidden. The
  // count has to stay at the 1 from the first Escape.
  f.cmdCancel.setEnabled(false);
  pressKey(VK_ESCAPE);
  f.cmdCancel.setEnabled(true);
  f.cmdCancel.setVisible(false);
  pressKey(VK_ESCAPE);
  EXPECT_EQ(f.cancelClicks, 1) << "a greyed or hidden Cancel was clicked";
  EXPECT_EQ(f.okClicks, 0);
  f.Unload();
}

TEST(FormKeys, ArrowsMoveBetweenButtonsAndEnterClicksTheFocusedOne) {
  PagedForm f;
  f.Show();
  pumpPending();
  pressKey(VK_TAB);
  ASSERT_EQ(GetFocus(), f.cmdOnPage.hwnd());
  const struct {
    UINT vk;
    // Down and Right go forward, Up and Left go back. From cmdOnPage the focus runs Below, OK,
    // Cancel, OK, Below, OK, so the walk ends on OK for the key presses that follow.
    HWND expected;
  } steps[] = {{VK_DOWN, f.chkBelow.hwnd()}, {VK_RIGHT, f.cmdOk.hwnd()}, {VK_RIGHT, f.cmdCancel.hwnd()},
               {VK_LEFT, f.cmdOk.hwnd()},    {VK_UP, f.chkBelow.hwnd()},  {VK_DOWN, f.cmdOk.hwnd()}};
  for (const auto& s : steps) {
    pressKey(s.vk);
    EXPECT_EQ(GetFocus(), s.expected) << s.vk;
  }
  pressKey(VK_RETURN);
  EXPECT_EQ(f.okClicks, 1);
  // Space has to click the focused button too, taking the count from 1 to 2.
  pressKey(VK_SPACE);
  EXPECT_EQ(f.okClicks, 2);
  f.Unload();
}

// Enter is expected to raise the same onDblClick event as the mouse, but only with an item
// selected.
TEST(FormKeys, EnterOnAListOpensItsSelectedItemOnly) {
  struct Listed : TestForm {
    tk::ListView lst;
    Listed() {
      build = [this] {
        lst.create(*this, {120, 120, 4000, 2000}, {});
        lst.addColumn(L"Item", 2000);
        lst.addItem(L"one");
        lst.addItem(L"two");
      };
    }
  } f;
  int opened = 0, openedOn = 0;
  f.Show();
  f.lst.onDblClick = [&] {
    ++opened;
    // The index is read inside the handler, so the test also proves that the selection is already
    // right when the event arrives.
    openedOn = f.lst.selectedIndex();
  };
  pumpPending();
  ASSERT_EQ(GetFocus(), f.lst.hwnd());
  pressKey(VK_RETURN);
  EXPECT_EQ(opened, 0) << "nothing was selected";
  // End selects the last of the two items, hence the expected index 2.
  pressKey(VK_END);
  pressKey(VK_RETURN);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(openedOn, 2);
  f.Unload();
}

}  // namespace
