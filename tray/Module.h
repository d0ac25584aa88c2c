#pragma once
// Process-wide facts of the tray component: which module its code lives in (Perchlight.dll, or
// a test program that links the class directly), and the counts DllCanUnloadNow reads.
#include <windows.h>

namespace nw::tray {

HMODULE thisModule();

// Living objects (tray objects, the enumerators they hand out and class factories) and
// class-factory locks. The library may be unloaded only when both are 0.
void objectCreated();
void objectDestroyed();
void lockServer(bool lock);
long livingObjects();
long serverLocks();
HRESULT canUnloadNow();

}  // namespace nw::tray
