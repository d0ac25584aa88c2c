/*
 * Keeps two process-wide counts, living objects and server locks, with interlocked operations so
 * that several threads may change them at once, and reports unloading as possible when both are 0.
 */
#include "ServerLifetime.h"

#include "base/Module.h"

namespace nw::tray {

namespace {
LONG gObjects = 0;
LONG gLocks = 0;
}  // namespace

HMODULE thisModule() { return moduleOf(reinterpret_cast<const void*>(&thisModule)); }

void objectCreated() { InterlockedIncrement(&gObjects); }
void objectDestroyed() { InterlockedDecrement(&gObjects); }
void lockServer(bool lock) {
  if (lock) InterlockedIncrement(&gLocks);
  else InterlockedDecrement(&gLocks);
}
// Exchanging 0 for 0 changes nothing, so this is an atomic read.
long livingObjects() { return InterlockedCompareExchange(&gObjects, 0, 0); }
long serverLocks() { return InterlockedCompareExchange(&gLocks, 0, 0); }

HRESULT canUnloadNow() { return livingObjects() == 0 && serverLocks() == 0 ? S_OK : S_FALSE; }

}  // namespace nw::tray
