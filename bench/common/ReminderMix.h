#pragma once
// The reminders both list-fill programs work on, so that the manager's fill and its floor put
// the same rows into the list: a mix like a long-used program's, mostly one-time reminders over
// three years from 2022-01-01, one in ten daily, about a third disabled, messages of every
// length from 5 to 250 characters. The same count always gives the same rows.
#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace bench {

struct MixedReminder {
  int dayOffset = 0;  // days after 2022-01-01
  int hour = 0, minute = 0;
  std::wstring text;
  bool daily = false;
  bool active = false;
};

inline std::vector<MixedReminder> reminderMix(int rows) {
  std::mt19937 rng(20240315);
  std::uniform_int_distribution<int> hour(0, 23), minute(0, 59), day(0, 3 * 365), len(5, 250),
      pick(0, 9);
  std::vector<MixedReminder> mix;
  mix.reserve(static_cast<std::size_t>(rows > 0 ? rows : 0));
  for (int i = 0; i < rows; ++i) {
    // One draw a statement: the order of the draws is fixed, so is the mix.
    MixedReminder r;
    r.dayOffset = day(rng);
    r.hour = hour(rng);
    r.minute = minute(rng);
    r.text.assign(static_cast<std::size_t>(len(rng)), L'x');
    r.text.replace(0, std::min<std::size_t>(r.text.size(), 12), L"Reminder " + std::to_wstring(i));
    const int p = pick(rng);
    r.daily = p == 0;
    r.active = p < 7;
    mix.push_back(std::move(r));
  }
  return mix;
}

}  // namespace bench
