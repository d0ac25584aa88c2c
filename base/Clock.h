#pragma once
// The one clock of the program. Tests set their own; everything else reads the local time.
#include <functional>

#include "base/Dates.h"

LocalDateTime clockNow();
Date today();
void setTestClock(std::function<LocalDateTime()> clock);
void clearTestClock();
