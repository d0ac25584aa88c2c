// The four exports of Perchlight.dll (ordinals in Perchlight.def).
#include <windows.h>
#include <objbase.h>

#include "ErrorInfo.h"
#include "Server.h"
#include "ServerLifetime.h"
#include "base/Module.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  // Nothing here handles thread attach or detach, so those calls are switched off.
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  return TRUE;
}

STDAPI DllCanUnloadNow() { return nw::tray::canUnloadNow(); }

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  // The outer guard also covers building the ShellNotify argument, which happens before
  // getClassObject is entered.
  return nw::tray::guarded([&] { return nw::tray::getClassObject(rclsid, riid, ppv, nw::tray::realShellNotify()); });
}

STDAPI DllRegisterServer() {
  // modulePath allocates its string and may throw; the guard turns that into a failed HRESULT.
  return nw::tray::guarded([] { return nw::tray::registerServer(modulePath(nw::tray::thisModule())); });
}

STDAPI DllUnregisterServer() { return nw::tray::unregisterServer(); }
