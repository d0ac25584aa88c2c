#pragma once
// The alert's snooze: its choices, the one-click button's caption, and which choice is the
// default when the remembered value is missing or not one of them.
#include <optional>
#include <string>

namespace nw::notify {

struct SnoozeChoice {
  int minutes;
  const wchar_t* menuText;
  const wchar_t* buttonCaption;
};

// In the menu's order; a day is "tomorrow at this time".
inline constexpr SnoozeChoice kSnoozeChoices[] = {
    {5, L"5 minutes", L"Snooze 5 min"},       {10, L"10 minutes", L"Snooze 10 min"},
    {15, L"15 minutes", L"Snooze 15 min"},    {30, L"30 minutes", L"Snooze 30 min"},
    {60, L"1 hour", L"Snooze 1 hour"},        {120, L"2 hours", L"Snooze 2 hours"},
    {1440, L"Tomorrow at this time", L"Snooze till tomorrow"},
};
inline constexpr int kDefaultSnoozeMinutes = 10;

// The remembered value when it is one of the choices, else the default of 10 minutes.
int snoozeMinutesFrom(std::optional<unsigned long> remembered);
// The one-click button's caption for a choice ("Snooze 10 min"); that of the default for
// anything else.
std::wstring snoozeButtonCaption(int minutes);

}  // namespace nw::notify
