#include "windows/manager/frmReminderEdit.h"

#include <optional>
#include <utility>

#include "base/Clock.h"
#include "base/RunError.h"
#include "store/General.h"
#include "toolkit/App.h"
#include "toolkit/Errors.h"
#include "toolkit/Icons.h"
#include "windows/manager/ReminderChanges.h"
#include "windows/manager/ReminderEntry.h"
#include "windows/manager/WindowDesign.h"

FrmReminderEdit frmReminderEdit;

namespace {

using nw::manager::kRed;
using nw::manager::kTitle;
using nw::manager::kVerdana9;
using nw::manager::kVerdana975Bold;

// The key and the stored values of the reminder the window shows.
struct Selected {
  long long pk = 0;
  nw::manager::EditRecord record;
};

}  // namespace

struct FrmReminderEdit::State {
  tk::WindowIcons notepad;
  // What the next load shows: read before the window opens, so a row that cannot be read
  // never opens a half-filled window.
  std::optional<Selected> pending;
  long long vReminderPk = 0;
  nw::manager::EditMode mode = nw::manager::EditMode::Active;  // chosen once, on load
  bool saved = false;
  // What the window showed when it loaded: a save that keeps the rule and the date keeps the
  // date the rule was set from.
  nw::manager::EditRecord loaded;
};

FrmReminderEdit::FrmReminderEdit() : state_(std::make_unique<State>()) {}
FrmReminderEdit::~FrmReminderEdit() = default;

FrmReminderEdit::Outcome FrmReminderEdit::showReminder(long long pk) {
  std::optional<Selected> selected;
  if (!tk::trapAll([&] { selected = Selected{pk, nw::manager::loadReminder(sConnString, pk)}; }))
    return Outcome::NotShown;
  state_->pending = std::move(selected);
  state_->saved = false;
  Show(1);
  return state_->saved ? Outcome::Saved : Outcome::Unchanged;
}

tk::FormDesign FrmReminderEdit::design() {
  return nw::manager::notepadWindowDesign(
      state_->notepad, {tk::FormDesign::Border::FixedDialog, /*minButton=*/false, /*showInTaskbar=*/false,
                        tk::FormDesign::StartUp::CenterOwner, 6780, 4005});
}

void FrmReminderEdit::createControls() {
  // The frame fills the client area, whatever the frame of a fixed dialog takes on this system.
  Frame1.create(*this, {0, 0, scaleWidth(), scaleHeight()}, L"View / Edit Reminder");
  Frame1.setFont(kVerdana975Bold);

  fields.create(Frame1, {.dateLabel = {330, 450, 1575, 375},
                         .date = {2370, 390, 1695, 375},
                         .timeLabel = {330, 900, 1695, 375},
                         .time = {2370, 840, 1695, 375},
                         .messageLabel = {330, 1350, 1815, 375},
                         .message = {2370, 1290, 4185, 1365},
                         .daily = {390, 2730, 2175, 255},
                         // On the check box's line, up to the message box's right edge.
                         .repeatLabel = {2760, 2760},
                         .repeat = {3540, 2700, 3015, 315},
                         .save = {1718, 3450, 1635, 375},
                         .messageLimit = 0,  // the length is checked on save
                         .font = kVerdana9,
                         .saveFont = kVerdana9});
  cmdSave.onClick = [this] { cmdSave_Click(); };

  chkDisable.create(Frame1, {180, 3060, 2385, 255}, nw::manager::kCaptionDisable, true);
  chkDisable.setFont(kVerdana9);
  // Its caption is set on load, and the design's width is a little short for either of them
  // in Verdana: the focus rectangle cut off the last letter.
  chkDisable.fitToCaption();
  chkDisable.setForeColor(kRed);
  chkDisable.onClick = [this] { chkDisable_Click(); };

  cmdCancel.create(Frame1, {3428, 3450, 1635, 375}, L"Cancel");
  cmdCancel.setFont(kVerdana9);
  cmdCancel.onClick = [this] { cmdCancel_Click(); };
  // Escape is Cancel, as in any dialog: nothing is written.
  setCancelButton(&cmdCancel);
  // The disable box comes before Save Reminder, which saves what it says.
  setTabOrder(fields.tabOrder({&chkDisable}));
}

void FrmReminderEdit::Form_Load() {
  std::optional<Selected> selected = std::exchange(state_->pending, std::nullopt);
  if (!selected) {
    // Shown without showReminder, so without a reminder: it closes again at once, with nothing
    // offered for saving meanwhile.
    PostMessageW(hwnd(), WM_CLOSE, 0, 0);
    state_->mode = nw::manager::EditMode::Disabled;
    chkDisable.setCaption(nw::manager::modeCaption(state_->mode));
    chkDisable_Click();
    return;
  }
  state_->vReminderPk = selected->pk;
  const nw::manager::EditRecord r = nw::manager::asShownAt(selected->record, clockNow());
  // A row without a readable date shows today's, which the date check then accepts.
  dtpReminderDate.setValue(LocalDateTime{r.date.value_or(today()), 0, 0, 0});
  // Only the hour and the minute of the time picker are ever used.
  dtpReminderTime.setValue(LocalDateTime{Date{2000, 1, 1}, r.hour, r.minute, 0});
  txtReminderText.setText(r.text);
  chkDaily.setValue(r.daily ? 1 : 0);
  cboRepeat.setListIndex(nw::manager::repeatChoiceIndex(r.repeat));
  state_->loaded = r;
  state_->mode = nw::manager::editModeOf(r);
  chkDisable.setCaption(nw::manager::modeCaption(state_->mode));
  chkDisable.setValue(0);
  chkDisable_Click();
}

void FrmReminderEdit::Form_Unload() { state_->pending.reset(); }

void FrmReminderEdit::chkDisable_Click() {
  const nw::manager::EditControlsState s =
      nw::manager::editControlsState(state_->mode, chkDisable.value() == 1);
  fields.setEnabled(s.fieldsEnabled);
  cmdSave.setVisible(s.saveVisible);
}

void FrmReminderEdit::cmdSave_Click() {
  bool onlyMessage = false;  // a check came to the reminder while the window was open
  if (!fields.save([&](const nw::manager::ReminderInput& input, nw::manager::SchedulerPause& pause) {
        const std::wstring status = nw::manager::savedStatus(state_->mode, chkDisable.value() == 1);
        return nw::manager::changeReminder(sConnString, clockNow(), state_->vReminderPk, input, status,
                                           state_->loaded, pause, &onlyMessage);
      }))
    return;
  state_->saved = true;
  nw::manager::remindersChanged();
  // What the check did stands: the user hears that the rest of the window was not saved.
  if (onlyMessage) tk::MsgBox(nw::manager::kMsgFiredMeanwhile, 0, kTitle);
  Unload();
}

void FrmReminderEdit::cmdCancel_Click() { Unload(); }
