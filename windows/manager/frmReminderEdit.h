#pragma once
#include <windows.h>

#include <memory>

#include "toolkit/ComboBox.h"
#include "toolkit/Controls.h"
#include "toolkit/Forms.h"

// The edit window for one reminder: the manager list's selected row, opened modally from the
// list's double-click. It changes the date, time, message and daily flag, and disables or
// re-enables the reminder.
class FrmReminderEdit : public tk::Form {
 public:
  FrmReminderEdit();
  ~FrmReminderEdit() override;

  tk::Frame Frame1;               // "View / Edit Reminder"
  tk::Label Label1;               // "Reminder Date"
  tk::DTPicker dtpReminderDate;
  tk::Label Label2;               // "Reminder Time"
  tk::DTPicker dtpReminderTime;
  tk::Label Label3;               // "Reminder Message"
  tk::TextBox txtReminderText;
  tk::CheckBox chkDaily;          // "Remind Me Daily"
  tk::Label lblRepeat;            // "Repeat"
  tk::ComboBox cboRepeat;         // how it repeats; "Every day" in step with chkDaily
  tk::CheckBox chkDisable;        // "Disable this Reminder" / "Enable this Reminder"
  tk::CommandButton cmdSave;      // "Save Reminder"
  tk::CommandButton cmdCancel;    // "Cancel"

  // Reads the reminder of the manager list's selected row and, when it could be read, shows
  // this window modally over the manager window (returns when it closes, true). When there is
  // no selected row, the row has gone or the database fails, the reason is shown in a
  // "Nudgewell" box, the window does not open and false comes back.
  bool showSelectedReminder();

 protected:
  tk::FormDesign design() override;
  void createControls() override;
  void Form_Load() override;
  void Form_Unload() override;

 private:
  void chkDisable_Click();
  void cmdSave_Click();
  void cmdCancel_Click();
  void txtReminderText_KeyPress(wchar_t& ch);

  struct State;
  std::unique_ptr<State> state_;
};

extern FrmReminderEdit frmReminderEdit;
