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

// Counts its holder as a living object of the server for as long as it exists: a member of
// every object the library hands out.
class ServerObject {
 public:
  ServerObject() noexcept { objectCreated(); }
  ~ServerObject() { objectDestroyed(); }
  ServerObject(const ServerObject&) = delete;
  ServerObject& operator=(const ServerObject&) = delete;
};

}  // namespace nw::tray
