#include <windows.h>
#include <oleauto.h>

#include "base/Owners.h"
#include "base/RunError.h"
#include "resident/Registration.h"
#include "resident/frmStartup.h"
#include "toolkit/App.h"

namespace {

using EntryPoint = HRESULT(STDAPICALLTYPE*)();

// The worker's only job: run the entry point; its answer becomes the thread's exit code.
DWORD WINAPI runEntryPoint(void* param) noexcept {
  auto entry = reinterpret_cast<EntryPoint>(param);
  return static_cast<DWORD>(entry());
}

// fRegister as a Boolean: Null and Empty count as false.
bool registerWanted(const VARIANT& fRegister) {
  if (V_VT(&fRegister) == VT_NULL || V_VT(&fRegister) == VT_EMPTY) return false;
  Variant b;
  if (FAILED(VariantChangeType(b.get(), const_cast<VARIANT*>(&fRegister), 0, VT_BOOL))) raiseTypeMismatch();
  return V_BOOL(b.get()) != VARIANT_FALSE;
}

// The hourglass while the registration runs; the default pointer again on every way out.
struct Hourglass {
  Hourglass() { tk::setMousePointer(11); }
  ~Hourglass() { restore(); }
  void restore() {
    if (on) tk::setMousePointer(0);
    on = false;
  }
  bool on = true;
};

}  // namespace

bool FrmStartup::VBRegSvr32(const std::wstring& sServerPath, bool fRegister) {
  Variant v;
  v.setBool(fRegister);
  return VBRegSvr32(sServerPath, *v.get());
}

bool FrmStartup::VBRegSvr32(const std::wstring& sServerPath, const VARIANT& fRegister) {
  const bool doRegister = registerWanted(fRegister);
  bool ranInTime = false;
  Hourglass pointer;
  {
    UniqueLibrary library(LoadLibraryW(sServerPath.c_str()));
    if (library) {
      auto entry = reinterpret_cast<void*>(
          GetProcAddress(library.get(), doRegister ? "DllRegisterServer" : "DllUnregisterServer"));
      if (entry) {
        DWORD threadId = 0;
        UniqueHandle worker(
            CreateThread(nullptr, 0, runEntryPoint, entry, 0, &threadId));
        if (worker) {
          DWORD wait = WaitForSingleObject(worker.get(), nw::resident::kRegistrationWaitMs);
          if (wait == WAIT_OBJECT_0) {
            ranInTime = true;
          } else {
            // Nothing may keep running in the library once it is freed below.
            DWORD code = 0;
            GetExitCodeThread(worker.get(), &code);
            TerminateThread(worker.get(), code);
            WaitForSingleObject(worker.get(), INFINITE);
          }
        }
      }
    }
    // The worker's handle is closed, then the library freed.
  }
  pointer.restore();
  if (ranInTime) return true;
  tk::MsgBox(L"Error: " + sServerPath, 0, tk::kProgramTitle);
  return false;
}
