// The keyboard: KeyPress may change or swallow a typed character; Enter's line break goes in
// before a Tab sent from its KeyPress moves the focus; Tab walks the controls in creation
// order through tab pages and frames.
#include <gtest/gtest.h>

#include "base/RunError.h"
#include "tests/win32/support/Win32Test.h"
#include "tests/win32/toolkit/TestForm.h"
#include "toolkit/App.h"
#include "toolkit/Controls.h"

using nw::test::pumpPending;
using nw::test::TestForm;
using nw::test::typeKeys;

namespace {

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
    f.txtMessage.setText(L"");
    f.txtMessage.setFocus();
    typeKeys(c.typed);
    EXPECT_EQ(f.txtMessage.text(), c.shown);
  }
  f.Unload();
}

TEST(KeyPress, EnterBreaksTheLineThenTheSentTabMovesTheFocus) {
  MessageForm f;
  f.Show();
  f.txtMessage.onKeyPress = [](wchar_t& ch) {
    if (ch == L'\r') tk::SendKeys(L"{TAB}");
  };
  f.txtMessage.setFocus();
  typeKeys(L"ab{ENTER}");
  pumpPending();
  EXPECT_EQ(f.txtMessage.text(), L"ab\r\n");
  EXPECT_EQ(GetFocus(), f.chkDaily.hwnd());
  f.Unload();
}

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
    ADD_FAILURE() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.number, 5);
  }
}

TEST(TabOrder, WalksTheControlsInCreationOrderThroughTheFrontPageAndFrames) {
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
  const HWND expected[] = {f.txtInFrame.hwnd(), f.chkInFrame.hwnd(), f.cmdLast.hwnd(), f.cmdFirst.hwnd()};
  for (HWND want : expected) {
    typeKeys(L"{TAB}");
    EXPECT_EQ(GetFocus(), want);
  }
  // The other page comes to the front: its button takes the place of the first page's controls.
  f.tbPages.setTab(1);
  f.cmdFirst.setFocus();
  typeKeys(L"{TAB}");
  EXPECT_EQ(GetFocus(), f.cmdHidden.hwnd());
  f.Unload();
}

}  // namespace
