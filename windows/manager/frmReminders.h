#pragma once
#include <windows.h>

#include <memory>

#include "toolkit/ComboBox.h"
#include "toolkit/Controls.h"
#include "toolkit/Forms.h"
#include "windows/manager/ReminderFields.h"

// The manager window: every stored reminder on the "Reminders" tab (tick and delete, double-click
// to edit) and the entry form for a new one on the "Add New" tab. The tray icon's double-click
// shows it modelessly, the today's window modally.
class FrmReminders : public tk::Form {
 public:
  FrmReminders();
  ~FrmReminders() override;

  tk::TabControl tbReminder;      // tab 0 "Reminders", tab 1 "Add New"
  tk::Label lblStatus;            // "You have N Active Reminders "
  tk::CommandButton cmdHide;      // "Hide Me": unloads the window
  tk::CommandButton cmdExit;      // "Exit": ends the program after a Yes; never visible

  // "Reminders" tab.
  tk::ListView lstReminders;      // row i belongs to arrReminderPk[i]
  tk::Label Label4[1];            // red swatch of the legend
  tk::Label Label6;               // "Disabled"
  tk::Label Label5;               // window-text swatch of the legend
  tk::Label Label7;               // "Active"
  tk::CommandButton cmdRefresh;   // "Refresh"
  tk::CommandButton cmdDelete;    // "Delete Checked"

  // "Add New" tab.
  tk::Frame Frame1;               // "Add New Reminder"
  nw::manager::ReminderFields fields;  // the new reminder's fields and its "Save Reminder"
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
  tk::CommandButton& cmdSave = fields.cmdSave;

  // Empties and refills lstReminders and arrReminderPk from the database and sets lblStatus.
  // The row that was selected keeps the selection and the focus rectangle (the first row when
  // none was or the list was empty), and the first row in view stays first where it can.
  // A failure is shown in a "Nudgewell" box; the list keeps what it had got by then.
  void getReminders();

  // After a minute's check that found reminders due (and retired the one-time ones among
  // them): refills the list when the window is loaded, so that what fired no longer shows as
  // active, and keeps the ticks of the rows that are still there. Nothing when not loaded.
  void refreshAfterTick();

  // Turns to the "Add New" tab with the focus on the reminder's date, as the tray menu's Add
  // Reminder asks once it has shown the window. Nothing when the window is not loaded.
  void showAddNew();

  // Opens the edit window on the list's selected row (the list's double-click); after a save
  // the list is refilled and its tab brought to the front. False, after a "Nudgewell" box
  // saying why, when no row is selected or its reminder cannot be read.
  bool editSelectedReminder();

 protected:
  tk::FormDesign design() override;
  void createControls() override;
  // The designed controls, by where they stand.
  void createListPage(tk::Parent& listPage);
  void createAddPage(tk::Parent& addPage);
  void createWindowControls();
  void Form_Load() override;
  void Form_Resize() override;

 private:
  void refill(bool keepTicks);
  void cmdRefresh_Click();
  void cmdDelete_Click();
  void cmdHide_Click();
  void cmdExit_Click();
  void lstReminders_DblClick();
  void cmdSave_Click();

  struct Icons;
  std::unique_ptr<Icons> icons_;   // loaded once, kept while the program runs
};

extern FrmReminders frmReminders;
