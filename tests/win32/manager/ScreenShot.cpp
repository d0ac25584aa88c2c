/*
 * Copies a window's rectangle off the screen and writes it as a 24-bit BMP file. The window is
 * brought forward and repainted, settle dispatches this thread's messages while the picture comes
 * to rest, and the pixels then go through a memory bitmap to the file. Small owner types release
 * the GDI objects on every return.
 */
#include "tests/win32/manager/ScreenShot.h"

#include <cstdio>
#include <memory>

namespace nw::manager::shots {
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
struct Bitmap {
  HBITMAP bmp;
  ~Bitmap() {
    if (bmp) DeleteObject(bmp);
  }
};
// Puts the old object back before the bitmap is deleted, since GDI does not delete a bitmap still
// selected into a device context.
struct Selected {
  HDC dc;
  HGDIOBJ old;
  Selected(HDC d, HGDIOBJ o) : dc(d), old(SelectObject(d, o)) {}
  ~Selected() { SelectObject(dc, old); }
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
    Sleep(10);
  } while (GetTickCount() - start < milliseconds);
}

bool writeWindowBmp(HWND window, const std::wstring& path) {
  if (!IsWindow(window)) return false;
  SetForegroundWindow(window);
  RedrawWindow(window, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  settle(300);
  RECT r{};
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
  // The pixels behind bits belong to the bitmap, so dib has to live until they are written.
  Bitmap dib{CreateDIBSection(screen.dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0)};
  if (!dib.bmp || !bits) return false;
  {
    Selected select(mem.dc, dib.bmp);
    // The screen is what a person sees, frame and theme included.
    if (!BitBlt(mem.dc, 0, 0, width, height, screen.dc, r.left, r.top, SRCCOPY)) return false;
  }
  // GDI may batch its drawing; the flush finishes the copy before bits is read directly.
  GdiFlush();

  // BMP rows are padded to a multiple of four bytes: a width of 5 takes 15 bytes and is stored as
  // 16.
  const DWORD stride = ((static_cast<DWORD>(width) * 3 + 3) / 4) * 4;
  const DWORD imageSize = stride * static_cast<DWORD>(height);
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  file.bfSize = file.bfOffBits + imageSize;
  info.bmiHeader.biSizeImage = imageSize;

  std::unique_ptr<FILE, FileCloser> out(_wfopen(path.c_str(), L"wb"));
  if (!out) return false;
  // A failed write answers false and leaves the partial file behind.
  return std::fwrite(&file, sizeof file, 1, out.get()) == 1 &&
         std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out.get()) == 1 &&
         std::fwrite(bits, 1, imageSize, out.get()) == imageSize;
}

}  // namespace nw::manager::shots
