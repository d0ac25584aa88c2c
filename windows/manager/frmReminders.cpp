#include "windows/manager/frmReminders.h"

#include <commctrl.h>

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

#include "base/Clock.h"
#include "base/RunError.h"
#include "store/General.h"
#include "toolkit/App.h"
#include "toolkit/Errors.h"
#include "toolkit/Icons.h"
#include "windows/manager/ReminderChanges.h"
#include "windows/manager/ReminderEntry.h"
#include "windows/manager/ReminderList.h"
#include "windows/manager/WindowDesign.h"
#include "windows/manager/frmReminderEdit.h"

FrmReminders frmReminders;

namespace {

using nw::manager::kRed;
using nw::manager::kVerdana9;
using nw::manager::kVerdana975Bold;
constexpr COLORREF kWindowText = 0x80000008;
constexpr COLORREF kListBack = 0x00E0E0E0;
using nw::manager::kTitle;
constexpr const wchar_t* kListTip = L"Double Click Item to see Description or Edit it.";

const tk::Font kSansBold{L"MS Sans Serif", 9.75, true};
const tk::Font kVerdana9Bold{L"Verdana", 9, true};
const tk::Font kVerdana975{L"Verdana", 9.75, false};

// The designed client area. The window's border is sizable: the tab control and the list grow
// with it, the legend and the buttons under the list and the status line keep to the bottom,
// the buttons to the right; it never gets smaller than designed.
constexpr int kDesignWidth = 10005, kDesignHeight = 5865;
constexpr TwipsRect kTabs{120, 120, 9765, 5175};
constexpr TwipsRect kList{120, 480, 9495, 4095};        // on the "Reminders" tab
constexpr TwipsRect kRedSwatch{360, 4680, 135, 135};
constexpr TwipsRect kDisabledCaption{600, 4680, 1095, 255};
constexpr TwipsRect kTextSwatch{1440, 4680, 135, 135};
constexpr TwipsRect kActiveCaption{1680, 4680, 735, 255};
constexpr TwipsRect kRefresh{6120, 4680, 1575, 375};
constexpr TwipsRect kDelete{7830, 4680, 1665, 375};
constexpr TwipsRect kStatus{120, 5310, 6255, 495};
constexpr TwipsRect kHide{7080, 5400, 1095, 375};
constexpr TwipsRect kExit{8400, 5400, 1455, 375};

TwipsRect grown(TwipsRect r, int dx, int dy) { return {r.left, r.top, r.width + dx, r.height + dy}; }
TwipsRect lowered(TwipsRect r, int dy) { return {r.left, r.top + dy, r.width, r.height}; }
TwipsRect loweredRight(TwipsRect r, int dx, int dy) { return {r.left + dx, r.top + dy, r.width, r.height}; }

}  // namespace

struct FrmReminders::Icons {
  tk::WindowIcons notepad;
};

FrmReminders::FrmReminders() : icons_(std::make_unique<Icons>()) {}
FrmReminders::~FrmReminders() = default;

tk::FormDesign FrmReminders::design() {
  tk::FormDesign d = nw::manager::notepadWindowDesign(
      icons_->notepad, {tk::FormDesign::Border::Sizable, /*minButton=*/true, /*showInTaskbar=*/true,
                        tk::FormDesign::StartUp::CenterScreen, kDesignWidth, kDesignHeight});
  d.noSmallerThanDesign = true;
  return d;
}

void FrmReminders::createControls() {
  // The tab control comes first: its pages must exist before anything can be put on them. The
  // keyboard's round is set at the end.
  tbReminder.create(*this, kTabs, {L"Reminders", L"Add New"});
  createListPage(tbReminder.page(0));
  createAddPage(tbReminder.page(1));
  createWindowControls();

  // The focus goes round: cmdRefresh, cmdDelete, the "Add New" fields, cmdHide, the tab strip,
  // lstReminders. The controls of the tab that is not in front are passed over.
  std::vector<tk::Control*> order{&cmdRefresh, &cmdDelete};
  const std::vector<tk::Control*> entry = fields.tabOrder();
  order.insert(order.end(), entry.begin(), entry.end());
  order.insert(order.end(), {&cmdHide, &tbReminder, &lstReminders});
  setTabOrder(order);
}

void FrmReminders::createListPage(tk::Parent& listPage) {
  tk::ListView::Options list;
  list.checkBoxes = true;
  list.fullRowSelect = true;        // a row reads as one reminder
  list.gridLines = false;
  list.showSelectionAlways = true;  // the edit window works on the selected row
  lstReminders.create(listPage, kList, list);
  lstReminders.addColumn(L"Reminder", 3200);
  lstReminders.addColumn(L"Reminder Date", 2800);
  lstReminders.addColumn(L"Reminder Time", 1800);
  lstReminders.addColumn(L"Daily", 1440);
  lstReminders.setFont(kVerdana9);
  lstReminders.setForeColor(kWindowText);
  lstReminders.setBackColor(kListBack);
  lstReminders.setToolTip(kListTip);
  lstReminders.onDblClick = [this] { lstReminders_DblClick(); };

  cmdRefresh.create(listPage, kRefresh, L"Refresh");
  cmdRefresh.setFont(kVerdana9Bold);
  cmdRefresh.onClick = [this] { cmdRefresh_Click(); };

  cmdDelete.create(listPage, kDelete, L"Delete Checked");
  cmdDelete.setFont(kVerdana9Bold);
  cmdDelete.onClick = [this] { cmdDelete_Click(); };

  // The colour legend: the swatches show only their fill.
  Label4[0].create(listPage, kRedSwatch, L"");
  Label4[0].setBackColor(kRed);
  Label6.create(listPage, kDisabledCaption, L"Disabled");
  Label5.create(listPage, kTextSwatch, L"");
  Label5.setBackColor(kWindowText);
  Label7.create(listPage, kActiveCaption, L"Active");
}

void FrmReminders::createAddPage(tk::Parent& addPage) {
  Frame1.create(addPage, {360, 600, 9015, 3975}, L"Add New Reminder");
  Frame1.setFont(kSansBold);

  fields.create(Frame1, {.dateLabel = {1260, 690, 1500, 240},
                         .date = {3150, 690, 1755, 375},
                         .timeLabel = {1260, 1290, 1500, 240},
                         .time = {3150, 1140, 1755, 375},
                         .messageLabel = {1260, 1770, 1500, 240},
                         .message = {3150, 1590, 5145, 1095},
                         .daily = {1260, 2790, 2175, 255},
                         .repeatLabel = {3660, 2800},
                         .repeat = {4500, 2745, 2100, 330},
                         .save = {3390, 3300, 2085, 375},
                         .labelsSizedToText = true,
                         .messageLimit = static_cast<int>(nw::manager::kMaxTextUnits),
                         .font = kVerdana975,
                         .saveFont = kVerdana975Bold});
  cmdSave.onClick = [this] { cmdSave_Click(); };
}

void FrmReminders::createWindowControls() {
  cmdHide.create(*this, kHide, L"Hide Me");
  cmdHide.setFont(kSansBold);
  cmdHide.onClick = [this] { cmdHide_Click(); };

  lblStatus.create(*this, kStatus, L"");
  lblStatus.setFont(kSansBold);

  cmdExit.create(*this, kExit, L"Exit");
  cmdExit.setFont(kSansBold);
  cmdExit.setVisible(false);
  cmdExit.onClick = [this] { cmdExit_Click(); };
}

void FrmReminders::Form_Load() {
  getReminders();
  tbReminder.setTab(0);
  const LocalDateTime now = clockNow();
  dtpReminderDate.setValue(LocalDateTime{now.date, 0, 0, 0});
  dtpReminderTime.setValue(now);
}

void FrmReminders::Form_Resize() {
  // Only larger: the window stops at its designed size, give or take a pixel's rounding.
  const int dx = std::max(0, scaleWidth() - kDesignWidth);
  const int dy = std::max(0, scaleHeight() - kDesignHeight);
  tbReminder.move(grown(kTabs, dx, dy));
  lstReminders.move(grown(kList, dx, dy));
  Label4[0].move(lowered(kRedSwatch, dy));
  Label6.move(lowered(kDisabledCaption, dy));
  Label5.move(lowered(kTextSwatch, dy));
  Label7.move(lowered(kActiveCaption, dy));
  cmdRefresh.move(loweredRight(kRefresh, dx, dy));
  cmdDelete.move(loweredRight(kDelete, dx, dy));
  lblStatus.move(lowered(kStatus, dy));
  cmdHide.move(loweredRight(kHide, dx, dy));
  cmdExit.move(loweredRight(kExit, dx, dy));
  lstReminders.fitLastColumn();
  // Each control moved on its own; the grown tab control can paint over what moved below it
  // before that has painted itself, so everything is drawn again once all are in place.
  RedrawWindow(hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void FrmReminders::getReminders() { refill(false); }

void FrmReminders::refreshAfterTick() {
  if (!isLoaded()) return;
  refill(true);
}

void FrmReminders::showAddNew() {
  if (!isLoaded()) return;
  tbReminder.setTab(1);
  dtpReminderDate.setFocus();
}

void FrmReminders::refill(bool keepTicks) {
  tk::trapAll([&] {
    // Everything is read before the list changes, so a failing database leaves the list and
    // the status line as they were.
    const nw::manager::ReminderList list =
        nw::manager::readReminderList(sConnString, [](Date d) { return tk::formatLongDate(d); });

    // Where the user was: the selected reminder, the first row in view, the ticks.
    const int rowsBefore = lstReminders.count();
    const auto keyOf = [&](int row) -> std::optional<long long> {
      if (row < 1 || row > rowsBefore || row >= static_cast<int>(arrReminderPk.size())) return std::nullopt;
      return arrReminderPk[row];
    };
    const int selectedRow = lstReminders.selectedIndex();
    const std::optional<long long> selectedPk = keyOf(selectedRow);
    const int topRow = lstReminders.topIndex();
    std::set<long long> ticked;
    if (keepTicks)
      for (int i = 1; i <= rowsBefore; ++i)
        if (lstReminders.checked(i))
          if (const auto pk = keyOf(i)) ticked.insert(*pk);

    arrReminderPk.assign(list.rows.size() + 1, 0);
    {
      tk::ListView::BulkFill fill(lstReminders);
      lstReminders.clear();
      lstReminders.reserve(static_cast<int>(list.rows.size()));
      for (const nw::manager::ListRow& row : list.rows) {
        const int index = lstReminders.addItem(row.text);
        if (index >= static_cast<int>(arrReminderPk.size())) arrReminderPk.resize(index + 1, 0);
        arrReminderPk[index] = row.pk;
        if (row.active) lstReminders.setItemBold(index, true);
        else lstReminders.setItemForeColor(index, kRed);
        // A new item's cells are empty; only the texts that say something are put in.
        fill.setNewCell(index, 1, row.date);
        fill.setNewCell(index, 2, row.time);
        fill.setNewCell(index, 3, row.daily);
        if (ticked.count(row.pk)) lstReminders.setChecked(index, true);
      }
    }
    if (!list.rows.empty()) {
      lstReminders.refresh();
      if (topRow > 1) lstReminders.scrollToTop(std::min(topRow, lstReminders.count()));
      else lstReminders.ensureVisible(1);
      // Tab into the list shows where the keyboard is, Down goes on from there, and Enter
      // opens that row.
      const int focusRow = nw::manager::focusRowAfterRefill(list.rows, selectedPk, selectedRow);
      lstReminders.select(focusRow);
      lstReminders.ensureVisible(focusRow);
    }
    // A vertical scroll bar may have come or gone with the rows.
    lstReminders.fitLastColumn();
    lblStatus.setCaption(nw::manager::statusCaption(list.activeCount));
  });
}

void FrmReminders::cmdRefresh_Click() {
  getReminders();
  tbReminder.setTab(0);
}

void FrmReminders::cmdDelete_Click() {
  std::vector<long long> keys;
  const int rows = lstReminders.count();
  for (int i = 1; i <= rows; ++i)
    if (lstReminders.checked(i) && i < static_cast<int>(arrReminderPk.size())) keys.push_back(arrReminderPk[i]);
  if (keys.empty()) {
    tk::MsgBox(nw::manager::kMsgNothingChecked, 0, kTitle);
    getReminders();
    tbReminder.setTab(0);
    return;
  }
  // One keystroke too many in the list ticks the wrong row: ask, with No the default, so that
  // Enter on the question deletes nothing.
  if (tk::MsgBox(nw::manager::deleteCheckedQuestion(keys.size()), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2,
                 kTitle) != IDYES)
    return;
  const bool deleted = tk::trapAll([&] { nw::manager::deleteReminders(sConnString, keys); });
  // Also after a failed delete: the rows before the failure are gone.
  nw::manager::remindersChanged();
  // A failed delete leaves the list as it is, ticks included, until the next refill.
  if (!deleted) return;
  getReminders();
  tbReminder.setTab(0);
}

void FrmReminders::cmdHide_Click() { Unload(); }

void FrmReminders::cmdExit_Click() {
  if (tk::MsgBox(L"Are you sure you want to exit this application?", MB_YESNO, kTitle) == IDYES)
    tk::End();
}

void FrmReminders::lstReminders_DblClick() {
  // A double-click below the rows selects none: as in any list, it then opens nothing.
  if (lstReminders.count() > 0 && lstReminders.selectedIndex() >= 1) editSelectedReminder();
}

bool FrmReminders::editSelectedReminder() {
  long long pk = 0;
  if (!tk::trapAll([&] {
        const int index = lstReminders.selectedIndex();
        if (index < 1 || index >= static_cast<int>(arrReminderPk.size()))
          throw RunError(errNoCurrentRecord, L"No reminder is selected in the list.");
        pk = arrReminderPk[index];
      }))
    return false;
  const FrmReminderEdit::Outcome outcome = frmReminderEdit.showReminder(pk);
  if (outcome == FrmReminderEdit::Outcome::Saved) {
    // What the edit wrote shows at once, on the list's tab.
    getReminders();
    tbReminder.setTab(0);
  }
  return outcome != FrmReminderEdit::Outcome::NotShown;
}

void FrmReminders::cmdSave_Click() {
  if (!fields.save([](const nw::manager::ReminderInput& input, nw::manager::SchedulerPause& pause) {
        return nw::manager::addReminder(sConnString, clockNow(), input, pause);
      }))
    return;
  nw::manager::remindersChanged();
  getReminders();
  tbReminder.setTab(0);
}
