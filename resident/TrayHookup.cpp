#include "resident/TrayHookup.h"

#include <olectl.h>

#include "base/Win32Errors.h"
#include "base/RunError.h"
#include "toolkit/Errors.h"
#include "tray/Perchlight.h"

namespace nw::resident {

ComPtr<TrayEventSink> TrayEventSink::create(std::function<void()> onLeftDblClick) {
  ComPtr<TrayEventSink> sink;
  sink.attach(new TrayEventSink(std::move(onLeftDblClick)));
  return sink;
}

std::span<const TrayEventSink::Entry> TrayEventSink::interfaceTable() {
  static constexpr Entry table[] = {answers<IDispatch>(IID_IDispatch),
                                    answers<IDispatch>(nw::tray::DIID___Perchlight)};
  return table;
}

HRESULT STDMETHODCALLTYPE TrayEventSink::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TrayEventSink::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE TrayEventSink::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE TrayEventSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*,
                                                VARIANT* result, EXCEPINFO*, UINT*) {
  if (result) VariantInit(result);
  if (id == nw::tray::DISPID_leftBtnDblClick && onLeftDblClick_) {
    // A copy: the handler may end the subscription (and with it this function object).
    std::function<void()> handler = onLeftDblClick_;
    tk::dispatch(handler);
  }
  return S_OK;
}

void TrayPicture::create(HINSTANCE module, int iconResource) {
  reset();
  // The notification area draws small icons; asking for exactly that size lets the icon file's
  // own small image be used instead of a shrunken large one, at any DPI.
  tk::OwnedIcon loaded = tk::loadIconResource(iconResource, GetSystemMetrics(SM_CXSMICON),
                                              GetSystemMetrics(SM_CYSMICON), module);
  if (!loaded) {
    DWORD err = GetLastError();
    throw RunError(errInvalidPicture, L"Invalid picture: the program's icon cannot be loaded. " + win32Message(err));
  }
  icon_ = std::move(loaded);
  HICON icon = icon_.get();
  PICTDESC desc{};
  desc.cbSizeofstruct = sizeof(desc);
  desc.picType = PICTYPE_ICON;
  desc.icon.hicon = icon;
  HRESULT hr = OleCreatePictureIndirect(&desc, IID_IPictureDisp, FALSE, picture_.putVoid());
  if (FAILED(hr)) {
    icon_.reset();
    raiseComError(hr, L"Invalid picture");
  }
}

void TrayPicture::reset() {
  picture_.reset();
  icon_.reset();
}

void TrayEventConnection::connect(IUnknown* source, IDispatch* sink) {
  disconnect();
  ComPtr<IConnectionPointContainer> container;
  HRESULT hr = source->QueryInterface(IID_IConnectionPointContainer, container.putVoid());
  if (FAILED(hr)) raiseComError(hr, L"The tray icon object offers no events");
  ComPtr<IConnectionPoint> point;
  hr = container->FindConnectionPoint(nw::tray::DIID___Perchlight, point.put());
  if (FAILED(hr)) raiseComError(hr, L"The tray icon object offers no mouse events");
  DWORD cookie = 0;
  hr = point->Advise(sink, &cookie);
  if (FAILED(hr)) raiseComError(hr, L"The tray icon object refused its event handler");
  point_ = std::move(point);
  cookie_ = cookie;
}

void TrayEventConnection::disconnect() noexcept {
  if (point_ && cookie_) point_->Unadvise(cookie_);
  cookie_ = 0;
  point_.reset();
}

}  // namespace nw::resident
