#pragma once
// The owners of the Win32 and COM handles both deliverables hold. Every owner frees what it
// holds when it goes, and the verbs mean the same on each of them:
//   attach(x)  takes over x, which the caller already owns (no AddRef), freeing what was held;
//   detach()   hands what is held to the caller, who frees it from then on;
//   reset()    frees what is held now;
//   put()      frees what is held and hands out the empty slot, for an out-parameter.
#include <windows.h>
#include <oleauto.h>
#include <unknwn.h>

#include <cstddef>
#include <utility>

// One reference to a COM object. Copying adds a reference; the constructor from a raw pointer
// adds one too (the pointer stays the caller's); attach does not.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  explicit ComPtr(T* p) : p_(p) { if (p_) p_->AddRef(); }
  ComPtr(const ComPtr& o) : p_(o.p_) { if (p_) p_->AddRef(); }
  ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ComPtr& operator=(ComPtr o) noexcept { std::swap(p_, o.p_); return *this; }
  ~ComPtr() { reset(); }

  void attach(T* p) noexcept { reset(); p_ = p; }
  T* detach() noexcept { return std::exchange(p_, nullptr); }
  void reset() noexcept { if (T* p = std::exchange(p_, nullptr)) p->Release(); }
  T** put() noexcept { reset(); return &p_; }
  void** putVoid() noexcept { return reinterpret_cast<void**>(put()); }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

  template <class U>
  HRESULT as(REFIID iid, ComPtr<U>& out) const {
    return p_ ? p_->QueryInterface(iid, out.putVoid()) : E_POINTER;
  }

 private:
  T* p_ = nullptr;
};

// A BSTR.
class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(const wchar_t* s) : b_(SysAllocString(s)) {}
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  Bstr(Bstr&& o) noexcept : b_(std::exchange(o.b_, nullptr)) {}
  ~Bstr() { SysFreeString(b_); }

  void attach(BSTR b) noexcept { reset(); b_ = b; }
  BSTR detach() noexcept { return std::exchange(b_, nullptr); }
  void reset() noexcept { SysFreeString(std::exchange(b_, nullptr)); }
  BSTR* put() noexcept { reset(); return &b_; }

  BSTR get() const { return b_; }
  UINT length() const { return SysStringLen(b_); }

 private:
  BSTR b_ = nullptr;
};

// A VARIANT, cleared when it goes. The setters clear what it held and put in a value of its
// own: a reference of its own to an object, a copy of a text.
class Variant {
 public:
  Variant() { VariantInit(&v_); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  ~Variant() { VariantClear(&v_); }

  VARIANT* get() { return &v_; }
  const VARIANT* get() const { return &v_; }
  VARIANT* operator->() { return &v_; }
  const VARIANT* operator->() const { return &v_; }
  void reset() { VariantClear(&v_); }
  VARIANT* put() { reset(); return &v_; }

  void setObject(IDispatch* object) {
    reset();
    if (object) object->AddRef();
    V_VT(&v_) = VT_DISPATCH;
    V_DISPATCH(&v_) = object;
  }
  void setText(const wchar_t* text) {
    reset();
    V_VT(&v_) = VT_BSTR;
    V_BSTR(&v_) = SysAllocString(text);
  }
  void setBool(bool value) {
    reset();
    V_VT(&v_) = VT_BOOL;
    V_BOOL(&v_) = value ? VARIANT_TRUE : VARIANT_FALSE;
  }

 private:
  VARIANT v_;
};

// Keeps COM initialised on the current thread for a scope, if it was not already; a thread
// that already runs another apartment model is left alone.
class ComScope {
 public:
  ComScope() { owns_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)); }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  ~ComScope() { if (owns_) CoUninitialize(); }

 private:
  bool owns_ = false;
};

// A plain handle of the system, with the function that frees it.
template <class H, class Free>
class UniqueOf {
 public:
  UniqueOf() = default;
  explicit UniqueOf(H h) : h_(h) {}
  UniqueOf(const UniqueOf&) = delete;
  UniqueOf& operator=(const UniqueOf&) = delete;
  UniqueOf(UniqueOf&& o) noexcept : h_(std::exchange(o.h_, H())) {}
  UniqueOf& operator=(UniqueOf&& o) noexcept {
    if (this != &o) attach(o.detach());
    return *this;
  }
  ~UniqueOf() { reset(); }

  void attach(H h) noexcept { reset(); h_ = h; }
  H detach() noexcept { return std::exchange(h_, H()); }
  void reset() noexcept {
    if (H h = std::exchange(h_, H()); Free::valid(h)) Free::free(h);
  }
  H* put() noexcept { reset(); return &h_; }

  H get() const { return h_; }
  explicit operator bool() const { return Free::valid(h_); }

 private:
  H h_ = H();
};

struct HandleFree {
  static bool valid(HANDLE h) { return h && h != INVALID_HANDLE_VALUE; }
  static void free(HANDLE h) { CloseHandle(h); }
};
struct LibraryFree {
  static bool valid(HMODULE h) { return h != nullptr; }
  static void free(HMODULE h) { FreeLibrary(h); }
};
struct RegKeyFree {
  static bool valid(HKEY h) { return h != nullptr; }
  static void free(HKEY h) { RegCloseKey(h); }
};

struct MenuFree {
  static bool valid(HMENU h) { return h != nullptr; }
  static void free(HMENU h) { DestroyMenu(h); }
};
// A window may already be gone when its owner lets go (the system destroys children with their
// parent), so only a window that still exists is destroyed.
struct WindowFree {
  static bool valid(HWND h) { return h != nullptr; }
  static void free(HWND h) { if (IsWindow(h)) DestroyWindow(h); }
};
struct IconFree {
  static bool valid(HICON h) { return h != nullptr; }
  static void free(HICON h) { DestroyIcon(h); }
};
struct GdiObjectFree {
  static bool valid(HGDIOBJ h) { return h != nullptr; }
  static void free(HGDIOBJ h) { DeleteObject(h); }
};

using UniqueHandle = UniqueOf<HANDLE, HandleFree>;    // kernel objects: threads, mutexes, files
using UniqueMenu = UniqueOf<HMENU, MenuFree>;          // CreatePopupMenu
using UniqueLibrary = UniqueOf<HMODULE, LibraryFree>;  // LoadLibrary
using UniqueRegKey = UniqueOf<HKEY, RegKeyFree>;       // RegCreateKeyEx, RegOpenKeyEx
using UniqueWindow = UniqueOf<HWND, WindowFree>;           // CreateWindowEx
using UniqueIcon = UniqueOf<HICON, IconFree>;              // LoadImage(IMAGE_ICON), CreateIcon
using UniqueGdiObject = UniqueOf<HGDIOBJ, GdiObjectFree>;  // fonts, brushes, pens, bitmaps

// A device context borrowed with GetDC for a scope, given back with ReleaseDC. Empty when the
// system had none to give.
class ScopedDC {
 public:
  explicit ScopedDC(HWND window) : window_(window), dc_(GetDC(window)) {}
  ScopedDC(const ScopedDC&) = delete;
  ScopedDC& operator=(const ScopedDC&) = delete;
  ~ScopedDC() { if (dc_) ReleaseDC(window_, dc_); }

  HDC get() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }

 private:
  HWND window_;
  HDC dc_;
};
