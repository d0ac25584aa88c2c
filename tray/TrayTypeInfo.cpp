/*
 * Finds the type library embedded in the running module and takes the tray object's three type
 * descriptions from it. They gather in a local struct first, so a failure at any step leaves the
 * caller's struct as it was.
 */
#include "TrayTypeInfo.h"

#include <string>

#include "Perchlight.h"
#include "ServerLifetime.h"
#include "base/Module.h"

namespace nw::tray {

HRESULT loadTrayTypeInfo(TrayTypeInfo& out) {
  std::wstring path = modulePath(thisModule());
  if (path.empty()) return HRESULT_FROM_WIN32(GetLastError());
  // REGKIND_NONE: reading our own resource must never touch the registry.
  ComPtr<ITypeLib> lib;
  HRESULT hr = LoadTypeLibEx(path.c_str(), REGKIND_NONE, lib.put());
  if (FAILED(hr)) return hr;

  TrayTypeInfo info;
  hr = lib->GetTypeInfoOfGuid(IID__Perchlight, info.dispatch.put());
  if (FAILED(hr)) return hr;
  HREFTYPE href = 0;
  // Index -1 asks a dual dispinterface for its interface half; the handle means something only to
  // the type info that gave it out.
  hr = info.dispatch->GetRefTypeOfImplType(static_cast<UINT>(-1), &href);
  if (FAILED(hr)) return hr;
  hr = info.dispatch->GetRefTypeInfo(href, info.vtable.put());
  if (FAILED(hr)) return hr;
  hr = lib->GetTypeInfoOfGuid(CLSID_Perchlight, info.coclass.put());
  if (FAILED(hr)) return hr;
  out = std::move(info);
  return S_OK;
}

}  // namespace nw::tray
