/*
 * Finds the module holding this code and its path, and keeps the interlocked object and lock
 * counts that decide whether the library may be unloaded.
 */
#include "Module.h"

namespace nw::tray {

namespace {
LONG gObjects = 0;
LONG gLocks = 0;
}  // namespace

HMODULE thisModule() {
  HMODULE module = nullptr;
  // Looks up by an address in this code, so a DLL finds itself, not the host program; no reference
  // is added, so callers must not free the handle.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&thisModule), &module);
  return module;
}

std::wstring modulePath(HMODULE module) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    // A cut path returns the full buffer size: n = 260 means retry with 520.
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);  // a long path was cut: try again with more room
  }
}

void objectCreated() { InterlockedIncrement(&gObjects); }
void objectDestroyed() { InterlockedDecrement(&gObjects); }
void lockServer(bool lock) {
  if (lock) InterlockedIncrement(&gLocks);
  else InterlockedDecrement(&gLocks);
}
// Swapping 0 for 0 changes nothing; it serves as an atomic read.
long livingObjects() { return InterlockedCompareExchange(&gObjects, 0, 0); }
long serverLocks() { return InterlockedCompareExchange(&gLocks, 0, 0); }

HRESULT canUnloadNow() { return livingObjects() == 0 && serverLocks() == 0 ? S_OK : S_FALSE; }

}  // namespace nw::tray
