#pragma once
// How much the alert sounds, as the user chose it from the tray icon's menu, and when it
// chimes. An alert rings for a minute from when it comes up and again for a minute from when
// messages join it (a later minute, a snooze coming back, missed reminders); its heading
// flashes all the while it is up. The rule is asked at every beat with the choice in force,
// so a new choice takes effect on an alert that is up too.
#include <optional>

namespace nw::notify {

enum class AlertSound : unsigned long {
  ChimeForAMinute = 0,  // the default
  ChimeUntilOk = 1,
  ChimeOnce = 2,
  NoSound = 3,  // neither the chime nor the beep of a minute that found something
};

struct AlertSoundChoice {
  AlertSound sound;
  const wchar_t* menuText;
};

// In the menu's order.
inline constexpr AlertSoundChoice kAlertSoundChoices[] = {
    {AlertSound::ChimeForAMinute, L"Chime for a &minute"},
    {AlertSound::ChimeUntilOk, L"Chime until &OK"},
    {AlertSound::ChimeOnce, L"Chime on&ce"},
    {AlertSound::NoSound, L"&No sound"},
};

// How long an alert rings from when it comes up or messages join it, with the default choice.
inline constexpr long long kRingMs = 60000;

// The remembered value when it is one of the choices, else the default.
AlertSound alertSoundFrom(std::optional<unsigned long> remembered);
// Whether a minute that found something beeps.
bool beepsOnFind(AlertSound sound);

// When the alert that is up chimes. Times are milliseconds of one clock, as the caller reads
// it; a clock that went back counts the ringing from where it stands now.
class AlertRinging {
 public:
  // The alert came up, or messages joined it: it rings again.
  void ringFrom(long long nowMs);
  // At a beat of the alert's flashing: whether a chime is to start now.
  bool chimeDue(AlertSound sound, long long nowMs);
  // A chime started at this beat.
  void chimed() { ++chimes_; }

 private:
  bool ringing_ = false;
  long long from_ = 0;
  int chimes_ = 0;  // since from_
};

}  // namespace nw::notify
