#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "toolkit/Controls.h"
#include "toolkit/Forms.h"
#include "windows/notify/AlertSound.h"

// The window in which due reminders pop up. The minute tick shows it modally with the messages
// (showNew) and puts what joins it above them (putAbove, replaceText); it stays on top of everything and flashes its heading until
// the user clicks OK, and chimes as the user chose (for a minute from when it came up and from
// when messages joined it, by default). It comes up without taking the keyboard from another
// program the user is typing in; a click or Alt+Tab brings the keyboard to it. When it comes
// over one of this program's windows, which it then takes the keyboard from, the keys of its
// first second are dropped, so that nothing typed before it was seen acts on it.
class FrmShowAlert : public tk::Form {
 public:
  FrmShowAlert();
  ~FrmShowAlert() override;

  tk::Label lblTop;          // "Your Reminder !": its text colour is what flashes
  tk::Line Line1;
  tk::TextBox txtReminder;   // the messages; locked, scrolls vertically
  tk::Label lblOK;           // closes it: what it showed has been seen
  tk::Label lblSnooze;       // closes it to come back later: "Snooze 10 min", the default
  tk::Label lblSnoozeMenu;   // the choice of how long, which becomes the default
  tk::Label Label1;          // footer notice
  tk::Timer Timer1;          // 400 ms, running from the load

  // Loads the alert with text in txtReminder (a long one in slices, the first of them at once,
  // the rest while the user reads) and shows it modally: it returns when the alert is closed.
  void showNew(const std::wstring& text, bool inSlices);
  // On the alert that is up: text goes above what it shows, or becomes its whole text; either
  // way it is scrolled to the top, where the newest is.
  void putAbove(const std::wstring& text);
  void replaceText(const std::wstring& text);

  // Every 400 ms: white heading without sound, then the designed red with the chime when one
  // is due (AlertRinging), started without waiting for its end.
  void Timer1_Timer();
  // Messages joined the alert that is up: it rings again, as when it came up.
  void ringAgain();
  // The sound chosen from the tray icon's menu, kept per user beside the snooze's default
  // (AlertSound); it takes effect at once, on an alert that is up too (a chime playing stops
  // when no chime is due under the new choice).
  static nw::notify::AlertSound soundChoice();
  void chooseSound(nw::notify::AlertSound sound);
  // Unloads the window, which ends the flashing and returns the caller's modal show, then
  // tells onAcknowledged.
  void lblOK_Click();
  // Snoozes for the default; the menu snoozes for the choice picked and remembers it (per user,
  // HKEY_CURRENT_USER\Software\Nudgewell, SnoozeMinutes). Both unload the window, then tell
  // onSnoozed. A menu closed without a choice leaves the alert as it was.
  void lblSnooze_Click();
  void lblSnoozeMenu_Click();
  // The default read at each load: the remembered choice, else 10 minutes.
  int snoozeMinutes() const { return snoozeMinutes_; }

  // OK was clicked: what the alert showed has been seen. An unload any other way (the end of
  // the program or of the session) does not call it. Set by whoever fills the alert.
  std::function<void()> onAcknowledged;
  // Snoozed for that many minutes (1440: till tomorrow at this time); called after the unload.
  std::function<void(int minutes)> onSnoozed;

 protected:
  tk::FormDesign design() override;
  void createControls() override;
  void Form_Load() override;
  // Stops a chime that is still playing: OK, snooze and every other unload.
  void Form_Unload() override;
  // Neither Alt+F4 nor a stray close request closes it unread: only OK and snooze do (and the
  // minute tick, and the end of the program, which unload it themselves).
  void Form_QueryClose() override;

 private:
  void snooze(int minutes);
  int snoozeMinutes_ = 10;
  nw::notify::AlertSound sound_ = nw::notify::AlertSound::ChimeForAMinute;
  nw::notify::AlertRinging ringing_;
};

extern FrmShowAlert frmShowAlert;
