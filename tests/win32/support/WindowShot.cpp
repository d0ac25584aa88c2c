/*
 * Saves pictures of windows as BMP files and runs the programs that take them. ShotRun sets up the
 * database, the clock and the message box handler; its shoot calls writeWindowBmp, which repaints
 * the window, lets messages run through settle and copies the pixels into a bitmap whose memory
 * goes straight to the file. Failed shots and message boxes add to one failure count, which
 * decides the exit code. The small structs release GDI handles on every way out.
 */
#include "tests/win32/support/WindowShot.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "store/Connection.h"
#include "store/General.h"
#include "store/Schema.h"
#include "toolkit/App.h"

namespace nw::test {
namespace {

struct ScreenDc {
  HDC dc = GetDC(nullptr);
  ~ScreenDc() {
    if (dc) ReleaseDC(nullptr, dc);
  }
};
struct MemDc {
  HDC dc;
  explicit MemDc(HDC like) : dc(CreateCompatibleDC(like)) {}
  ~MemDc() {
    if (dc) DeleteDC(dc);
  }
};
struct GdiObject {
  HGDIOBJ obj;
  ~GdiObject() {
    if (obj) DeleteObject(obj);
  }
};
// Puts the old object back when its scope ends, which must come before the selected bitmap is
// deleted.
struct SelectIn {
  HDC dc;
  HGDIOBJ old;
  SelectIn(HDC d, HGDIOBJ o) : dc(d), old(SelectObject(d, o)) {}
  ~SelectIn() { SelectObject(dc, old); }
};
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

}  // namespace

void settle(DWORD milliseconds) {
  const DWORD start = GetTickCount();
  MSG msg;
  do {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    // Runs at least once, so settle(0) still empties the queue and sleeps briefly.
    Sleep(10);
  } while (GetTickCount() - start < milliseconds);
}

bool writeWindowBmp(HWND window, const std::wstring& path, bool bringToFront) {
  if (!IsWindow(window)) return false;
  if (bringToFront) SetForegroundWindow(window);
  // Paints the window, its frame and its children before returning. The settle that follows gives
  // the screen time to show it.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  settle(300);
  RECT r{};
  // Read after settling, in case the handled messages moved or resized the window.
  GetWindowRect(window, &r);
  const int width = r.right - r.left, height = r.bottom - r.top;
  if (width <= 0 || height <= 0) return false;

  ScreenDc screen;
  MemDc mem(screen.dc);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up, as a BMP file keeps its rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  GdiObject dib{CreateDIBSection(screen.dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0)};
  if (!dib.obj || !bits) return false;
  {
    SelectIn select(mem.dc, dib.obj);
    // What the screen shows is what a person sees; the window's own painting into a memory
    // DC would leave out the frame's look under the desktop's theme.
    if (!BitBlt(mem.dc, 0, 0, width, height, screen.dc, r.left, r.top, SRCCOPY)) {
      // Used when the screen copy fails: the window is asked to draw itself instead.
      if (!PrintWindow(window, mem.dc, 0)) return false;
    }
    GdiFlush();
  }

  // BMP rows are padded to a multiple of four bytes: 101 pixels take 303 bytes, so the stride is
  // 304. The DIB in memory has the same padding, which lets the image be written in one piece.
  const DWORD stride = ((static_cast<DWORD>(width) * 3 + 3) / 4) * 4;
  const DWORD imageSize = stride * static_cast<DWORD>(height);
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  file.bfSize = file.bfOffBits + imageSize;
  info.bmiHeader.biSizeImage = imageSize;

  std::unique_ptr<FILE, FileCloser> f(_wfopen(path.c_str(), L"wb"));
  if (!f) return false;
  bool ok = std::fwrite(&file, sizeof file, 1, f.get()) == 1 &&
            std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, f.get()) == 1 &&
            std::fwrite(bits, 1, imageSize, f.get()) == imageSize;
  return ok;
}

ShotRun::ShotRun(std::wstring outFolder, LocalDateTime now) : out_(std::move(outFolder)), clock_(now) {
  sConnString = makeConnString(folder_.path());
  store::createDatabase(store::dataSourceOf(sConnString));
  // Answers at once, so an unexpected box cannot hold up an unattended run. The handler captures
  // this, so the destructor has to remove it.
  tk::setMsgBoxHandler([this](const std::wstring& text, UINT, const std::wstring&) {
    std::fwprintf(stderr, L"message box: %ls\n", text.c_str());
    ++failures_;
    return IDOK;
  });
}

ShotRun::~ShotRun() { tk::setMsgBoxHandler(nullptr); }

void ShotRun::addReminder(const wchar_t* date, const wchar_t* time, const wchar_t* text, const wchar_t* daily,
                          const wchar_t* status) {
  store::Connection cn;
  cn.Open(sConnString);
  cn.Execute(L"insert into reminder_master (rm_date, rm_time, rm_text, rm_daily, rm_status) "
             L"values (?, ?, ?, ?, ?)",
             {date, time, text, daily, status});
  cn.Close();
}

bool ShotRun::shoot(HWND window, const wchar_t* name, bool bringToFront) {
  // The name is joined on as given, so the caller supplies the extension.
  const std::wstring path = out_ + L"\\" + name;
  if (writeWindowBmp(window, path, bringToFront)) {
    std::fwprintf(stdout, L"wrote %ls\n", path.c_str());
    return true;
  }
  std::fwprintf(stderr, L"could not write %ls\n", path.c_str());
  ++failures_;
  return false;
}

}  // namespace nw::test
