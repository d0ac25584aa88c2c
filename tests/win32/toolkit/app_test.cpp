// Application services and the simple controls: twips and points, where controls land, their
// colours on the screen, their window styles, the pickers and tabs, error trapping and the
// standard error report, and the application object.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <commctrl.h>
#include <mmsystem.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/RunError.h"
#include "base/Twips.h"
#include "tests/win32/support/Win32Test.h"
#include "tests/win32/toolkit/TestForm.h"
#include "toolkit/App.h"
#include "toolkit/Controls.h"
#include "toolkit/Errors.h"

using nw::test::MsgBoxRecorder;
using nw::test::pumpPending;
using nw::test::TestForm;

namespace {

// GetWindowRect answers in screen coordinates, so both corners are mapped into the client area of
// the window's parent. The RECT is passed as two POINTs, which its four LONGs lay out exactly,
// hence the count of 2.
RECT childRect(HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

TEST(Twips, FifteenToThePixelAtNinetySixDpi) {
  // The expected numbers are literal pixels and hold at 96 DPI alone: 1440 twips to the inch over
  // 96 pixels makes 15 twips to the pixel.
  if (systemDpi() != 96) GTEST_SKIP() << "the display is not at 96 DPI";
  EXPECT_EQ(twipsPerPixelX(), 15);
  EXPECT_EQ(twipsPerPixelY(), 15);
  // Lengths round to the nearest pixel and do not truncate: 7 / 15 is 0.47 and gives 0, while 8 /
  // 15 is 0.53 and gives 1. A negative length keeps its sign, so -15 gives -1.
  struct {
    int twips, pixels;
  } lengths[] = {{0, 0}, {7, 0}, {8, 1}, {15, 1}, {1440, 96}, {8445, 563}, {10005, 667}, {-15, -1}};
  for (const auto& c : lengths) {
    EXPECT_EQ(twipsToPixelsX(c.twips), c.pixels) << c.twips;
    EXPECT_EQ(twipsToPixelsY(c.twips), c.pixels) << c.twips;
  }
  // A point is 1/72 inch, so at 96 DPI pixels are points * 96 / 72: 8.25 gives 11 and 20.25 gives
  // 27. Each size here comes out whole, so no rounding is involved.
  struct {
    double points;
    int pixels;
  } fonts[] = {{8.25, 11}, {9, 12}, {9.75, 13}, {13.5, 18}, {20.25, 27}};
  for (const auto& c : fonts) EXPECT_EQ(pointsToPixels(c.points), c.pixels) << c.points;
}

TEST(Placement, ControlsLandWhereTheirDesignSaysRelativeToWhatTheyStandOn) {
  if (systemDpi() != 96) GTEST_SKIP() << "the display is not at 96 DPI";
  struct Placed : TestForm {
    tk::Label lblOnForm, lblInFrame, lblOnPage;
    tk::Frame Frame1;
    tk::TabControl tbPages;
    // The design and the build callback are filled in before Load, which creates the window from
    // them. The containers are created before the labels that stand on them.
    Placed() {
      d.width = 9000;
      d.height = 7000;
      build = [this] {
        lblOnForm.create(*this, {120, 240, 1500, 375}, L"form");
        Frame1.create(*this, {1500, 1500, 3000, 1500}, L"frame");
        lblInFrame.create(Frame1, {150, 300, 1200, 300}, L"frame");
        tbPages.create(*this, {4800, 120, 3600, 3000}, {L"A", L"B"});
        lblOnPage.create(tbPages.page(0), {120, 480, 1200, 300}, L"page");
      };
    }
  } f;
  f.Load();
  const RECT onForm = childRect(f.lblOnForm.hwnd());
  // 120 twips / 15 is 8 pixels and 240 / 15 is 16; the size 1500 by 375 becomes 100 by 25.
  EXPECT_EQ(onForm.left, 8);
  EXPECT_EQ(onForm.top, 16);
  EXPECT_EQ(onForm.right - onForm.left, 100);
  EXPECT_EQ(onForm.bottom - onForm.top, 25);
  // Inside the frame: the frame's corner plus the control's own position.
  const RECT inFrame = childRect(f.lblInFrame.hwnd());
  // The label was created on the frame, yet its parent window is the form. childRect therefore
  // answers in the form's coordinates, and the frame's corner, 1500 / 15 = 100, has to be added to
  // the label's own 150 / 15 = 10 and 300 / 15 = 20.
  EXPECT_EQ(GetParent(f.lblInFrame.hwnd()), f.hwnd());
  EXPECT_EQ(inFrame.left, 100 + 10);
  EXPECT_EQ(inFrame.top, 100 + 20);
  // On a tab page: relative to the tab control's corner, wherever the page itself begins.
  RECT onPage;
  // Both rectangles stay in screen coordinates here, so the difference does not depend on which
  // window is the label's parent: 120 / 15 = 8 across and 480 / 15 = 32 down.
  GetWindowRect(f.lblOnPage.hwnd(), &onPage);
  RECT tab;
  GetWindowRect(f.tbPages.hwnd(), &tab);
  EXPECT_EQ(onPage.left - tab.left, 8);
  EXPECT_EQ(onPage.top - tab.top, 32);
  f.Unload();
}

TEST(Colours, LabelsShowTheirBackColourAsASwatchSystemColoursIncluded) {
  struct Swatches : TestForm {
    tk::Label swatch;
  } f;
  f.d.backColor = 0x00E0E0E0;
  f.build = [&] { f.swatch.create(f, {360, 360, 600, 600}, L""); };
  f.Show();
  // Design colours hold blue, green and red from high to low, as a COLORREF does, so 0x00C0E0FF is
  // RGB(255, 224, 192). With the top bit set, the low byte is a system colour index instead:
  // 0x80000005 is index 5, COLOR_WINDOW.
  struct {
    COLORREF design, shown;
  } cases[] = {
      {0x000000FF, RGB(255, 0, 0)},
      {0x00C0E0FF, RGB(255, 224, 192)},
      {0x80000008, GetSysColor(COLOR_WINDOWTEXT)},
      {0x80000005, GetSysColor(COLOR_WINDOW)},
      {CLR_INVALID, RGB(0xE0, 0xE0, 0xE0)},  // none of its own: the form's colour
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.design);
    f.swatch.setBackColor(c.design);
    const nw::test::ClientPixels px = nw::test::captureClient(f.swatch.hwnd());
    // Stops before the middle pixel is read from an empty capture. The label has no caption, so no
    // text can cover that pixel.
    ASSERT_GT(px.width, 0);
    EXPECT_EQ(px.at(px.width / 2, px.height / 2), c.shown);
  }
  f.Unload();
}

TEST(Colours, TextAndBackColoursReachLockedBoxesCheckBoxesAndLabels) {
  struct Coloured : TestForm {
    tk::TextBox txtLocked;
    tk::CheckBox chkRed;
    tk::Label lblTop;
  } f;
  // The colours and fonts are set inside the build, right after each create, so they are in place
  // before the form is first seen.
  f.build = [&] {
    tk::TextBox::Options o;
    o.multiLine = true;
    o.locked = true;
    o.border = false;
    f.txtLocked.create(f, {120, 120, 3000, 900}, o);
    f.txtLocked.setFont({L"Verdana", 14, true});
    f.txtLocked.setForeColor(0x000000C0);
    f.txtLocked.setBackColor(0x00C0E0FF);
    f.txtLocked.setText(L"WWWW");
    f.chkRed.create(f, {120, 1200, 3000, 400}, L"Disable this Reminder", true);
    f.chkRed.setFont({L"Verdana", 12, true});
    f.chkRed.setForeColor(0x000000FF);
    f.lblTop.create(f, {120, 1800, 3000, 600}, L"Your Reminder !");
    f.lblTop.setFont({L"Times New Roman", 20.25, true});
    f.lblTop.setForeColor(0x00FFFFFF);
    f.lblTop.setBackColor(0x00000000);
  };
  f.Show();
  // Counts the pixels whose red, green and blue each differ by less than 40 from the wanted
  // colour. The margin lets in glyph edges that smoothing has blended a little, while 0xFF against
  // 0xC0, a difference of 63, still counts as another colour.
  auto countOf = [](HWND h, COLORREF want) {
    const nw::test::ClientPixels px = nw::test::captureClient(h);
    return px.count(RECT{0, 0, px.width, px.height}, [want](COLORREF c) {
      return std::abs(GetRValue(c) - GetRValue(want)) < 40 && std::abs(GetGValue(c) - GetGValue(want)) < 40 &&
             std::abs(GetBValue(c) - GetBValue(want)) < 40;
    });
  };
  EXPECT_GT(countOf(f.txtLocked.hwnd(), RGB(0xFF, 0xE0, 0xC0)), 100) << "locked, the box keeps its back colour";
  EXPECT_GT(countOf(f.txtLocked.hwnd(), RGB(0xC0, 0, 0)), 10) << "and its text colour";
  EXPECT_GT(countOf(f.chkRed.hwnd(), RGB(0xFF, 0, 0)), 10) << "the check box caption is red";
  EXPECT_GT(countOf(f.lblTop.hwnd(), RGB(0xFF, 0xFF, 0xFF)), 10);
  f.lblTop.setForeColor(0x000000C0);  // the flash back
  // The label must have been repainted by now: one white pixel left from the old caption would
  // fail this. Blends of the new red with the black background have no green or blue, so they
  // cannot pass for white.
  EXPECT_EQ(countOf(f.lblTop.hwnd(), RGB(0xFF, 0xFF, 0xFF)), 0);
  EXPECT_GT(countOf(f.lblTop.hwnd(), RGB(0xC0, 0, 0)), 10);
  f.Unload();
}

TEST(Colours, InsideAFrameIsTheColourOfWhatTheFrameStandsOn) {
  struct Framed : TestForm {
    tk::Frame Frame1;
    tk::Label lblInside;
  } f;
  // In COLORREF order this is red 0xFF, green 0xC0, blue 0xC0, the RGB value expected of the pixel
  // below.
  f.d.backColor = 0x00C0C0FF;
  f.build = [&] {
    f.Frame1.create(f, {60, 60, 4500, 3000}, L"View / Edit Reminder");
    f.Frame1.setFont({L"Verdana", 9.75, true});
    f.lblInside.create(f.Frame1, {300, 450, 1500, 375}, L"Reminder Date");
  };
  f.Show();
  nw::test::pumpFor(100);
  // Repainted from scratch, as after being covered.
  RedrawWindow(f.hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  RECT frame;
  GetWindowRect(f.Frame1.hwnd(), &frame);
  // Three quarters across and down the frame is clear of its caption and of the label: that is
  // about 3375 by 2250 twips into it, and the label ends at 1800 by 825.
  POINT inside = {frame.left + (frame.right - frame.left) * 3 / 4, frame.top + (frame.bottom - frame.top) * 3 / 4};
  // The point came from a screen rectangle, but GetPixel on the form's DC counts from the form's
  // client corner.
  ScreenToClient(f.hwnd(), &inside);
  HDC screen = GetDC(f.hwnd());
  EXPECT_EQ(GetPixel(screen, inside.x, inside.y), RGB(0xFF, 0xC0, 0xC0));
  ReleaseDC(f.hwnd(), screen);
  // The label was given no back colour, so the value it reports is inherited through the frame
  // from the form.
  EXPECT_EQ(f.lblInside.backColor(), 0x00C0C0FFu) << "a label in the frame takes the form's colour";
  f.Unload();
}

TEST(Styles, TextBoxAndCheckBoxOptionsReachTheirWindows) {
  // Each bit in style must be set in the window and each bit in noStyle must be clear; clientEdge
  // is the sunken border, which Windows keeps in the extended style. The last option is the text
  // limit, where 0 sets none.
  struct Case {
    const char* name;
    tk::TextBox::Options options;
    LONG style, noStyle;
    bool clientEdge;
    UINT limit;
  } cases[] = {
      {"message box", {true, true, false, true, 250}, ES_MULTILINE | ES_WANTRETURN | WS_VSCROLL, ES_READONLY, true, 250},
      {"alert text", {true, true, true, false, 0}, ES_MULTILINE | WS_VSCROLL | ES_READONLY, 0, false, 0x7FFFFFFE},
      {"single line", {false, false, false, true, 20}, ES_AUTOHSCROLL, ES_MULTILINE | WS_VSCROLL, true, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    struct Boxed : TestForm {
      tk::TextBox txt;
    } f;
    // A fresh form and box for each case, because these styles are given when the box is created.
    f.build = [&] { f.txt.create(f, {120, 120, 3000, 900}, c.options); };
    f.Load();
    const LONG style = GetWindowLongW(f.txt.hwnd(), GWL_STYLE);
    // Compared with the whole mask, not with zero, so that one missing bit out of several fails
    // the case.
    EXPECT_EQ(style & c.style, c.style);
    EXPECT_EQ(style & c.noStyle, 0);
    EXPECT_EQ((GetWindowLongW(f.txt.hwnd(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE) != 0, c.clientEdge);
    const UINT limit = static_cast<UINT>(SendMessageW(f.txt.hwnd(), EM_GETLIMITTEXT, 0, 0));
    // With no limit of its own the box may report this value or a larger one, so the check is for
    // at least that much. A real limit, such as 250 or 20, must match exactly.
    if (c.limit == 0x7FFFFFFE) EXPECT_GE(limit, 0x7FFFFFFEu);
    else EXPECT_EQ(limit, c.limit);
    f.Unload();
  }
  struct Checked : TestForm {
    tk::CheckBox chk;
  } f;
  // The last argument puts the box to the right of its caption, seen below as BS_RIGHTBUTTON.
  f.build = [&] { f.chk.create(f, {120, 120, 2000, 300}, L"Remind Me Daily", true); };
  f.Load();
  EXPECT_EQ(GetWindowLongW(f.chk.hwnd(), GWL_STYLE) & BS_RIGHTBUTTON, BS_RIGHTBUTTON);
  int clicks = 0;
  f.chk.onClick = [&] { ++clicks; };
  f.chk.setValue(1);
  EXPECT_EQ(f.chk.value(), 1);
  EXPECT_EQ(clicks, 0) << "setting the value is not a click";
  // BM_CLICK acts as a user's click does: it turns the value from 1 back to 0 and runs onClick
  // once. It is sent, not posted, so both have happened when the call returns.
  SendMessageW(f.chk.hwnd(), BM_CLICK, 0, 0);
  EXPECT_EQ(f.chk.value(), 0);
  EXPECT_EQ(clicks, 1);
  f.Unload();
}

TEST(Pickers, DateAndTimeRoundTripAndBadValuesAreErrors) {
  struct Picked : TestForm {
    tk::DTPicker dtpDate, dtpTime;
  } f;
  f.build = [&] {
    // The format decides what a picker shows, not what it holds: the date picker below still gives
    // back 17:30. The last argument on the time picker asks for up-down arrows.
    f.dtpDate.create(f, {120, 120, 1755, 375}, L"dd-MMM-yyyy");
    f.dtpTime.create(f, {120, 600, 1755, 375}, L"hh:mm tt", true);
  };
  f.Show();
  EXPECT_TRUE(GetWindowLongW(f.dtpTime.hwnd(), GWL_STYLE) & DTS_UPDOWN);
  // 2024 is a leap year, so 29 February is a real date here; the same day in 2023 is refused
  // further down.
  const LocalDateTime when{{2024, 2, 29}, 17, 30, 0};
  f.dtpDate.setValue(when);
  f.dtpTime.setValue(LocalDateTime{{2000, 1, 1}, 0, 5, 0});
  EXPECT_EQ(f.dtpDate.value().date, when.date);
  EXPECT_EQ(f.dtpDate.hour(), 17);
  EXPECT_EQ(f.dtpDate.minute(), 30);
  EXPECT_EQ(f.dtpTime.hour(), 0);
  EXPECT_EQ(f.dtpTime.minute(), 5);
  // The date shows as the custom format says: day, three-letter month, year.
  wchar_t month[16] = {};
  // The month's short name is taken from the user's locale, the same place the control gets it, so
  // the expected text does not tie the test to one language.
  GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SABBREVMONTHNAME2, month, 16);
  wchar_t shown[64] = {};
  GetWindowTextW(f.dtpDate.hwnd(), shown, 64);
  EXPECT_EQ(std::wstring(shown), L"29-" + std::wstring(month) + L"-2024");
  f.dtpDate.setValue(LocalDateTime{{2024, 12, 1}, 0, 0, 0});
  GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SABBREVMONTHNAME12, month, 16);
  GetWindowTextW(f.dtpDate.hwnd(), shown, 64);
  EXPECT_EQ(std::wstring(shown), L"01-" + std::wstring(month) + L"-2024");
  GetWindowTextW(f.dtpTime.hwnd(), shown, 64);
  // Five minutes past midnight: hour 0 reads as 12 on the 12-hour clock that hh and tt ask for,
  // while hour() above still gives 0.
  EXPECT_EQ(std::wstring(shown), L"12:05 AM");
  // One value has a day its month lacks and the other an hour past 23. Both must raise error 380
  // rather than be clamped or ignored, and a call that raises nothing is reported as a failure.
  for (const LocalDateTime& bad : {LocalDateTime{{2023, 2, 29}, 0, 0, 0}, LocalDateTime{{2024, 1, 1}, 24, 0, 0}}) {
    try {
      f.dtpDate.setValue(bad);
      ADD_FAILURE() << "no error";
    } catch (const RunError& e) {
      EXPECT_EQ(e.number, 380);
    }
  }
  f.Unload();
}

TEST(Tabs, OnlyTheFrontPageShowsAndAClickOnATabBringsItsPage) {
  struct Tabbed : TestForm {
    tk::TabControl tbPages;
    tk::CommandButton cmdOne, cmdTwo;
  } f;
  f.d.width = 7000;
  f.d.height = 5000;
  f.build = [&] {
    f.tbPages.create(f, {120, 120, 6000, 4000}, {L"Reminders", L"Add New"});
    // Both buttons take the same place on their own pages, so visibility alone tells which page is
    // in front.
    f.cmdOne.create(f.tbPages.page(0), {240, 600, 1500, 375}, L"One");
    f.cmdTwo.create(f.tbPages.page(1), {240, 600, 1500, 375}, L"Two");
  };
  f.Show();
  int changes = 0;
  // Hooked up after Show, so the counter starts from a form already on the screen with its first
  // page in front.
  f.tbPages.onClick = [&] { ++changes; };
  EXPECT_EQ(f.tbPages.tab(), 0);
  EXPECT_TRUE(IsWindowVisible(f.cmdOne.hwnd()));
  EXPECT_FALSE(IsWindowVisible(f.cmdTwo.hwnd()));

  RECT r;
  // Asks the control where its second tab lies (index 1). The answer is in the control's own
  // client coordinates, which is what the mouse messages carry too.
  SendMessageW(f.tbPages.hwnd(), TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
  const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  // Posted, so that press and release pass through the message queue as real input does; nothing
  // has changed until pumpPending has delivered them.
  PostMessageW(f.tbPages.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(f.tbPages.hwnd(), WM_LBUTTONUP, 0, at);
  pumpPending();
  EXPECT_EQ(f.tbPages.tab(), 1);
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(IsWindowVisible(f.cmdOne.hwnd()));
  EXPECT_TRUE(IsWindowVisible(f.cmdTwo.hwnd()));

  f.tbPages.setTab(0);  // by the program: no click event
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(IsWindowVisible(f.cmdOne.hwnd()));
  EXPECT_FALSE(IsWindowVisible(f.cmdTwo.hwnd()));
  // Two pages make 0 and 1 the valid indexes, so 2 is the first one out of range.
  EXPECT_THROW(f.tbPages.setTab(2), RunError);
  f.Unload();
}

TEST(Tabs, ThePageThatComesToTheFrontIsPaintedWhole) {
  // A black block on the first page; on the second, a frame over the same place. On the
  // screen, nothing of the block may remain once the second page is in front: the inside of a
  // frame is the page's own background.
  struct Tabbed : TestForm {
    tk::TabControl tbPages;
    tk::Label lblBlock;
    tk::Frame Frame1;
  } f;
  f.d.width = 7000;
  f.d.height = 5000;
  f.build = [&] {
    f.tbPages.create(f, {120, 120, 6000, 4000}, {L"One", L"Two"});
    f.lblBlock.create(f.tbPages.page(0), {300, 600, 3000, 2000}, L"");
    f.lblBlock.setBackColor(0x00000000);
    f.Frame1.create(f.tbPages.page(1), {120, 480, 5000, 3000}, L"Add New Reminder");
  };
  f.Show();
  // Gives the paint messages time to run, since GetPixel reads what is on the screen at that
  // moment. The same wait follows the change of page.
  nw::test::pumpFor(100);
  RECT block;
  GetWindowRect(f.lblBlock.hwnd(), &block);
  // The middle of the block is at 1800 by 1600 twips on its page. The frame on the other page
  // covers 120 to 5120 by 480 to 3480, so the same point falls inside it, away from its caption.
  POINT middle = {(block.left + block.right) / 2, (block.top + block.bottom) / 2};
  HDC screen = GetDC(f.hwnd());
  ScreenToClient(f.hwnd(), &middle);
  EXPECT_EQ(GetPixel(screen, middle.x, middle.y), RGB(0, 0, 0));
  f.tbPages.setTab(1);
  nw::test::pumpFor(100);
  EXPECT_EQ(GetPixel(screen, middle.x, middle.y), GetSysColor(COLOR_BTNFACE));
  ReleaseDC(f.hwnd(), screen);
  f.Unload();
}

// ---- errors -----------------------------------------------------------------------------------

TEST(TrapAll, ShowsTheDescriptionOkOnlyTitledNudgewellAndAbandons) {
  // text is the message expected in the box; null means that no box may appear.
  struct Case {
    const char* name;
    std::function<void()> body;
    bool completes;
    const wchar_t* text;
  } cases[] = {
      {"run-time error", [] { throw RunError(3704, L"Operation is not allowed when the object is closed."); }, false,
       L"Operation is not allowed when the object is closed."},
      {"other exception", [] { throw std::runtime_error("disk full"); }, false, L"disk full"},
      {"no error", [] {}, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One recorder for each case, made before trapAll runs, so boxes from an earlier case are not
    // counted.
    MsgBoxRecorder boxes;
    bool after = false;
    // trapAll returns true when its body ran to the end and false when an exception left it. The
    // flag after shows that the rest of the body was skipped, not resumed.
    const bool completed = tk::trapAll([&] {
      c.body();
      after = true;
    });
    EXPECT_EQ(completed, c.completes);
    EXPECT_EQ(after, c.completes);
    if (c.text) {
      // Stops the test here unless there is exactly one box, because the next lines index the
      // first call.
      ASSERT_EQ(boxes.calls().size(), 1u);
      EXPECT_EQ(boxes.calls()[0].text, c.text);
      // Zero is MB_OK with no icon.
      EXPECT_EQ(boxes.calls()[0].flags, 0u);
      EXPECT_EQ(boxes.calls()[0].title, L"Nudgewell");
    } else {
      EXPECT_TRUE(boxes.calls().empty());
    }
  }
}

// In a child process: the box is written to stderr, where the test reads it.
void reportBoxesOnStderr() {
  // Replaces the message box, which would otherwise wait for somebody to answer it. The handler
  // writes text, flags and title between bars for the matchers, flushes because the process may
  // end straight afterwards, and answers OK.
  tk::setMsgBoxHandler([](const std::wstring& text, UINT flags, const std::wstring& title) {
    std::fprintf(stderr, "box[%ls|%u|%ls]\n", text.c_str(), flags, title.c_str());
    std::fflush(stderr);
    return IDOK;
  });
}

TEST(DispatchDeathTest, AnUntrappedErrorGetsTheStandardReportAndEndsTheProgram) {
  // The child can end in two ways that tell the outcome apart: dispatch reports the error and
  // exits with 1, or it returns, and the child prints a line and exits with 0, which fails the
  // test.
  EXPECT_EXIT(
      {
        reportBoxesOnStderr();
        tk::dispatch([] { throw RunError(9, L"Subscript out of range"); });
        std::fputs("went on\n", stderr);
        std::exit(0);
      },
      testing::ExitedWithCode(1),
      testing::AllOf(testing::HasSubstr("box[Run-time error '9':\n\nSubscript out of range|"),
                     testing::HasSubstr("|Nudgewell]"), testing::Not(testing::HasSubstr("went on"))));
}

TEST(DispatchDeathTest, AnErrorInAnEventHandlerNeverCrossesTheWindowProcedure) {
  // The click is sent, so the handler throws while the window procedure is still on the stack. The
  // error must be reported there and end the program with 1; if it were swallowed, the child would
  // reach exit(0) and fail.
  EXPECT_EXIT(
      {
        reportBoxesOnStderr();
        struct Clicked : TestForm {
          tk::CommandButton cmd;
        } f;
        f.build = [&] { f.cmd.create(f, {120, 120, 1500, 375}, L"Go"); };
        f.Show();
        f.cmd.onClick = [] { throw RunError(5, L"Invalid procedure call or argument"); };
        SendMessageW(f.cmd.hwnd(), BM_CLICK, 0, 0);
        std::exit(0);
      },
      testing::ExitedWithCode(1), testing::HasSubstr("box[Run-time error '5':\n\nInvalid procedure call or argument|"));
}

// ---- the application object ----------------------------------------------------------------------

TEST(App, PathIsTheProgramsFolderWithoutATrailingSeparator) {
  const std::wstring path = tk::AppPath();
  ASSERT_FALSE(path.empty());
  EXPECT_NE(path.back(), L'\\');
  wchar_t exe[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  const std::wstring full = exe;
  EXPECT_EQ(full.substr(0, path.size() + 1), path + L"\\");
  EXPECT_EQ(full.find(L'\\', path.size() + 1), std::wstring::npos);
}

// What the system itself makes of a date with its long-date format: the day of the week comes
// from the system's own calendar (a FILETIME round trip), not from the program's.
std::wstring systemLongDate(WORD year, WORD month, WORD day) {
  // The day of the week stays zero, as SystemTimeToFileTime ignores it; FileTimeToSystemTime then
  // works it out and fills it in.
  SYSTEMTIME in = {};
  in.wYear = year;
  in.wMonth = month;
  in.wDay = day;
  FILETIME ft;
  SYSTEMTIME st;
  // The bracketed texts match no formatted date, so a failed conversion shows up in the comparison
  // instead of passing as an empty string.
  if (!SystemTimeToFileTime(&in, &ft) || !FileTimeToSystemTime(&ft, &st)) return L"<no such date>";
  wchar_t text[200] = {};
  if (!GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_LONGDATE, &st, nullptr, text, 200, nullptr))
    return L"<no format>";
  return text;
}

TEST(App, LongDateIsTheSystemsLongDateFormat) {
  // The dates sit at edges of the calendar: 1601 is where FILETIME begins, 2000 is a leap year,
  // and 2100 is not, so its 1 March follows 28 February and a wrong leap rule would shift the
  // weekday.
  const struct {
    int year, month, day;
  } dates[] = {{2024, 3, 15}, {2024, 2, 29}, {2023, 12, 31}, {2000, 1, 1}, {1999, 12, 31},
               {2100, 3, 1}, {1970, 1, 1}, {2038, 1, 19}, {1601, 1, 1}, {9999, 12, 31}};
  for (const auto& d : dates) {
    EXPECT_EQ(tk::formatLongDate({d.year, d.month, d.day}),
              systemLongDate(static_cast<WORD>(d.year), static_cast<WORD>(d.month), static_cast<WORD>(d.day)))
        << d.year << "-" << d.month << "-" << d.day;
  }
}

TEST(App, LongDateInTheTestsLocale) {
  // The tests run in the en-US locale (cmake/wine-run); its long date is "dddd, MMMM d, yyyy".
  wchar_t locale[LOCALE_NAME_MAX_LENGTH] = {};
  GetUserDefaultLocaleName(locale, LOCALE_NAME_MAX_LENGTH);
  // The literal texts below are right in this locale alone, so the test stops here if it runs in
  // another.
  ASSERT_EQ(std::wstring(locale), L"en-US");
  EXPECT_EQ(tk::formatLongDate({2024, 3, 15}), L"Friday, March 15, 2024");
  EXPECT_EQ(tk::formatLongDate({2024, 2, 29}), L"Thursday, February 29, 2024");
  EXPECT_EQ(tk::formatLongDate({2024, 3, 16}), L"Saturday, March 16, 2024");
  EXPECT_EQ(tk::formatLongDate({2000, 1, 1}), L"Saturday, January 1, 2000");
  EXPECT_EQ(tk::formatLongDate({2023, 12, 31}), L"Sunday, December 31, 2023");
}

TEST(App, LongDateOfADateThatDoesNotExistIsAnError) {
  // A 29 February outside a leap year, a month past 12, a day past the end of April and month
  // zero. Each must raise error 13, not roll over into a neighbouring date.
  for (const Date bad : {Date{2023, 2, 29}, Date{2024, 13, 1}, Date{2024, 4, 31}, Date{2024, 0, 10}}) {
    try {
      tk::formatLongDate(bad);
      ADD_FAILURE() << "no error for " << bad.year << "-" << bad.month << "-" << bad.day;
    } catch (const RunError& e) {
      EXPECT_EQ(e.number, 13);
    }
  }
}

TEST(App, PrevInstanceSeesAnotherHolderOfTheInstanceMutex) {
  // Another copy of the program holds the session's instance mutex.
  HANDLE other = CreateMutexW(nullptr, FALSE, L"Local\\Nudgewell.Instance");
  ASSERT_NE(other, nullptr);
  EXPECT_TRUE(tk::PrevInstance());
  EXPECT_TRUE(tk::PrevInstance()) << "asked again, the same answer";
  CloseHandle(other);
}

TEST(AppDeathTest, PrevInstanceSeesACopyWhoseMutexItMayNotOpen) {
  // An elevated copy makes the mutex with a DACL that a normal process cannot open; an empty
  // DACL stands for it here. The question is asked in a fresh process, as a starting copy asks.
  SECURITY_DESCRIPTOR sd;
  ACL acl;
  ASSERT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
  // An ACL with no entries grants access to nobody, whereas a null DACL would grant it to
  // everybody. That is why the descriptor is given a real but empty list, marked as present.
  ASSERT_TRUE(InitializeAcl(&acl, sizeof acl, ACL_REVISION));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&sd, TRUE, &acl, FALSE));
  SECURITY_ATTRIBUTES sa{sizeof sa, &sd, FALSE};
  HANDLE elevated = CreateMutexW(&sa, FALSE, L"Local\\Nudgewell.Instance");
  // Read at once, before another call can overwrite it; it tells a newly made mutex from one that
  // already existed.
  const DWORD created = GetLastError();
  // The process that runs the check below finds the mutex already there and locked against it.
  if (elevated) {
    // If the mutex already existed, Windows ignores the security attributes passed with it and the
    // lock would not be in place. A null handle is let through: on Windows the death test's child
    // runs this body again from the top and is refused the mutex its parent holds.
    ASSERT_NE(created, static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << "another test holds the mutex";
  }
  EXPECT_EXIT(
      {
        HANDLE probe = CreateMutexW(nullptr, FALSE, L"Local\\Nudgewell.Instance");
        const DWORD denied = GetLastError();
        if (probe || denied != ERROR_ACCESS_DENIED) std::exit(2);  // the set-up did not lock it
        std::exit(tk::PrevInstance() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  if (elevated) CloseHandle(elevated);
}

TEST(App, HourglassHoldsWhileThePointerIs11) {
  TestForm f;
  f.Show();
  const HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
  tk::setMousePointer(11);
  EXPECT_EQ(tk::mousePointer(), 11);
  // Starts from the arrow, so an hourglass found afterwards must have been set by the form's
  // answer to WM_SETCURSOR.
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  SendMessageW(f.hwnd(), WM_SETCURSOR, reinterpret_cast<WPARAM>(f.hwnd()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(GetCursor(), wait);
  // Pointer 0 ends the hourglass. The setting belongs to the application, not to the form, so
  // leaving it at 11 would carry over into later tests.
  tk::setMousePointer(0);
  SendMessageW(f.hwnd(), WM_SETCURSOR, reinterpret_cast<WPARAM>(f.hwnd()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_NE(GetCursor(), wait);
  f.Unload();
}

TEST(App, SeamsStandInForTheBeepAndTheChime) {
  int beeps = 0;
  std::wstring played;
  tk::setBeepHandler([&] { ++beeps; });
  tk::setChimeHandler([&](const std::wstring& path) { played = path; });
  tk::Beep();
  tk::PlayChime(L"C:\\x\\chimes.wav");
  // The handlers refer to local variables of this test, so they must be taken out before it ends.
  // This also brings back the real chime, which the next test needs.
  tk::setBeepHandler(nullptr);
  tk::setChimeHandler(nullptr);
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(played, L"C:\\x\\chimes.wav");
}

// What the chime asks of the sound library: to play the file without waiting (the window goes
// on meanwhile), the system's default sound in place of a missing or unplayable file, and
// nothing while a chime still plays; a stop asks it to stop.
TEST(App, TheChimePlaysWithoutWaitingAndYieldsToOneStillPlaying) {
  struct Call {
    std::wstring sound;
    bool stop;
    DWORD flags;
  };
  std::vector<Call> calls;
  bool playing = false;
  tk::setSoundPlayer([&](const wchar_t* sound, DWORD flags) -> BOOL {
    calls.push_back({sound ? sound : L"", sound == nullptr, flags});
    if (!sound) {
      playing = false;
      return TRUE;
    }
    if (playing && (flags & SND_NOSTOP)) return FALSE;
    playing = true;
    return TRUE;
  });
  const bool first = tk::PlayChime(L"C:\\x\\chimes.wav");
  const bool second = tk::PlayChime(L"C:\\x\\chimes.wav");
  tk::StopChime();
  const bool third = tk::PlayChime(L"C:\\x\\chimes.wav");
  tk::StopChime();
  tk::setSoundPlayer({});
  EXPECT_TRUE(first);
  EXPECT_FALSE(second) << "a chime still playing was cut or overlapped";
  EXPECT_TRUE(third) << "the stop did not end the chime";
  ASSERT_EQ(calls.size(), 5u);
  for (const Call& c : calls) {
    if (c.stop) continue;
    EXPECT_EQ(c.sound, L"C:\\x\\chimes.wav");
    EXPECT_TRUE(c.flags & SND_FILENAME);
    EXPECT_TRUE(c.flags & SND_ASYNC) << "the chime waits for its end";
    EXPECT_FALSE(c.flags & SND_NODEFAULT) << "a missing file would play nothing";
    EXPECT_TRUE(c.flags & SND_NOSTOP);
  }
  EXPECT_TRUE(calls[2].stop);
  EXPECT_TRUE(calls[4].stop);
}

// The sound library comes in with the first real chime, and not before: a program that never
// chimes never carries it. A missing file plays the system's default sound, so any path will do.
TEST(App, TheFirstRealChimeLoadsTheSoundLibrary) {
  // Holds only if nothing earlier in this process has played a real chime or otherwise loaded the
  // library; the test above keeps to that by using a handler.
  ASSERT_EQ(GetModuleHandleW(L"winmm.dll"), nullptr) << "loaded before anything chimed";
  tk::PlayChime(L"C:\\no such folder\\chimes.wav");
  EXPECT_NE(GetModuleHandleW(L"winmm.dll"), nullptr);
}

}  // namespace
