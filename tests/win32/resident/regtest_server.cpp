// A stand-in COM server for the registration tests: its entry points do what the test asks
// through the environment, and tell the test which one ran and on which thread.
//   NW_REGTEST_MODE = ok (default) | fail (answers E_FAIL) | slow (sleeps well past any limit)
//   NW_REGTEST_CALLED <- "DllRegisterServer" or "DllUnregisterServer"
//   NW_REGTEST_THREAD <- the calling thread's id
#include <windows.h>

#include <cwchar>

namespace {

HRESULT entry(const wchar_t* name) {
  wchar_t id[16];
  std::swprintf(id, 16, L"%lu", GetCurrentThreadId());
  SetEnvironmentVariableW(L"NW_REGTEST_THREAD", id);
  SetEnvironmentVariableW(L"NW_REGTEST_CALLED", name);
  wchar_t mode[16] = L"ok";
  GetEnvironmentVariableW(L"NW_REGTEST_MODE", mode, 16);
  if (std::wcscmp(mode, L"fail") == 0) return E_FAIL;
  if (std::wcscmp(mode, L"slow") == 0) Sleep(120000);
  return S_OK;
}

}  // namespace

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() { return entry(L"DllRegisterServer"); }
extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() { return entry(L"DllUnregisterServer"); }
