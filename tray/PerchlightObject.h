#pragma once
// The class Perchlight: one notification-area icon with its hidden window, served as a COM
// object (dual _Perchlight, events on __Perchlight through a connection point).
#include <windows.h>
#include <ocidl.h>
#include <shellapi.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "ConnectionPoint.h"
#include "Perchlight.h"
#include "ServerLifetime.h"
#include "TrayCore.h"
#include "TrayTypeInfo.h"
#include "hidden.h"
#include "base/ComObject.h"
#include "base/Owners.h"

namespace nw::tray {

// The shell call. Perchlight.dll passes Shell_NotifyIconW; tests pass a recorder. The record
// is the 152-byte first wide form (cbSize 152).
using ShellNotify = std::function<BOOL(DWORD message, NOTIFYICONDATAW* data)>;

ShellNotify realShellNotify();

class Perchlight final
    : public com::ComObject<Perchlight, _Perchlight, IConnectionPointContainer, IProvideClassInfo, ISupportErrorInfo>,
      private hiddenEvents {
 public:
  // Makes a new object and hands out riid on it (aggregation is not supported).
  static HRESULT create(ShellNotify shell, REFIID riid, void** ppv);

  static std::span<const Entry> interfaceTable();

  // IDispatch, served from the embedded type library
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
  STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
  STDMETHODIMP Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* excep, UINT* argErr) override;
  // _Perchlight
  STDMETHODIMP Show(short* result) override;
  STDMETHODIMP Hide(short* result) override;
  STDMETHODIMP get_Icon(VARIANT* result) override;
  STDMETHODIMP put_Icon(VARIANT vNewValue) override;
  STDMETHODIMP get_ShowToolTip(VARIANT* result) override;
  STDMETHODIMP put_ShowToolTip(VARIANT vNewValue) override;
  STDMETHODIMP setforegrnd(long hwn) override;
  // IConnectionPointContainer
  STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** out) override;
  STDMETHODIMP FindConnectionPoint(REFIID riid, IConnectionPoint** out) override;
  // IProvideClassInfo
  STDMETHODIMP GetClassInfo(ITypeInfo** info) override;
  // ISupportErrorInfo
  STDMETHODIMP InterfaceSupportsErrorInfo(REFIID riid) override;

 private:
  explicit Perchlight(ShellNotify shell);
  ~Perchlight() override;
  HRESULT initialise();

  // From the hidden window.
  void xx_Clicked(long& msg) override;
  void xx_TaskbarCreated() override;

  BOOL callShell(DWORD message, const NotifyRecord& record);
  NotifyRecord showRecord() const;

  ServerObject living_;
  ShellNotify shell_;
  TrayTypeInfo typeInfo_;
  EventConnectionPoint events_{*this};

  // The object's state.
  std::int16_t fHidden = -1;
  HWND hwndMessages = nullptr;
  std::int32_t lIcon = 0;
  std::wstring sToolTip;
  std::unique_ptr<hidden> xx;
};

}  // namespace nw::tray
