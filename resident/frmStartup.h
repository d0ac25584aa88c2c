#pragma once
#include <windows.h>
#include <oaidl.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Owners.h"
#include "resident/core/AlertText.h"
#include "toolkit/Controls.h"
#include "toolkit/Forms.h"

struct _Perchlight;  // the tray component's default interface (tray/Perchlight.h)
namespace nw::resident {
enum class TrayCommand : UINT;  // resident/TrayHookup.h
struct UpcomingReminder;        // resident/core/NextReminder.h
struct AlertStep;               // resident/core/AlertSession.h
struct AlertWrite;
}

// The invisible startup window: it stays loaded for the whole life of the process and is
// never shown. Loading it starts the program; unloading it ends it.
class FrmStartup : public tk::Form {
 public:
  FrmStartup();
  ~FrmStartup() override;

  // The minute timer (60000 ms). It keeps its Enabled state while this form is not loaded, so
  // the windows that pause it around their writes (through the switch startMinuteTimer hands
  // them) can switch it at any time.
  tk::Timer tmrMain;

  // The program's one tray icon object, from step 4 of the startup until the unload.
  ComPtr<_Perchlight> trayIcon;

  // Registers (fRegister true) or unregisters (false, or Null) the COM server at sServerPath by
  // running its DllRegisterServer / DllUnregisterServer on a worker thread, waiting at most
  // 10 000 ms. True when the worker ended in time, whatever the entry point answered; else the
  // message "Error: " + sServerPath and false.
  bool VBRegSvr32(const std::wstring& sServerPath, const VARIANT& fRegister);
  bool VBRegSvr32(const std::wstring& sServerPath, bool fRegister);

  // One minute tick: aims the timer at the start of the next minute, then checks every
  // minute since the last check and announces what fell due.
  void tmrMain_Timer();

  // Step 6 of the startup: the minutes are counted from now, the timer runs, and the windows
  // get its switch.
  void startMinuteTimer();

  // After the start's sweep: the tray icon's tooltip says what is due next, and is kept
  // current from then on (the windows report their deletes and saves through the listener it
  // hands them).
  void startTrayTip();

  // The tray icon's left double-click: shows the manager window.
  void trayIcon_leftBtnDblClick();
  // The tray icon's right button released (also what the notification area reports for Enter
  // or Space on the icon): the icon's menu, and what is chosen from it.
  void trayIcon_rigthBtnUp();
  void runTrayCommand(nw::resident::TrayCommand command);

  // Once after the start: shows what an alert showed before the program last ended without
  // OK and what the start-up sweep retired, each under its line, in the alert window,
  // modally. Ticks that run inside put what falls due above them; OK lets them all go.
  void announceBacklog(std::vector<nw::resident::AlertEntry> entries);

  // Every second while reminders wait for the user to be free to see them: when the user may be
  // disturbed again, the alert comes up with all of them.
  void quietWatch_Timer();

 protected:
  tk::FormDesign design() override;
  void createControls() override;
  void Form_Load() override;
  void Form_Unload() override;
  void Form_QueryClose() override;
  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  void createTrayIcon();
  void removeTrayIcon() noexcept;
  // The tooltip says what is due next after the minute checked last; a database that cannot be
  // read leaves it as it is, without a word. A minute check that found what comes first after
  // it hands that in (MinuteCheckResult::upcoming), and the file is not read again.
  void refreshTrayTip(const std::vector<nw::resident::UpcomingReminder>* found = nullptr) noexcept;
  void reportTickFailure(const std::wstring& description);
  void aimMinuteTimer();
  void checkNow();
  // Does what the alert's session says: the alert, the beep, the quiet watch, the refreshes,
  // the box, and each write it asks for, reporting back how it went.
  void perform(nw::resident::AlertStep step);
  nw::resident::AlertStep write(const nw::resident::AlertWrite& w) noexcept;
  void acknowledgeAlert() noexcept;
  void snoozeAlert(int minutes) noexcept;
  void stopQuietWatch() noexcept;

  struct State;
  std::unique_ptr<State> state_;
};

extern FrmStartup frmStartup;
