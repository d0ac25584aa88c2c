#pragma once
// Asks Windows whether the user may be disturbed now (QuietTime.h gives the rule), with a seam
// for the notification state, which under Wine always answers that notifications are welcome.
#include <functional>

#include "resident/core/QuietTime.h"

namespace nw::resident {

// SHQueryUserNotificationState, or the test's stand-in (empty: the system's again).
void setNotificationStateQuery(std::function<NotificationState()> query);
// The state, and the window in front with its monitor, read now.
bool userMustNotBeDisturbed();

}  // namespace nw::resident
