/*
 * Helpers for testing a tray control through its built DLL. A test loads the library, creates the
 * object through its class factory and connects a sink that records each event it hears. Other
 * helpers find the control's hidden windows on the calling thread by comparing snapshots taken
 * before and after. Objects from the DLL have to be released before the Library that loaded it is
 * destroyed, as their code lives in that module.
 */
#include "TraySupport.h"

#include <algorithm>
#include <utility>

namespace traytest {

std::wstring distDllPath() {
  wchar_t exe[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring path(exe);
  // Cuts the program's name but keeps the separator: C:\out\t.exe becomes C:\out\, ready for the
  // relative path.
  path.resize(path.find_last_of(L"\\/") + 1);
  path += TRAY_DIST_RELATIVE L"\\Perchlight.dll";
  wchar_t full[MAX_PATH] = {};
  GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
  return full;
}

// A failed load leaves module_ null, and the destructor then frees nothing.
Library::Library(const std::wstring& path) : module_(LoadLibraryW(path.c_str())) {}
Library::~Library() {
  if (module_) FreeLibrary(module_);
}

HRESULT createFromLibrary(const Library& dll, ComPtr<_Perchlight>& out) {
  auto getClassObject = dll.entry<GetClassObjectFn>("DllGetClassObject");
  if (!getClassObject) return E_FAIL;
  ComPtr<IClassFactory> factory;
  HRESULT hr = getClassObject(nw::tray::CLSID_Perchlight, IID_IClassFactory, factory.putVoid());
  if (FAILED(hr)) return hr;
  return factory->CreateInstance(nullptr, nw::tray::IID__Perchlight, out.putVoid());
}

ComPtr<RecordingSink> RecordingSink::make() {
  ComPtr<RecordingSink> sink;
  sink.attach(new RecordingSink());
  return sink;
}

// Each interface asked for is noted, refused ones too. With answersDispatch off only IDispatch is
// refused; the event interface is still answered.
STDMETHODIMP RecordingSink::QueryInterface(REFIID riid, void** ppv) {
  askedFor.push_back(riid);
  if (riid == IID_IUnknown || (riid == IID_IDispatch && answersDispatch) || riid == nw::tray::DIID___Perchlight) {
    *ppv = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) RecordingSink::Release() {
  // The count is copied to a local because refs_ is gone after the delete. onLastRelease runs
  // while the object is still whole.
  ULONG n = --refs_;
  if (n == 0) {
    if (onLastRelease) onLastRelease();
    delete this;
  }
  return n;
}

STDMETHODIMP RecordingSink::Invoke(DISPID id, REFIID, LCID, WORD how, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                   UINT*) {
  heard.push_back(id);
  flags.push_back(how);
  // 0xFFFF marks a missing params pointer, distinct from an event with 0 arguments.
  argCounts.push_back(params ? params->cArgs : 0xFFFFu);
  // The pointer is cleared before Release, so an event raised during that release cannot release
  // the victim twice.
  if (IUnknown* victim = std::exchange(releaseOnEvent, nullptr)) victim->Release();
  if (onEvent) onEvent(id);
  return S_OK;
}

// Returns 0 if any step fails, so callers can test the cookie itself.
DWORD advise(IUnknown* object, IUnknown* sink) {
  ComPtr<IConnectionPointContainer> container;
  if (FAILED(object->QueryInterface(IID_IConnectionPointContainer, container.putVoid()))) return 0;
  ComPtr<IConnectionPoint> point;
  if (FAILED(container->FindConnectionPoint(nw::tray::DIID___Perchlight, point.put()))) return 0;
  DWORD cookie = 0;
  if (FAILED(point->Advise(sink, &cookie))) return 0;
  return cookie;
}

HRESULT unadvise(IUnknown* object, DWORD cookie) {
  ComPtr<IConnectionPointContainer> container;
  HRESULT hr = object->QueryInterface(IID_IConnectionPointContainer, container.putVoid());
  if (FAILED(hr)) return hr;
  ComPtr<IConnectionPoint> point;
  hr = container->FindConnectionPoint(nw::tray::DIID___Perchlight, point.put());
  if (FAILED(hr)) return hr;
  return point->Unadvise(cookie);
}

std::wstring className(HWND hwnd) {
  wchar_t name[256] = {};
  GetClassNameW(hwnd, name, 256);
  return name;
}

std::wstring windowText(HWND hwnd) {
  int n = GetWindowTextLengthW(hwnd);
  // One extra character makes room for the terminator, which the resize below cuts off again.
  std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
  GetWindowTextW(hwnd, text.data(), n + 1);
  text.resize(static_cast<std::size_t>(n));
  return text;
}

namespace {
BOOL CALLBACK collectHidden(HWND hwnd, LPARAM list) {
  if (className(hwnd) == L"PerchlightHidden") reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
  return TRUE;
}
}  // namespace

std::vector<HWND> hiddenWindowsOfThisThread() {
  std::vector<HWND> found;
  EnumThreadWindows(GetCurrentThreadId(), collectHidden, reinterpret_cast<LPARAM>(&found));
  return found;
}

// Returns null both when no new window is found and when there are several.
HWND newHiddenWindow(const std::vector<HWND>& before) {
  HWND result = nullptr;
  for (HWND hwnd : hiddenWindowsOfThisThread()) {
    if (std::find(before.begin(), before.end(), hwnd) != before.end()) continue;
    if (result) return nullptr;  // more than one: ambiguous
    result = hwnd;
  }
  return result;
}

// The caller owns the string and has to free it with VariantClear.
VARIANT bstrVariant(const wchar_t* text) {
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = VT_BSTR;
  V_BSTR(&v) = SysAllocString(text);
  return v;
}

}  // namespace traytest
