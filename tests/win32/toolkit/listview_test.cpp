// The list view: items from 1 with sub-items, check boxes, the selected item, per-item bold
// and colour on the item's own column only, double-click, and a large fill.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <vector>

#include "base/RunError.h"
#include "tests/win32/support/Win32Test.h"
#include "tests/win32/toolkit/TestForm.h"
#include "toolkit/Controls.h"
#include "toolkit/Internal.h"

using nw::test::pumpPending;
using nw::test::TestForm;

namespace {

struct ListForm : TestForm {
  tk::ListView lstItems;
  // Read when build runs, so a test can change the options between constructing the form and
  // showing it.
  tk::ListView::Options options;
  ListForm() {
    d.width = 9000;
    d.height = 6000;
    options.checkBoxes = true;
    build = [this] {
      lstItems.create(*this, {120, 120, 8400, 4800}, options);
      lstItems.addColumn(L"Reminder", 3200);
      lstItems.addColumn(L"Reminder Date", 2800);
      lstItems.addColumn(L"Daily", 1400);
    };
  }
};

struct Row {
  const wchar_t* text;
  const wchar_t* date;
  const wchar_t* daily;
  bool bold;
  // CLR_INVALID stands for no colour of its own; such a row is expected to report the list's
  // foreColor.
  COLORREF fore;
};
const Row kRows[] = {
    {L"Dentist...", L"Friday, March 15, 2024", L"", true, CLR_INVALID},
    {L"Water the plants...", L"", L"Daily", false, 0x000000FF},
    {L"Call home...", L"Saturday, March 16, 2024", L"", true, CLR_INVALID},
};

// Uses the index addItem returns for the further calls. Bold and colour are set only where a row
// asks for them, so the other rows test the defaults.
void fill(tk::ListView& list) {
  for (const Row& r : kRows) {
    const int i = list.addItem(r.text);
    list.setSubItem(i, 1, r.date);
    list.setSubItem(i, 2, r.daily);
    if (r.bold) list.setItemBold(i, true);
    if (r.fore != CLR_INVALID) list.setItemForeColor(i, r.fore);
  }
}

TEST(ListView, ItemsCountFromOneAndKeepTheirOrderTextsAndStyles) {
  ListForm f;
  f.Show();
  fill(f.lstItems);
  ASSERT_EQ(f.lstItems.count(), 3);
  for (int i = 1; i <= 3; ++i) {
    // The list counts from 1 and the array from 0, so item 3 is compared with kRows[2].
    const Row& r = kRows[i - 1];
    SCOPED_TRACE(i);
    EXPECT_EQ(f.lstItems.itemText(i), r.text);
    EXPECT_EQ(f.lstItems.itemText(i, 1), r.date);
    EXPECT_EQ(f.lstItems.itemText(i, 2), r.daily);
    EXPECT_EQ(f.lstItems.itemBold(i), r.bold);
    EXPECT_EQ(f.lstItems.itemForeColor(i), r.fore == CLR_INVALID ? f.lstItems.foreColor() : r.fore);
    EXPECT_FALSE(f.lstItems.checked(i));
  }
  // Row 1 of the window is the first item added, whatever its text.
  LVITEMW raw = {};
  wchar_t buffer[64] = {};
  raw.pszText = buffer;
  raw.cchTextMax = 64;
  // Asks the window itself, whose rows count from 0; the zeroed iSubItem selects the item's own
  // column.
  SendMessageW(f.lstItems.hwnd(), LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&raw));
  EXPECT_STREQ(buffer, kRows[0].text);

  f.lstItems.clear();
  EXPECT_EQ(f.lstItems.count(), 0);
  EXPECT_EQ(f.lstItems.addItem(L"again"), 1);
  // Item 1 was bold before the clear, so a style left behind at that index would show up here.
  EXPECT_FALSE(f.lstItems.itemBold(1)) << "a cleared list keeps no styles";
  f.Unload();
}

TEST(ListView, CheckBoxesAndSelectionByIndex) {
  ListForm f;
  f.Show();
  fill(f.lstItems);
  f.lstItems.setChecked(2, true);
  EXPECT_FALSE(f.lstItems.checked(1));
  EXPECT_TRUE(f.lstItems.checked(2));
  EXPECT_FALSE(f.lstItems.checked(3));
  // Item 2 is row 1 to the window. The state image number sits from bit 12 upwards, and for list
  // view check boxes 1 means unticked and 2 ticked.
  const UINT state = static_cast<UINT>(SendMessageW(f.lstItems.hwnd(), LVM_GETITEMSTATE, 1, LVIS_STATEIMAGEMASK));
  EXPECT_EQ(state >> 12, 2u) << "the list's own tick";

  // 0 means that nothing is selected; ticking item 2 must not have selected it.
  EXPECT_EQ(f.lstItems.selectedIndex(), 0);
  f.lstItems.select(3);
  EXPECT_EQ(f.lstItems.selectedIndex(), 3);
  // Starting from -1 searches from the first row. The answer counts from 0, so item 3 comes back
  // as 2.
  EXPECT_EQ(SendMessageW(f.lstItems.hwnd(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 2);
  f.lstItems.select(1);
  EXPECT_EQ(f.lstItems.selectedIndex(), 1);
  f.Unload();
}

TEST(ListView, IndexesOutsideTheListAreErrors) {
  ListForm f;
  f.Show();
  fill(f.lstItems);
  // Three items make 1 to 3 the valid indexes. The calls try 0, just past the end, a negative one
  // and one far outside, through both reading and writing methods.
  const std::function<void()> calls[] = {
      [&] { f.lstItems.itemText(0); },         [&] { f.lstItems.itemText(4); },
      [&] { f.lstItems.setItemBold(4, true); }, [&] { f.lstItems.checked(-1); },
      [&] { f.lstItems.setSubItem(9, 1, L"x"); },
  };
  for (const auto& call : calls) {
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const RunError& e) {
      EXPECT_EQ(e.number, 35600);
    }
  }
  f.Unload();
}

// The limits leave out pale edge pixels from text smoothing: pure red 255,0,0 counts, while a half
// blend with white such as 255,128,128 does not.
bool isRed(COLORREF c) { return GetRValue(c) > 160 && GetGValue(c) < 90 && GetBValue(c) < 90; }
// Black adds up to 0 and passes, but pure red adds up to 255 and does not, so red text is never
// counted as dark ink.
bool isDark(COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c) < 240; }

TEST(ListView, BoldAndColourApplyToTheItemsOwnColumnOnly) {
  ListForm f;
  // Has to come before Show, as the options are used when the list is created.
  f.options.checkBoxes = false;
  f.Show();
  f.lstItems.setFont({L"Arial", 14, false});
  f.lstItems.setForeColor(0x00000000);
  f.lstItems.setBackColor(0x00FFFFFF);
  const int red = f.lstItems.addItem(L"WWWWWW");
  f.lstItems.setSubItem(red, 1, L"WWWWWW");
  f.lstItems.setItemForeColor(red, 0x000000FF);
  const int bold = f.lstItems.addItem(L"WWWWWW");
  f.lstItems.setSubItem(bold, 1, L"WWWWWW");
  f.lstItems.setItemBold(bold, true);

  const HWND list = f.lstItems.hwnd();
  // LVM_GETSUBITEMRECT reads its input from the rectangle it fills: the column in top and the
  // wanted part in left. For column 0 LVIR_BOUNDS would cover the whole row, so the label part is
  // asked for instead.
  auto cell = [&](int index, int column) {
    RECT r = {};
    r.top = column;
    r.left = column == 0 ? LVIR_LABEL : LVIR_BOUNDS;
    SendMessageW(list, LVM_GETSUBITEMRECT, index - 1, reinterpret_cast<LPARAM>(&r));
    return r;
  };
  const nw::test::ClientPixels px = nw::test::captureClient(list);
  ASSERT_GT(px.width, 0);

  EXPECT_GT(px.count(cell(red, 0), isRed), 20) << "the item's own text is red";
  EXPECT_EQ(px.count(cell(red, 1), isRed), 0) << "its sub-item keeps the list's colour";
  EXPECT_GT(px.count(cell(red, 1), isDark), 20);
  const int boldInk = px.count(cell(bold, 0), isDark);
  const int plainInk = px.count(cell(bold, 1), isDark);
  // Bold must give over an eighth more dark pixels than the plain text: with 800 plain ones, at
  // least 901.
  EXPECT_GT(boldInk, plainInk + plainInk / 8) << "the same text, bold in the item's column only";
  f.Unload();
}

TEST(ListView, DoubleClickRaisesTheEvent) {
  ListForm f;
  f.Show();
  fill(f.lstItems);
  int clicks = 0;
  f.lstItems.onDblClick = [&] { ++clicks; };
  // The first field of RECT is left, where LVM_GETITEMRECT expects the code of the wanted part.
  // Row 1 in the call below is item 2.
  RECT r = {LVIR_LABEL};
  SendMessageW(f.lstItems.hwnd(), LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
  const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  // Posts the whole sequence of a real double click. The messages are queued rather than sent
  // because a list view may itself wait for the next mouse message while handling a button press.
  for (UINT msg : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP})
    PostMessageW(f.lstItems.hwnd(), msg, msg == WM_LBUTTONUP ? 0 : MK_LBUTTON, at);
  pumpPending();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(f.lstItems.selectedIndex(), 2) << "the double-clicked row is selected";
  f.Unload();
}

TEST(ListView, TooltipShowsWhenTheMouseRestsOnTheList) {
  ListForm f;
  f.Show();
  fill(f.lstItems);
  const std::wstring tip = L"Double Click Item to see Description or Edit it.";
  f.lstItems.setToolTip(tip);
  // The handle is kept in a local so that the last check can ask, after Unload, whether the window
  // is gone.
  const HWND tooltip = f.impl()->tooltip.get();
  ASSERT_NE(tooltip, nullptr);
  EXPECT_EQ(SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0), 1);

  RECT r;
  GetClientRect(f.lstItems.hwnd(), &r);
  POINT at = {r.right / 2, r.bottom / 2};
  POINT onScreen = at;
  ClientToScreen(f.lstItems.hwnd(), &onScreen);
  // The real pointer is moved too, so that it agrees with the posted mouse message while the
  // tooltip's delay runs.
  SetCursorPos(onScreen.x, onScreen.y);
  PostMessageW(f.lstItems.hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
  EXPECT_TRUE(nw::test::pumpUntil([&] { return IsWindowVisible(tooltip) != 0; }, 5000));

  wchar_t text[80] = {};
  TTTOOLINFOW ti = {};
  // The V2 size leaves out the last field of the structure, which older versions of the common
  // controls do not accept.
  ti.cbSize = TTTOOLINFOW_V2_SIZE;
  ti.hwnd = f.hwnd();
  // The tool is looked up by the form's window together with the list's handle as its id; both
  // must match for the text to be found.
  ti.uId = reinterpret_cast<UINT_PTR>(f.lstItems.hwnd());
  ti.lpszText = text;
  SendMessageW(tooltip, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&ti));
  EXPECT_EQ(std::wstring(text), tip);
  f.Unload();
  EXPECT_FALSE(IsWindow(tooltip));
}

TEST(ListView, TenThousandItemsInOneUpdate) {
  ListForm f;
  f.Show();
  f.lstItems.beginUpdate();
  f.lstItems.reserve(10000);
  for (int i = 1; i <= 10000; ++i) {
    const int at = f.lstItems.addItem(L"item " + std::to_wstring(i));
    ASSERT_EQ(at, i);
    f.lstItems.setSubItem(at, 1, L"sub");
    // Odd items turn bold, so 9999 must be bold and 10000 not; the two checks at the end would
    // catch styles shifted by one row.
    if (i % 2) f.lstItems.setItemBold(at, true);
  }
  f.lstItems.endUpdate();
  EXPECT_EQ(f.lstItems.count(), 10000);
  EXPECT_EQ(SendMessageW(f.lstItems.hwnd(), LVM_GETITEMCOUNT, 0, 0), 10000);
  EXPECT_EQ(f.lstItems.itemText(10000), L"item 10000");
  EXPECT_TRUE(f.lstItems.itemBold(9999));
  EXPECT_FALSE(f.lstItems.itemBold(10000));
  f.lstItems.ensureVisible(10000);
  f.Unload();
}

// The WM_SETREDRAW switches a window is sent, in order.
struct RedrawLog {
  std::vector<WPARAM> switches;
  // The log's address travels as the subclass reference data. Each message is passed on, so
  // recording does not stop the list from switching its drawing.
  static LRESULT CALLBACK proc(HWND h, UINT msg, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR self) {
    if (msg == WM_SETREDRAW) reinterpret_cast<RedrawLog*>(self)->switches.push_back(w);
    return DefSubclassProc(h, msg, w, l);
  }
};

// A bulk fill puts the cells in without drawing, and the list draws again when the fill ends,
// also when an error stops it in the middle: the list would otherwise stay blank for good.
TEST(ListView, BulkFillDrawsAgainWhenItEndsEvenByAnError) {
  ListForm f;
  f.Show();
  RedrawLog log;
  // Installed before the fill is constructed, otherwise the first switch to FALSE would be missed.
  ASSERT_TRUE(SetWindowSubclass(f.lstItems.hwnd(), &RedrawLog::proc, 1, reinterpret_cast<DWORD_PTR>(&log)));
  try {
    tk::ListView::BulkFill fill(f.lstItems);
    const int at = f.lstItems.addItem(L"Dentist...");
    fill.setNewCell(at, 1, L"Friday, March 15, 2024");
    fill.setNewCell(at, 2, L"");
    EXPECT_EQ(log.switches, std::vector<WPARAM>{FALSE});
    // Unwinding destroys the fill before the handler is entered, so the TRUE is already logged
    // when the check after the catch runs.
    throw RunError(errProvider, L"The database file is damaged.");
  } catch (const RunError&) {
  }
  EXPECT_EQ(log.switches, (std::vector<WPARAM>{FALSE, TRUE}));
  // The log is declared after the form and dies first, so the subclass must go before its pointer
  // dangles.
  RemoveWindowSubclass(f.lstItems.hwnd(), &RedrawLog::proc, 1);
  ASSERT_EQ(f.lstItems.count(), 1);
  EXPECT_EQ(f.lstItems.itemText(1, 1), L"Friday, March 15, 2024");
  EXPECT_EQ(f.lstItems.itemText(1, 2), L"");
  f.Unload();
}

}  // namespace
