#pragma once
// Client view of Perchlight.dll: what a program needs to create the tray icon object, call it
// through its vtable and subscribe to its mouse events. Nothing here depends on the server's
// internals.
//
//   CoCreateInstance(CLSID_Perchlight, nullptr, CLSCTX_INPROC_SERVER, IID__Perchlight, &p);
//   then IConnectionPointContainer::FindConnectionPoint(DIID___Perchlight) and Advise an
//   IDispatch sink; the events arrive as Invoke calls with the DISPIDs below and no arguments.
#include <windows.h>
#include <oaidl.h>
#include <ocidl.h>

namespace nw::tray {

// Tray, version 1.0
inline constexpr GUID LIBID_Tray = {0x8EAD24E2, 0xC1DD, 0x11D4, {0xB2, 0x3E, 0x00, 0x50, 0xBA, 0x89, 0x39, 0x2C}};
inline constexpr CLSID CLSID_Perchlight = {0x8EAD24E7, 0xC1DD, 0x11D4, {0xB2, 0x3E, 0x00, 0x50, 0xBA, 0x89, 0x39, 0x2C}};
inline constexpr IID IID__Perchlight = {0x8EAD24E6, 0xC1DD, 0x11D4, {0xB2, 0x3E, 0x00, 0x50, 0xBA, 0x89, 0x39, 0x2C}};
inline constexpr IID DIID___Perchlight = {0x8EAD24E8, 0xC1DD, 0x11D4, {0xB2, 0x3E, 0x00, 0x50, 0xBA, 0x89, 0x39, 0x2C}};

inline constexpr wchar_t kProgId[] = L"Tray.Perchlight";

// Members of _Perchlight.
inline constexpr DISPID DISPID_Perchlight_ShowToolTip = 0x68030000;
inline constexpr DISPID DISPID_Perchlight_Icon = 0x68030001;
inline constexpr DISPID DISPID_Perchlight_Show = 0x60030002;
inline constexpr DISPID DISPID_Perchlight_Hide = 0x60030003;
inline constexpr DISPID DISPID_Perchlight_setforegrnd = 0x60030007;

// Events of __Perchlight.
inline constexpr DISPID DISPID_leftBtnDown = 1;
inline constexpr DISPID DISPID_leftBtnUp = 2;
inline constexpr DISPID DISPID_leftBtnDblClick = 3;
inline constexpr DISPID DISPID_rigthBtnDown = 4;
inline constexpr DISPID DISPID_rigthBtnUp = 5;
inline constexpr DISPID DISPID_rigthBtnDblClick = 6;

}  // namespace nw::tray

// The default interface, dual. Slots 0..6 are IUnknown and IDispatch; the order below is the
// contract (slots 7..13) and matches the embedded type library.
MIDL_INTERFACE("8EAD24E6-C1DD-11D4-B23E-0050BA89392C")
_Perchlight : public IDispatch {
 public:
  virtual HRESULT STDMETHODCALLTYPE Show(short* result) = 0;                    // slot 7
  virtual HRESULT STDMETHODCALLTYPE Hide(short* result) = 0;                    // slot 8
  virtual HRESULT STDMETHODCALLTYPE get_Icon(VARIANT* result) = 0;              // slot 9
  virtual HRESULT STDMETHODCALLTYPE put_Icon(VARIANT vNewValue) = 0;            // slot 10
  virtual HRESULT STDMETHODCALLTYPE get_ShowToolTip(VARIANT* result) = 0;       // slot 11
  virtual HRESULT STDMETHODCALLTYPE put_ShowToolTip(VARIANT vNewValue) = 0;     // slot 12
  virtual HRESULT STDMETHODCALLTYPE setforegrnd(long hwn) = 0;                  // slot 13
};
#ifdef __CRT_UUID_DECL
__CRT_UUID_DECL(_Perchlight, 0x8EAD24E6, 0xC1DD, 0x11D4, 0xB2, 0x3E, 0x00, 0x50, 0xBA, 0x89, 0x39, 0x2C)
#endif
