#pragma once
#include <windows.h>

#include <memory>

#include "toolkit/Controls.h"
#include "toolkit/Forms.h"

// The window that greets the user at every start: today's active reminders (one-time ones
// dated today and every daily one) with their times, under a heading with today's date.
// It reads the database once, when it loads, and writes nothing.
class FrmDaywiesReminder : public tk::Form {
 public:
  FrmDaywiesReminder();
  ~FrmDaywiesReminder() override;

  tk::Label Label1;              // "Reminders For"
  tk::Label Label2;              // today's date in the user's long-date format
  tk::ListView lstReminders;     // "Reminder", "Reminder Time"
  tk::Label Label3;              // the hint that sends the user to the tray icon
  tk::Image Image1;              // the tray icon's rings, 32 x 32
  tk::CommandButton Command1;    // "View All / Add / Edit", not visible

  // Empties and refills lstReminders; a database failure is shown in one "Nudgewell" box.
  void getReminders();
  // Shows the manager window modally.
  void Command1_Click();

 protected:
  tk::FormDesign design() override;
  void createControls() override;
  void Form_Load() override;
  // Escape closes it, as its close box does: it only shows what the database holds.
  void Form_Cancel() override;

 private:
  struct Icons;
  std::unique_ptr<Icons> icons_;   // loaded once, kept while the program runs
};

extern FrmDaywiesReminder frmDaywiesReminder;
