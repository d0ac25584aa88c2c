#pragma once
// Which clock the program shows times of day on: the 12-hour clock ("02:05 PM") or the 24-hour
// clock ("14:05"), as the user's regional settings have it. The program reads the settings once
// at its start (tk::initApplication); everything that writes a time for the user asks here.
// Until then, and in a program that never reads them, it is the 12-hour clock.

enum class HourClock { twelveHour, twentyFourHour };

HourClock hourClock() noexcept;
void setHourClock(HourClock clock) noexcept;
