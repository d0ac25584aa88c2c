// Shows the alert with two messages, the alert with what the start found missed, and the
// today's reminders window over a small demo database, and writes what each looks like on the
// screen into OUTDIR as alert.bmp, missed.bmp and today.bmp.
//
//   notify_shots.exe OUTDIR
#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>

#include "base/RunError.h"
#include "resident/core/AlertText.h"
#include "resident/core/ExpirySweep.h"
#include "tests/win32/support/WindowShot.h"
#include "toolkit/App.h"
#include "toolkit/UserSettings.h"
#include "windows/notify/frmDaywiesReminder.h"
#include "windows/notify/frmShowAlert.h"

namespace {

const Date kDemoDay{2024, 3, 15};

void fillDemo(nw::test::ShotRun& run) {
  run.addReminder(L"2024-03-15", L"1305", L"Lunch with Alice at the corner bistro", L"0", L"A");
  run.addReminder(L"2024-03-15", L"0930", L"Standup", L"0", L"A");
  run.addReminder(L"2024-03-22", L"0800", L"Water the plants", L"1", L"A");
  run.addReminder(L"2024-03-15", L"1730", L"Pick up the dry cleaning before six", L"0", L"A");
  run.addReminder(L"2024-03-16", L"1000", L"Tomorrow: dentist", L"0", L"A");
  run.addReminder(L"2024-03-15", L"0700", L"Already seen", L"0", L"D");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fwprintf(stderr, L"usage: notify_shots OUTDIR\n");
    return 2;
  }
  try {
    nw::test::ShotRun run(argv[1], LocalDateTime{kDemoDay, 9, 0, 0});
    fillDemo(run);
    tk::setChimeHandler([](const std::wstring&) {});

    frmShowAlert.Load();
    // The heading is shot in its designed colour, not halfway through a flash.
    frmShowAlert.Timer1.setEnabled(false);
    frmShowAlert.txtReminder.setText(
        L"Call the garage about the winter tyres.\r\n---------------------------------\r\n"
        L"Standup with the design team in room 4.");
    frmShowAlert.Show(0);
    run.shoot(frmShowAlert.hwnd(), L"alert.bmp");
    frmShowAlert.Unload();

    // After some days away: what the start retired, as the alert announces it.
    frmShowAlert.Load();
    frmShowAlert.Timer1.setEnabled(false);
    frmShowAlert.txtReminder.setText(nw::resident::missedRemindersText(
        {{{2024, 3, 9}, store::Value(L"0930"), L"Pay the rent"},
         {{2024, 3, 12}, store::Value(L"1405"), L"Call the garage about the winter tyres."},
         {{2024, 3, 14}, store::Value(L"1900"), L"Book the train tickets for Easter"},
         {{2024, 3, 14}, store::Value(L"2215"), L"Take the bins out"}},
        tk::formatLongDate));
    frmShowAlert.Show(0);
    run.shoot(frmShowAlert.hwnd(), L"missed.bmp");
    frmShowAlert.Unload();

    // A snoozed reminder come back, with the one that fell due meanwhile.
    {
      nw::resident::AlertEntry snoozed, due;
      snoozed.kind = nw::resident::AlertEntry::Kind::Snoozed;
      snoozed.date = kDemoDay;
      snoozed.rm_time = store::Value(L"0845");
      snoozed.text = L"Call the garage about the winter tyres.";
      due.date = kDemoDay;
      due.rm_time = store::Value(L"0900");
      due.text = L"Standup with the design team in room 4.";
      frmShowAlert.Load();
      frmShowAlert.Timer1.setEnabled(false);
      frmShowAlert.txtReminder.setText(nw::resident::linedAlertText({snoozed, due}, tk::formatLongDate));
      frmShowAlert.Show(0);
      run.shoot(frmShowAlert.hwnd(), L"snoozed.bmp");
      frmShowAlert.Unload();
    }

    // The one-click snooze once "Tomorrow at this time" has been chosen; the user's own
    // choice, if any, is put back afterwards.
    {
      const std::optional<DWORD> mine = tk::readUserDword(L"SnoozeMinutes");
      tk::writeUserDword(L"SnoozeMinutes", 1440);
      frmShowAlert.Load();
      frmShowAlert.Timer1.setEnabled(false);
      frmShowAlert.txtReminder.setText(L"Water the plants on the balcony.");
      frmShowAlert.Show(0);
      run.shoot(frmShowAlert.hwnd(), L"alert-snooze-tomorrow.bmp");
      frmShowAlert.Unload();
      if (mine)
        tk::writeUserDword(L"SnoozeMinutes", *mine);
      else
        tk::deleteUserValue(L"SnoozeMinutes");
    }

    frmDaywiesReminder.Show(0);
    run.shoot(frmDaywiesReminder.hwnd(), L"today.bmp");
    frmDaywiesReminder.Unload();
    nw::test::settle(100);
    return run.exitCode();
  } catch (const RunError& e) {
    std::fwprintf(stderr, L"error %ld: %ls\n", e.number, e.description.c_str());
    return 1;
  } catch (...) {
    std::fwprintf(stderr, L"unexpected failure\n");
    return 1;
  }
}
