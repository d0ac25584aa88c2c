/*
 * Attaches a description to a failure through the thread's COM error object; if that object cannot
 * be made, hr still comes back unchanged.
 */
#include "ErrorInfo.h"

#include "Perchlight.h"
#include "base/Owners.h"

namespace nw::tray {

HRESULT reportError(HRESULT hr, const wchar_t* description) noexcept {
  ComPtr<ICreateErrorInfo> create;
  if (SUCCEEDED(CreateErrorInfo(create.put()))) {
    create->SetGUID(IID__Perchlight);
    create->SetSource(const_cast<LPOLESTR>(kProgId));
    create->SetDescription(const_cast<LPOLESTR>(description));
    ComPtr<IErrorInfo> info;
    if (SUCCEEDED(create.as(IID_IErrorInfo, info))) SetErrorInfo(0, info.get());
  }
  return hr;
}

}  // namespace nw::tray
