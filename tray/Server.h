#pragma once
// The in-process server around the class Perchlight: its class factory and registration. The
// exports of Perchlight.dll (DllMain.cpp) are thin calls into these.
#include <windows.h>

#include <string>

#include "PerchlightObject.h"

namespace nw::tray {

// DllGetClassObject for the class Perchlight; objects made by the factory use shell.
HRESULT getClassObject(REFCLSID clsid, REFIID riid, void** ppv, ShellNotify shell);

// Where registration goes. The exports use the defaults; tests narrow them to exercise the
// hand-written type-library entries used where the per-user call is missing or fails, and to
// act as a process that may not write the machine-wide classes.
struct RegistrationChoices {
  bool perUserTypeLibCall = true;    // RegisterTypeLibForUser, where the system has it
  bool machineWhereWritable = true;  // HKLM\Software\Classes as well, when it can be written
};

// DllRegisterServer / DllUnregisterServer for the library file at modulePath. Both manage on a
// thread on which COM was never initialised. Unregistering answers S_OK only when nothing of
// the library is left in either hive: SELFREG_E_CLASS while the class is still registered
// somewhere (machine-wide entries it may not remove), SELFREG_E_TYPELIB while only the type
// library is.
HRESULT registerServer(const std::wstring& modulePath, const RegistrationChoices& choices = {});
HRESULT unregisterServer(const RegistrationChoices& choices = {});

}  // namespace nw::tray
