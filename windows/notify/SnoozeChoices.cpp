/*
 * Both functions search kSnoozeChoices, and the caption lookup first normalises through
 * snoozeMinutesFrom: 7 matches no entry, becomes 10 and yields "Snooze 10 min".
 */
#include "windows/notify/SnoozeChoices.h"

namespace nw::notify {

int snoozeMinutesFrom(std::optional<unsigned long> remembered) {
  if (remembered)
    for (const SnoozeChoice& c : kSnoozeChoices)
      if (static_cast<unsigned long>(c.minutes) == *remembered) return c.minutes;
  return kDefaultSnoozeMinutes;
}

std::wstring snoozeButtonCaption(int minutes) {
  // Zero and negatives become nullopt before the unsigned conversion could wrap them.
  const int chosen = snoozeMinutesFrom(minutes > 0 ? std::optional<unsigned long>(minutes) : std::nullopt);
  for (const SnoozeChoice& c : kSnoozeChoices)
    if (c.minutes == chosen) return c.buttonCaption;
  return {};
}

}  // namespace nw::notify
