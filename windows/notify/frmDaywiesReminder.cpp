#include "windows/notify/frmDaywiesReminder.h"

#include <algorithm>

#include "base/Clock.h"
#include "base/ResourceIds.h"
#include "store/General.h"
#include "toolkit/App.h"
#include "toolkit/Errors.h"
#include "toolkit/Icons.h"
#include "windows/manager/frmReminders.h"
#include "windows/notify/TodayReminders.h"

FrmDaywiesReminder frmDaywiesReminder;

namespace {
constexpr COLORREF kGrey = 0x00E0E0E0;
constexpr COLORREF kListRed = 0x000000C0;
constexpr COLORREF kHintColor = 0x00404080;
const tk::Font kArialBold{L"Arial", 9.75, true};

// The designed outer size, and the right and bottom edges of what the window shows (the list
// and the rings, in twips from the client area's corner) plus the 30-twip margin the controls
// keep on the left and at the top.
constexpr int kDesignWidth = 10095, kDesignHeight = 5145;
constexpr int kContentWidth = 30 + 10035 + 30, kContentHeight = 4560 + 480 + 30;

// Once a title bar and a frame are taken off the designed outer size, the hint line and the
// rings beside it would lie below the bottom edge and the list's right border beyond the right
// one. The window grows just enough for its client area to hold them; it never shrinks.
void fitOuterSize(tk::FormDesign& d) {
  const SIZE frame = tk::frameTwips(d);
  d.width = std::max<int>(kDesignWidth, kContentWidth + frame.cx);
  d.height = std::max<int>(kDesignHeight, kContentHeight + frame.cy);
}
}  // namespace

// The window's own notepad icon and the rings of Image1. They are loaded once and kept for the
// life of the program, because the window and the picture only borrow them.
struct FrmDaywiesReminder::Icons {
  tk::WindowIcons notepad;
  UniqueIcon rings;
};

FrmDaywiesReminder::FrmDaywiesReminder() = default;
FrmDaywiesReminder::~FrmDaywiesReminder() = default;

tk::FormDesign FrmDaywiesReminder::design() {
  if (!icons_) {
    icons_ = std::make_unique<Icons>();
    icons_->notepad.loadOnce(kNotepadIconId);
    icons_->rings = tk::loadIconResource(kRingsIconId, 32);
  }
  tk::FormDesign d;
  d.caption = L"Today's Reminders";
  d.border = tk::FormDesign::Border::FixedSingle;
  d.controlBox = true;
  d.minButton = false;
  d.maxButton = false;
  d.showInTaskbar = true;
  d.startUp = tk::FormDesign::StartUp::CenterScreen;
  d.backColor = kGrey;
  d.iconBig = icons_->notepad.bigIcon.get();
  d.iconSmall = icons_->notepad.smallIcon.get();
  fitOuterSize(d);
  return d;
}

void FrmDaywiesReminder::createControls() {
  Label1.create(*this, {30, 30, 1455, 255}, L"Reminders For");
  Label1.setFont(kArialBold);
  Label1.setBackColor(kGrey);

  Label2.create(*this, {1500, 30, 7575, 255}, L"");
  Label2.setFont(kArialBold);
  Label2.setBackColor(kGrey);

  tk::ListView::Options list;
  list.checkBoxes = false;
  list.fullRowSelect = true;   // a row reads as one reminder
  list.gridLines = false;
  lstReminders.create(*this, {30, 330, 10035, 4155}, list);
  lstReminders.addColumn(L"Reminder", 6000);
  lstReminders.addColumn(L"Reminder Time", 1800);
  lstReminders.setFont(kArialBold);
  lstReminders.setForeColor(kListRed);
  lstReminders.setBackColor(kGrey);

  Label3.create(*this, {60, 4680, 6345, 255},
                L"Double Click Icon in right corner to Check / Add / Edit Reminders.");
  Label3.setFont(kArialBold);
  Label3.setForeColor(kHintColor);
  Label3.setBackColor(kGrey);

  Image1.create(*this, {6510, 4560, 480, 480}, icons_->rings.get());

  Command1.create(*this, {7320, 4590, 2685, 465}, L"View All / Add / Edit");
  Command1.setFont({L"Verdana", 9.75, true});
  Command1.setVisible(false);
  Command1.onClick = [this] { Command1_Click(); };
}

void FrmDaywiesReminder::Form_Load() {
  getReminders();
  Label2.setCaption(tk::formatLongDate(today()));
}

void FrmDaywiesReminder::getReminders() {
  tk::trapAll([this] {
    // Everything is read before the list changes, so a failing database leaves it as it was.
    const std::vector<nw::notify::TodayRow> rows = nw::notify::readTodayRows(sConnString, today());
    lstReminders.clear();
    if (rows.empty()) return;
    {
      tk::ListView::BulkFill fill(lstReminders);
      for (const nw::notify::TodayRow& row : rows) {
        const int index = lstReminders.addItem(row.text);
        if (row.bold) lstReminders.setItemBold(index, true);
        fill.setNewCell(index, 1, row.time);
      }
    }
    lstReminders.refresh();
    lstReminders.ensureVisible(1);
  });
}

void FrmDaywiesReminder::Command1_Click() { frmReminders.Show(1); }

void FrmDaywiesReminder::Form_Cancel() { Unload(); }
