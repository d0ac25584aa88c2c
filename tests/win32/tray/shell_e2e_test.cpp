// Perchlight.dll against the real notification area: a Wine desktop with a taskbar is started
// for the test, and a copy of this program inside it shows and hides an icon through the DLL
// and looks for it on the taskbar.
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

// An icon of one colour that nothing else on the taskbar has.
constexpr COLORREF kMark = RGB(255, 0, 255);

HICON markIcon() {
  const int cx = GetSystemMetrics(SM_CXSMICON), cy = GetSystemMetrics(SM_CYSMICON);
  HDC screen = GetDC(nullptr);
  HBITMAP color = CreateCompatibleBitmap(screen, cx, cy);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, color);
  HBRUSH brush = CreateSolidBrush(kMark);
  RECT all{0, 0, cx, cy};
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  std::vector<BYTE> zeros(static_cast<std::size_t>(((cx + 15) / 16) * 2 * cy), 0);
  HBITMAP mask = CreateBitmap(cx, cy, 1, 1, zeros.data());  // all opaque
  ICONINFO ii{};
  ii.fIcon = TRUE;
  ii.hbmColor = color;
  ii.hbmMask = mask;
  HICON icon = CreateIconIndirect(&ii);
  DeleteObject(color);
  DeleteObject(mask);
  return icon;
}

// Pixels of the icon's colour on the screen where the taskbar is.
int markPixelsOnTaskbar(HWND taskbar) {
  RECT r{};
  if (!GetWindowRect(taskbar, &r)) return 0;
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return 0;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP shot = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  int count = 0;
  if (shot) {
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, shot);
    BitBlt(dc, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    const auto* px = static_cast<const DWORD*>(bits);
    const DWORD want = (GetRValue(kMark) << 16) | (GetGValue(kMark) << 8) | GetBValue(kMark);
    for (int i = 0; i < w * h; ++i)
      if ((px[i] & 0xFFFFFF) == want) ++count;
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(shot);
  }
  ReleaseDC(nullptr, screen);
  return count;
}

// Waits until the icon's colour is on the taskbar (or, with gone, until it is not).
bool waitForMark(HWND taskbar, bool gone) {
  for (int i = 0; i < 100; ++i) {
    if ((markPixelsOnTaskbar(taskbar) >= 16) != gone) return true;
    Sleep(100);
  }
  return false;
}

// Inside the desktop: wait for its taskbar, then show an icon, look for it there, and take it
// away again.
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
      out << "before " << (taskbar && markPixelsOnTaskbar(taskbar) == 0 ? 1 : 0) << "\n";
      HICON icon = markIcon();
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
      const bool seen = taskbar && waitForMark(taskbar, false);
      tray->Show(&modified);
      tray->Hide(&hidden);
      const bool gone = taskbar && waitForMark(taskbar, true);
      out << "show " << shown << "\nseen " << seen << "\nmodify " << modified << "\nhide " << hidden << "\ngone "
          << gone << "\n";
      DestroyIcon(icon);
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
    if (report.find("gone ") != std::string::npos || report.find("created 0") != std::string::npos) break;
    Sleep(100);
  }
  if (WaitForSingleObject(pi.hProcess, 30000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hProcess);
  DeleteFileW(result.c_str());

  EXPECT_NE(report.find("taskbar 1"), std::string::npos) << report;
  EXPECT_NE(report.find("created 1"), std::string::npos) << report;
  EXPECT_NE(report.find("before 1\n"), std::string::npos) << "the taskbar had the icon's colour already: " << report;
  EXPECT_NE(report.find("show 1\n"), std::string::npos) << report;
  EXPECT_NE(report.find("seen 1\n"), std::string::npos) << "the icon did not show in the notification area: " << report;
  EXPECT_NE(report.find("modify 1\n"), std::string::npos) << report;
  EXPECT_NE(report.find("hide 1\n"), std::string::npos) << report;
  EXPECT_NE(report.find("gone 1\n"), std::string::npos) << "the icon stayed in the notification area: " << report;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && std::wstring(argv[1]) == kChildSwitch) return runInDesktop(argv[2]);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
