#pragma once
#include <windows.h>
#include <ocidl.h>
#include <olectl.h>

#include <functional>
#include <span>

#include "base/ComObject.h"
#include "base/Owners.h"
#include "toolkit/Icons.h"

struct _Perchlight;

namespace nw::resident {

// Receives the tray object's events (the dispinterface __Perchlight) as Invoke calls. Only the
// left double-click does something; every other event is answered and ignored. The handler
// runs through the toolkit's dispatch boundary, so no error leaves the COM call.
class TrayEventSink final : public nw::com::ComObject<TrayEventSink, IDispatch> {
 public:
  static ComPtr<TrayEventSink> create(std::function<void()> onLeftDblClick);

  // Drops the handler: events that still arrive (while the object goes) do nothing.
  void detach() { onLeftDblClick_ = nullptr; }

  // It answers for the event interface too, which it receives through IDispatch.
  static std::span<const Entry> interfaceTable();

  // IDispatch
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                                          DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags,
                                   DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                                   UINT* argErr) override;

 private:
  explicit TrayEventSink(std::function<void()> onLeftDblClick)
      : onLeftDblClick_(std::move(onLeftDblClick)) {}
  ~TrayEventSink() override = default;

  std::function<void()> onLeftDblClick_;
};

// The picture the notification area shows: the program's rings icon at the system's small-icon
// size, wrapped in a picture object. Both must live while the icon is shown, so they live here.
class TrayPicture {
 public:
  // Raises RunError when the icon or the picture cannot be made.
  void create(HINSTANCE module, int iconResource);
  void reset();
  IPictureDisp* picture() const { return picture_.get(); }
  HICON icon() const { return icon_.get(); }

 private:
  tk::OwnedIcon icon_;
  ComPtr<IPictureDisp> picture_;  // does not own the icon
};

// The subscription of a sink to the object's events.
class TrayEventConnection {
 public:
  ~TrayEventConnection() { disconnect(); }
  // Raises RunError when the object has no such event source or refuses the sink.
  void connect(IUnknown* source, IDispatch* sink);
  void disconnect() noexcept;
  bool connected() const { return cookie_ != 0; }

 private:
  ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
};

}  // namespace nw::resident
