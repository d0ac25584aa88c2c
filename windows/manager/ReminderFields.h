#pragma once
#include <windows.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "base/Twips.h"
#include "toolkit/ComboBox.h"
#include "toolkit/Controls.h"
#include "windows/manager/ReminderEntry.h"
#include "windows/manager/SchedulerPause.h"

namespace nw::manager {

// Where a window puts the reminder's fields inside their parent (twips) and how it draws them.
struct FieldsDesign {
  TwipsRect dateLabel, date;
  TwipsRect timeLabel, time;
  TwipsRect messageLabel, message;
  TwipsRect daily;
  POINT repeatLabel;  // "Repeat" is sized to its text from here
  TwipsRect repeat;
  TwipsRect save;
  bool labelsSizedToText = false;  // the three captions grow to their text; else they keep their size
  int messageLimit = 0;            // what the message box itself takes (0: anything; the save checks)
  tk::Font font;                   // every field and caption
  tk::Font saveFont;
};

// The fields of one reminder, as the "Add New" tab and the edit window both show them: the date,
// the time, the message, "Remind Me Daily" with the Repeat choice beside it, and "Save
// Reminder". The window that holds them creates them inside its frame, gives them their place
// in its keyboard round, fills them, and on its save says what to do with what they hold.
//
// What they do of their own:
// - "Remind Me Daily" and the Repeat choice's "Every day" are one choice: ticking the box
//   chooses "Every day", unticking it goes back to "Does not repeat" from "Every day"; choosing
//   "Every day" ticks the box, any other choice unticks it. The choice starts at "Does not
//   repeat".
// - The message box takes its keys by applyMessageKey: Enter is a line break there and the
//   focus stays in the box.
class ReminderFields {
 public:
  tk::Label Label1;              // "Reminder Date"
  tk::DTPicker dtpReminderDate;
  tk::Label Label2;              // "Reminder Time"
  tk::DTPicker dtpReminderTime;
  tk::Label Label3;              // "Reminder Message"
  tk::TextBox txtReminderText;
  tk::CheckBox chkDaily;         // "Remind Me Daily"
  tk::Label lblRepeat;           // "Repeat"
  tk::ComboBox cboRepeat;        // how it repeats; "Every day" in step with chkDaily
  tk::CommandButton cmdSave;     // "Save Reminder": the window sets what its click does

  // Creates the ten controls in this order inside parent, as the design places and draws them.
  void create(tk::Parent& parent, const FieldsDesign& design);

  // The fields' place in the window's keyboard round: the date, the time, the message, Remind
  // Me Daily, the Repeat choice, then beforeSave's controls, then Save Reminder.
  std::vector<tk::Control*> tabOrder(std::initializer_list<tk::Control*> beforeSave = {});

  // The five fields the user edits (not Save Reminder), enabled or greyed together.
  void setEnabled(bool enabled);

  // What the fields hold, as the core's save takes it.
  ReminderInput input() const;

  // A save: reads the fields and hands them, with a pause of the scheduler, to write, which
  // checks and writes them and answers a refusal's message or nullopt. A refusal is shown in
  // a "Nudgewell" box, as is any error on the way (the fields then keep what the user
  // entered); the scheduler runs again before this returns. True when write wrote.
  using Write = std::function<std::optional<std::wstring>(const ReminderInput& input, SchedulerPause& pause)>;
  bool save(const Write& write);
};

}  // namespace nw::manager
