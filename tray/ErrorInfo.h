#pragma once
// COM methods of the tray component never let an exception out: failures become HRESULTs with
// error information that automation clients show as the error's description.
#include <windows.h>
#include <oleauto.h>

#include <new>

namespace nw::tray {

// Sets the thread's error information (source "Tray.Perchlight", interface _Perchlight) and
// hands hr back, so a method can `return reportError(...)`.
HRESULT reportError(HRESULT hr, const wchar_t* description) noexcept;

// Runs body, turning anything it throws into a failed HRESULT with error information.
template <class Body>
HRESULT guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return reportError(E_OUTOFMEMORY, L"Out of memory");
  } catch (...) {
    return reportError(E_UNEXPECTED, L"Unexpected failure in the tray icon");
  }
}

}  // namespace nw::tray
