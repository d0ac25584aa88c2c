/*
 * Forwards to the manager window's modal Show when NUDGEWELL_HAVE_MANAGER is defined; otherwise
 * showing does nothing and availability is false.
 */
#include "windows/notify/ManagerLink.h"

#if defined(NUDGEWELL_HAVE_MANAGER)
#include "windows/manager/frmReminders.h"
#endif

namespace nw::notify {

#if defined(NUDGEWELL_HAVE_MANAGER)
void showManagerModally() { frmReminders.Show(1); }
bool managerAvailable() { return true; }
#else
void showManagerModally() {}
bool managerAvailable() { return false; }
#endif

}  // namespace nw::notify
