#pragma once
// The in-process server around the class Perchlight: its class factory and registration. The
// exports of Perchlight.dll (DllMain.cpp) are thin calls into these.
#include <windows.h>

#include <string>

#include "PerchlightObject.h"

namespace nw::tray {

// DllGetClassObject for the class Perchlight; objects made by the factory use shell.
HRESULT getClassObject(REFCLSID clsid, REFIID riid, void** ppv, ShellNotify shell);

// DllRegisterServer / DllUnregisterServer for the library file at modulePath. Both manage on a
// thread on which COM was never initialised.
HRESULT registerServer(const std::wstring& modulePath);
HRESULT unregisterServer();

}  // namespace nw::tray
