#pragma once
// The type library Tray as embedded in the module that holds the tray code (TYPELIB 1).
#include <windows.h>
#include <oaidl.h>

#include "base/Owners.h"

namespace nw::tray {

struct TrayTypeInfo {
  ComPtr<ITypeInfo> dispatch;   // _Perchlight as clients see it (TKIND_DISPATCH, dual)
  ComPtr<ITypeInfo> vtable;     // its interface half, which DispInvoke calls through
  ComPtr<ITypeInfo> coclass;    // Perchlight, for IProvideClassInfo
};

HRESULT loadTrayTypeInfo(TrayTypeInfo& out);

}  // namespace nw::tray
