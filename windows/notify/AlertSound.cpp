/*
 * Turns the remembered number into a known choice and decides at each beat whether to chime, from
 * the start time and chime count that ringFrom resets.
 */
#include "windows/notify/AlertSound.h"

namespace nw::notify {

AlertSound alertSoundFrom(std::optional<unsigned long> remembered) {
  if (remembered)
    for (const AlertSoundChoice& c : kAlertSoundChoices)
      if (static_cast<unsigned long>(c.sound) == *remembered) return c.sound;
  return AlertSound::ChimeForAMinute;
}

bool beepsOnFind(AlertSound sound) { return sound != AlertSound::NoSound; }

void AlertRinging::ringFrom(long long nowMs) {
  ringing_ = true;
  from_ = nowMs;
  chimes_ = 0;
}

bool AlertRinging::chimeDue(AlertSound sound, long long nowMs) {
  if (!ringing_) return false;
  // Without this, a clock set back 60 seconds would make the elapsed time negative and lengthen
  // the ringing.
  if (nowMs < from_) from_ = nowMs;
  switch (sound) {
    case AlertSound::ChimeForAMinute: return nowMs - from_ < kRingMs;
    case AlertSound::ChimeUntilOk: return true;
    case AlertSound::ChimeOnce: return chimes_ == 0;
    case AlertSound::NoSound: return false;
  }
  return false;
}

}  // namespace nw::notify
