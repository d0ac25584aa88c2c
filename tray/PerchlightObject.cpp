#include "PerchlightObject.h"

#include <olectl.h>

#include <cstddef>
#include <cstring>
#include <new>
#include <string_view>

#include "ErrorInfo.h"
#include "ServerLifetime.h"
#include "TrayCore.h"

namespace nw::tray {

namespace {

constexpr wchar_t kDefaultToolTip[] = L"Tooltip";

// Reads an object's default value (DISPID_VALUE), as automation does when an object is used
// where a plain value is wanted; a picture object gives its handle this way.
HRESULT defaultValue(IDispatch* object, VARIANT* out) {
  if (!object) return DISP_E_TYPEMISMATCH;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  return object->Invoke(DISPID_VALUE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, out, nullptr,
                        nullptr);
}

// IsNumeric as automation clients know it: numbers, Booleans, Empty, and text that reads as a
// number. Dates, Null, errors, arrays and objects are not numeric.
bool isNumeric(const VARIANT& v) {
  switch (V_VT(&v)) {
    case VT_EMPTY:
    case VT_I1: case VT_I2: case VT_I4: case VT_I8:
    case VT_UI1: case VT_UI2: case VT_UI4: case VT_UI8:
    case VT_INT: case VT_UINT:
    case VT_R4: case VT_R8: case VT_CY: case VT_DECIMAL:
    case VT_BOOL:
      return true;
    case VT_BSTR: {
      double ignored = 0;
      HRESULT hr = VarR8FromStr(V_BSTR(&v), LOCALE_USER_DEFAULT, 0, &ignored);
      // A number too large for any type is still a number; its conversion reports the overflow.
      return hr == S_OK || hr == DISP_E_OVERFLOW;
    }
    default:
      return false;
  }
}

const wchar_t* describe(HRESULT hr) {
  switch (hr) {
    case DISP_E_OVERFLOW: return L"Overflow";
    case DISP_E_TYPEMISMATCH: return L"Type mismatch";
    case E_OUTOFMEMORY: return L"Out of memory";
    case E_POINTER: return L"Invalid pointer";
    default: return L"The value cannot be used here";
  }
}

}  // namespace

ShellNotify realShellNotify() {
  return [](DWORD message, NOTIFYICONDATAW* data) { return Shell_NotifyIconW(message, data); };
}

Perchlight::Perchlight(ShellNotify shell) : shell_(std::move(shell)) {}

Perchlight::~Perchlight() {
  events_.clear();
  // Unload the hidden window. No delete request: an object released while shown leaves its
  // icon behind, which is why the program hides it first.
  xx.reset();
}

HRESULT Perchlight::create(ShellNotify shell, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  return guarded([&] {
    // The creation reference, held so that whatever fails or throws from here on frees the
    // object with its window; a successful query hands out a reference of its own.
    ComPtr<Perchlight> object;
    object.attach(new Perchlight(std::move(shell)));
    HRESULT hr = object->initialise();
    if (FAILED(hr)) return hr;
    return object->QueryInterface(riid, ppv);
  });
}

HRESULT Perchlight::initialise() {
  HRESULT hr = loadTrayTypeInfo(typeInfo_);
  if (FAILED(hr)) return hr;
  // Construction: load the hidden window, then the state as a new object has it.
  xx = hidden::Load(*this);
  if (!xx) {
    DWORD error = GetLastError();
    return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
  }
  fHidden = kTrue;
  lIcon = 0;
  hwndMessages = xx->hWnd();
  sToolTip = kDefaultToolTip;
  return S_OK;
}

// ---- IUnknown -----------------------------------------------------------------------------

std::span<const Perchlight::Entry> Perchlight::interfaceTable() {
  // The default interface answers for IUnknown and IDispatch as well.
  static constexpr Entry table[] = {
      answers<_Perchlight>(IID__Perchlight),
      answers<_Perchlight>(IID_IDispatch),
      answers<IConnectionPointContainer>(IID_IConnectionPointContainer),
      answers<IProvideClassInfo>(IID_IProvideClassInfo),
      answers<ISupportErrorInfo>(IID_ISupportErrorInfo),
  };
  return table;
}

// ---- IDispatch ----------------------------------------------------------------------------

STDMETHODIMP Perchlight::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 1;
  return S_OK;
}

STDMETHODIMP Perchlight::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  if (index != 0) return DISP_E_BADINDEX;
  *info = typeInfo_.dispatch.get();
  (*info)->AddRef();
  return S_OK;
}

STDMETHODIMP Perchlight::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  return DispGetIDsOfNames(typeInfo_.vtable.get(), names, count, ids);
}

STDMETHODIMP Perchlight::Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                EXCEPINFO* excep, UINT* argErr) {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  // The vtable half of the dual interface: the type library calls our own slots.
  return DispInvoke(static_cast<_Perchlight*>(this), typeInfo_.vtable.get(), id, flags, params, result, excep,
                    argErr);
}

// ---- the shell ----------------------------------------------------------------------------

BOOL Perchlight::callShell(DWORD message, const NotifyRecord& record) {
  // The shell reads only cbSize (152) bytes; the rest of the full structure stays zero.
  NOTIFYICONDATAW data;
  std::memset(&data, 0, sizeof data);
  static_assert(sizeof data >= sizeof record);
  static_assert(offsetof(NOTIFYICONDATAW, szTip) == offsetof(NotifyRecord, szTip));
  std::memcpy(&data, &record, sizeof record);
  return shell_ ? shell_(message, &data) : FALSE;
}

NotifyRecord Perchlight::showRecord() const {
  // The tooltip goes out as it is held, in UTF-16: wchar_t is 16 bits wide here.
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  const std::u16string_view tip(reinterpret_cast<const char16_t*>(sToolTip.data()), sToolTip.size());
  return makeShowRecord(static_cast<std::uint32_t>(reinterpret_cast<UINT_PTR>(hwndMessages)), lIcon, tip);
}

// ---- _Perchlight --------------------------------------------------------------------------

STDMETHODIMP Perchlight::Show(short* result) {
  if (!result) return reportError(E_POINTER, describe(E_POINTER));
  return guarded([&] {
    NotifyRecord record = showRecord();
    // The object counts the icon as shown from here on, whatever the shell answers.
    NotifyMessage request = showRequest(fHidden);
    BOOL answer = callShell(static_cast<DWORD>(request), record);
    *result = lowWord(answer);
    return S_OK;
  });
}

STDMETHODIMP Perchlight::Hide(short* result) {
  if (!result) return reportError(E_POINTER, describe(E_POINTER));
  return guarded([&] {
    NotifyMessage request = hideRequest(fHidden);
    NotifyRecord record = makeHideRecord(static_cast<std::uint32_t>(reinterpret_cast<UINT_PTR>(hwndMessages)));
    BOOL answer = callShell(static_cast<DWORD>(request), record);
    *result = lowWord(answer);
    return S_OK;
  });
}

STDMETHODIMP Perchlight::get_Icon(VARIANT* result) {
  if (!result) return reportError(E_POINTER, describe(E_POINTER));
  VariantInit(result);
  V_VT(result) = VT_I4;
  V_I4(result) = lIcon;
  return S_OK;
}

STDMETHODIMP Perchlight::put_Icon(VARIANT vNewValue) {
  return guarded([&] {
    Variant value;
    HRESULT hr = VariantCopyInd(value.get(), &vNewValue);
    if (FAILED(hr)) return reportError(hr, describe(hr));
    // An object stands for its default value; a few levels of objects are followed.
    for (int depth = 0; depth < 4 && V_VT(value.get()) == VT_DISPATCH; ++depth) {
      Variant inner;
      if (FAILED(defaultValue(V_DISPATCH(value.get()), inner.get()))) return S_OK;  // no value: not numeric
      value.reset();
      hr = VariantCopyInd(value.get(), inner.get());
      if (FAILED(hr)) return reportError(hr, describe(hr));
    }
    if (!isNumeric(*value.get())) return S_OK;  // ignored, as documented
    // Read as a double and checked here, rather than trusting the runtime's conversion to an
    // integer, which on some systems wraps a large unsigned value without an overflow error. A
    // double holds every 32-bit value exactly and any larger one close enough to be refused.
    Variant number;
    hr = VariantChangeType(number.put(), value.get(), 0, VT_R8);
    if (FAILED(hr)) return reportError(hr, describe(hr));  // lIcon keeps its value
    const double reading = V_R8(number.get());
    // Rounded half to even, as every conversion rounds, the values from -2147483648.5 up to just
    // below 2147483647.5 land in 32 bits; anything else (a NaN too) overflows.
    if (!(reading >= -2147483648.5 && reading < 2147483647.5))
      return reportError(DISP_E_OVERFLOW, describe(DISP_E_OVERFLOW));
    LONG whole = 0;
    hr = VarI4FromR8(reading, &whole);
    if (FAILED(hr)) return reportError(hr, describe(hr));
    lIcon = whole;
    return S_OK;
  });
}

STDMETHODIMP Perchlight::get_ShowToolTip(VARIANT* result) {
  if (!result) return reportError(E_POINTER, describe(E_POINTER));
  VariantInit(result);
  BSTR copy = SysAllocStringLen(sToolTip.data(), static_cast<UINT>(sToolTip.size()));
  if (!copy) return reportError(E_OUTOFMEMORY, describe(E_OUTOFMEMORY));
  V_VT(result) = VT_BSTR;
  V_BSTR(result) = copy;
  return S_OK;
}

STDMETHODIMP Perchlight::put_ShowToolTip(VARIANT vNewValue) {
  return guarded([&] {
    Variant text;
    // Booleans read as "True"/"False", the way the text of a Boolean is shown to people.
    HRESULT hr = VariantChangeType(text.get(), &vNewValue, VARIANT_ALPHABOOL, VT_BSTR);
    if (FAILED(hr)) return reportError(hr, describe(hr));  // sToolTip keeps its value
    UINT length = SysStringLen(V_BSTR(text.get()));
    if (length == 0) return S_OK;  // an empty tooltip is ignored
    sToolTip.assign(V_BSTR(text.get()), length);
    return S_OK;
  });
}

STDMETHODIMP Perchlight::setforegrnd(long hwn) {
  SetForegroundWindow(reinterpret_cast<HWND>(static_cast<LONG_PTR>(hwn)));
  return S_OK;
}

// ---- IConnectionPointContainer ------------------------------------------------------------

STDMETHODIMP Perchlight::EnumConnectionPoints(IEnumConnectionPoints** out) {
  return makeConnectionPointEnumerator(&events_, out);
}

STDMETHODIMP Perchlight::FindConnectionPoint(REFIID riid, IConnectionPoint** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (riid != DIID___Perchlight) return CONNECT_E_NOCONNECTION;
  *out = &events_;
  events_.AddRef();
  return S_OK;
}

// ---- IProvideClassInfo, ISupportErrorInfo -------------------------------------------------

STDMETHODIMP Perchlight::GetClassInfo(ITypeInfo** info) {
  if (!info) return E_POINTER;
  *info = typeInfo_.coclass.get();
  (*info)->AddRef();
  return S_OK;
}

STDMETHODIMP Perchlight::InterfaceSupportsErrorInfo(REFIID riid) {
  return riid == IID__Perchlight ? S_OK : S_FALSE;
}

// ---- the hidden window's events -----------------------------------------------------------

void Perchlight::xx_Clicked(long& msg) {
  std::int32_t event = eventForMessage(msg);
  if (event == kNoEvent) return;
  // A subscriber may release the object from inside its handler; keep it alive until every
  // subscriber has heard the event.
  ComPtr<Perchlight> self(this);
  events_.fire(event);
}

void Perchlight::xx_TaskbarCreated() {
  // A restarted taskbar has forgotten every icon: put ours back if we count it as shown.
  if (fHidden != kFalse) return;
  callShell(static_cast<DWORD>(NotifyMessage::Add), showRecord());
}

}  // namespace nw::tray
