// Loading and unloading a form with every kind of control gives back every window, font and
// brush it took.
#include <gtest/gtest.h>

#include "tests/win32/support/Win32Test.h"
#include "tests/win32/toolkit/TestForm.h"
#include "toolkit/Controls.h"

using nw::test::guiCounts;
using nw::test::TestForm;

namespace {

// The controls are members and so outlive each load, while their windows are made inside build;
// this lets one form object be shown and unloaded again and again.
struct EverythingForm : TestForm {
  tk::Label lblTitle, lblSwatch;
  tk::CommandButton cmdSave;
  tk::CheckBox chkDaily;
  tk::TextBox txtMessage;
  tk::Frame Frame1;
  tk::Line Line1;
  tk::Image Image1;
  tk::ListView lstItems;
  tk::DTPicker dtpDate, dtpTime;
  tk::TabControl tbPages;
  tk::Timer tmrTick;
  EverythingForm() {
    d.width = 10000;
    d.height = 7000;
    d.backColor = 0x00C0C0FF;
    // With a null instance LoadIconW hands out a shared system icon, which needs no matching
    // destroy call.
    d.iconBig = LoadIconW(nullptr, IDI_APPLICATION);
    build = [this] {
      // The tab control comes first because the controls below take its pages as their parents;
      // Frame1 likewise has to exist before the pickers, text box and check box inside it.
      tbPages.create(*this, {120, 120, 9000, 5000}, {L"One", L"Two"});
      lblTitle.create(tbPages.page(0), {120, 480, 3000, 400}, L"Your Reminder !", tk::Label::Align::Center);
      lblTitle.setFont({L"Times New Roman", 20.25, true});
      lblTitle.setForeColor(0x000000C0);
      lblSwatch.create(tbPages.page(0), {3300, 480, 135, 135}, L"");
      lblSwatch.setBackColor(0x000000FF);
      lstItems.create(tbPages.page(0), {120, 1000, 6000, 2500}, tk::ListView::Options{true});
      lstItems.addColumn(L"Reminder", 3000);
      lstItems.setFont({L"Verdana", 9, false});
      lstItems.setBackColor(0x00E0E0E0);
      lstItems.setToolTip(L"Double Click Item to see Description or Edit it.");
      // Items count from 1 and the even ones turn bold, so ten of the twenty rows use bold and ten
      // the plain list font.
      for (int i = 1; i <= 20; ++i) {
        lstItems.addItem(L"item");
        lstItems.setItemBold(i, i % 2 == 0);
      }
      Frame1.create(tbPages.page(1), {120, 480, 8000, 4000}, L"Add New Reminder");
      Frame1.setFont({L"MS Sans Serif", 9.75, true});
      dtpDate.create(Frame1, {300, 300, 1755, 375}, L"dd-MMM-yyyy");
      dtpTime.create(Frame1, {300, 800, 1755, 375}, L"hh:mm tt", true);
      tk::TextBox::Options o;
      o.multiLine = true;
      o.verticalScroll = true;
      txtMessage.create(Frame1, {300, 1300, 5000, 1000}, o);
      txtMessage.setBackColor(0x00C0E0FF);
      chkDaily.create(Frame1, {300, 2500, 2000, 300}, L"Remind Me Daily", true);
      chkDaily.setForeColor(0x000000FF);
      cmdSave.create(*this, {120, 5300, 1500, 375}, L"Save");
      cmdSave.setFont({L"Verdana", 9.75, true});
      Line1.create(*this, 0, 5250, 9000, 5250, 5, 0x008080FF);
      Image1.create(*this, {2000, 5300, 480, 480}, LoadIconW(nullptr, IDI_APPLICATION));
      tmrTick.create(*this, 400, true);
    };
  }
};

TEST(Resources, LoadAndUnloadTwoHundredTimesLeavesTheCountsWhereTheyWere) {
  EverythingForm f;
  // One cycle first: the system keeps some things (classes, theme data) from the first use.
  f.Show();
  nw::test::pumpFor(50);
  f.Unload();
  nw::test::pumpFor(50);
  // The baseline is read with the form unloaded and the pending messages handled, the same state
  // in which the closing count is taken.
  const nw::test::GuiCounts before = guiCounts();

  // Repetition makes a small leak stand out: one brush lost per load would add 200 objects by the
  // end.
  constexpr int kRounds = 200;
  nw::test::GuiCounts loaded{};
  for (int i = 0; i < kRounds; ++i) {
    f.Show();
    nw::test::pumpPending();
    // One reading while the form is up is enough, as it only serves to prove below that the
    // counters react to a loaded form.
    if (i == 0) loaded = guiCounts();
    f.Unload();
  }
  nw::test::pumpFor(50);
  const nw::test::GuiCounts after = guiCounts();

  // The counts can see a loaded form at all: its fonts, brushes and windows.
  EXPECT_GT(loaded.toolkitGdiObjects, before.toolkitGdiObjects);
  EXPECT_GT(loaded.gdiObjects, before.gdiObjects);
  // The margin of 10 asks for more than the form's own window, so the controls' windows must be in
  // the count too.
  EXPECT_GT(loaded.threadWindows, before.threadWindows + 10);
  nw::test::expectNoGrowth(before, after, kRounds);
}

}  // namespace
