// Perchlight.dll against the real notification area: a Wine desktop with a taskbar is started
// for the test, and a copy of this program inside it shows and hides an icon through the DLL.
#include <gtest/gtest.h>
#include <windows.h>
#include <olectl.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TraySupport.h"

using namespace traytest;
using namespace nw::tray;

namespace {

constexpr wchar_t kChildSwitch[] = L"--in-desktop";

std::wstring selfPath() {
  wchar_t exe[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  return exe;
}

// Inside the desktop: wait for its taskbar, then show an icon and take it away again.
int runInDesktop(const std::wstring& resultPath) {
  std::ostringstream out;
  HWND taskbar = nullptr;
  for (int i = 0; i < 300 && !(taskbar = FindWindowW(L"Shell_TrayWnd", nullptr)); ++i) Sleep(100);
  out << "taskbar " << (taskbar ? 1 : 0) << "\n";
  {
    ComApartment com;
    Library dll(distDllPath());
    ComPtr<_Perchlight> tray;
    HRESULT hr = dll.get() ? createFromLibrary(dll, tray) : E_FAIL;
    out << "created " << (SUCCEEDED(hr) ? 1 : 0) << "\n";
    if (SUCCEEDED(hr)) {
      HICON icon = LoadIconW(nullptr, IDI_APPLICATION);
      PICTDESC desc{};
      desc.cbSizeofstruct = sizeof desc;
      desc.picType = PICTYPE_ICON;
      desc.icon.hicon = icon;
      ComPtr<IPictureDisp> picture;
      if (SUCCEEDED(OleCreatePictureIndirect(&desc, IID_IPictureDisp, FALSE, picture.putVoid()))) {
        VARIANT v;
        VariantInit(&v);
        V_VT(&v) = VT_DISPATCH;
        V_DISPATCH(&v) = picture.get();
        tray->put_Icon(v);
      }
      VARIANT tip = bstrVariant(L"Double Click to Open Reminder. (Reminder by Kestrelby.)");
      tray->put_ShowToolTip(tip);
      VariantClear(&tip);
      short shown = -5, modified = -5, hidden = -5;
      tray->Show(&shown);
      tray->Show(&modified);
      tray->Hide(&hidden);
      out << "show " << shown << "\nmodify " << modified << "\nhide " << hidden << "\n";
    }
  }
  std::ofstream file(resultPath.c_str());
  file << out.str();
  return 0;
}

std::wstring tempResultPath() {
  wchar_t dir[MAX_PATH] = {}, file[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, dir);
  GetTempFileNameW(dir, L"prl", 0, file);
  DeleteFileW(file);  // the child creates it when done
  return file;
}

std::string readAll(const std::wstring& path) {
  std::ifstream in(path.c_str());
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(NotificationArea, ShowPutsARealIconThere) {
  const std::wstring result = tempResultPath();
  const std::wstring desktop = L"perchlight" + std::to_wstring(GetCurrentProcessId());
  std::wstring command = L"explorer.exe /desktop=" + desktop + L",800x600 \"" + selfPath() + L"\" " + kChildSwitch +
                         L" \"" + result + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  CloseHandle(pi.hThread);
  // Wait for the child's report rather than for a fixed time; the desktop ends with it.
  std::string report;
  for (int i = 0; i < 1200; ++i) {
    report = readAll(result);
    if (report.find("hide ") != std::string::npos || report.find("created 0") != std::string::npos) break;
    Sleep(100);
  }
  if (WaitForSingleObject(pi.hProcess, 30000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hProcess);
  DeleteFileW(result.c_str());

  EXPECT_NE(report.find("taskbar 1"), std::string::npos) << report;
  EXPECT_NE(report.find("created 1"), std::string::npos) << report;
  EXPECT_NE(report.find("show 1\n"), std::string::npos) << report;
  EXPECT_NE(report.find("modify 1\n"), std::string::npos) << report;
  EXPECT_NE(report.find("hide 1\n"), std::string::npos) << report;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && std::wstring(argv[1]) == kChildSwitch) return runInDesktop(argv[2]);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
