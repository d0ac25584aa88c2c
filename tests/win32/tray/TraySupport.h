#pragma once
// Helpers shared by the tray tests: the DLL from the build's program folder, an event sink
// that records what it hears, COM on the test thread, and finding an object's hidden window.
#include <windows.h>
#include <ocidl.h>

#include <functional>
#include <string>
#include <vector>

#include "Perchlight.h"
#include "base/Owners.h"

namespace traytest {


// Full path of Perchlight.dll in the build's dist folder.
std::wstring distDllPath();

// Perchlight.dll loaded by path for the life of the object.
class Library {
 public:
  explicit Library(const std::wstring& path);
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  HMODULE get() const { return module_; }
  template <class Fn>
  Fn entry(const char* name) const {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
  }

 private:
  HMODULE module_ = nullptr;
};

using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
using NoArgsFn = HRESULT(STDAPICALLTYPE*)();

// Makes an object through the DLL's own class factory, without the registry.
HRESULT createFromLibrary(const Library& dll, ComPtr<_Perchlight>& out);

class ComApartment {
 public:
  ComApartment() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComApartment() { if (SUCCEEDED(hr_)) CoUninitialize(); }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  HRESULT hr() const { return hr_; }

 private:
  HRESULT hr_;
};

// An IDispatch subscriber that records the DISPID of every call it receives. Optionally it
// releases a given object from inside its first event (a client that lets go while handling),
// and runs onEvent after recording each event (a client that subscribes or leaves meanwhile),
// and onLastRelease just before it goes (a client whose teardown calls back into the source).
class RecordingSink final : public IDispatch {
 public:
  static ComPtr<RecordingSink> make();
  std::vector<DISPID> heard;
  std::vector<WORD> flags;
  std::vector<UINT> argCounts;
  IUnknown* releaseOnEvent = nullptr;
  std::function<void(DISPID)> onEvent;
  std::function<void()> onLastRelease;
  // The interfaces asked for, in order; a sink may refuse IDispatch and answer only the events
  // interface, as one made for exactly that interface does.
  std::vector<IID> askedFor;
  bool answersDispatch = true;

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP GetTypeInfoCount(UINT* n) override { *n = 0; return S_OK; }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                      UINT*) override;
  ULONG refs() const { return refs_; }

 private:
  RecordingSink() = default;
  ~RecordingSink() = default;
  ULONG refs_ = 1;
};

// Subscribes sink to the object's __Perchlight connection point; returns the cookie (0 on failure).
DWORD advise(IUnknown* object, IUnknown* sink);
HRESULT unadvise(IUnknown* object, DWORD cookie);

// The windows of class PerchlightHidden that belong to this thread.
std::vector<HWND> hiddenWindowsOfThisThread();
// The one hidden window that appeared while `make` ran.
HWND newHiddenWindow(const std::vector<HWND>& before);

std::wstring windowText(HWND hwnd);
std::wstring className(HWND hwnd);

// A VARIANT holding a BSTR copy of text, VT_NULL, VT_EMPTY, and so on, owned by the caller.
VARIANT bstrVariant(const wchar_t* text);

}  // namespace traytest
