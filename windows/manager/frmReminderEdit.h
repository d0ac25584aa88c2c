#pragma once
#include <windows.h>

#include <memory>

#include "toolkit/ComboBox.h"
#include "toolkit/Controls.h"
#include "toolkit/Forms.h"
#include "windows/manager/ReminderFields.h"

// The edit window for one reminder, given by its key and shown modally over the manager. It
// changes the date, time, message, daily flag and repeat rule, and disables or re-enables the
// reminder; whoever opened it learns whether it saved, and refreshes what it shows.
class FrmReminderEdit : public tk::Form {
 public:
  FrmReminderEdit();
  ~FrmReminderEdit() override;

  tk::Frame Frame1;               // "View / Edit Reminder"
  nw::manager::ReminderFields fields;  // the reminder's fields and its "Save Reminder"
  // The fields by the names the window's code goes by.
  tk::Label& Label1 = fields.Label1;
  tk::DTPicker& dtpReminderDate = fields.dtpReminderDate;
  tk::Label& Label2 = fields.Label2;
  tk::DTPicker& dtpReminderTime = fields.dtpReminderTime;
  tk::Label& Label3 = fields.Label3;
  tk::TextBox& txtReminderText = fields.txtReminderText;
  tk::CheckBox& chkDaily = fields.chkDaily;
  tk::Label& lblRepeat = fields.lblRepeat;
  tk::ComboBox& cboRepeat = fields.cboRepeat;
  tk::CheckBox chkDisable;        // "Disable this Reminder" / "Enable this Reminder"
  tk::CommandButton& cmdSave = fields.cmdSave;
  tk::CommandButton cmdCancel;    // "Cancel"

  enum class Outcome {
    NotShown,   // the reminder could not be read: the reason was shown in a "Nudgewell" box
    Unchanged,  // closed with Cancel, Escape or its close box: nothing was written
    Saved,      // the reminder was written
  };
  // Reads the reminder with key pk and, when it could be read, shows this window modally
  // (returns when it closes). When the row has gone or the database fails, the reason is shown
  // in a "Nudgewell" box and the window does not open.
  Outcome showReminder(long long pk);

 protected:
  tk::FormDesign design() override;
  void createControls() override;
  void Form_Load() override;
  void Form_Unload() override;

 private:
  void chkDisable_Click();
  void cmdSave_Click();
  void cmdCancel_Click();

  struct State;
  std::unique_ptr<State> state_;
};

extern FrmReminderEdit frmReminderEdit;
