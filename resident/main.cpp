#include <windows.h>
#include <ole2.h>

#include "resident/frmStartup.h"
#include "toolkit/App.h"
#include "toolkit/Errors.h"

namespace {
// OLE for the tray component and its picture, for the life of the message loop.
struct OleRuntime {
  HRESULT hr = OleInitialize(nullptr);
  ~OleRuntime() {
    if (SUCCEEDED(hr)) OleUninitialize();
  }
};
}  // namespace

// The program has no main procedure of its own: loading the startup window starts it, and the
// message loop runs until the last window has gone.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  OleRuntime ole;
  tk::initApplication();
  tk::dispatch([] { frmStartup.Load(); });
  return tk::RunMessageLoop();
}
