#include "base/Twips.h"

#include <windows.h>

#include <cmath>

#include "base/Owners.h"

namespace {
int queryDpi(int index) {
  ScopedDC screen(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen.get(), index) : 96;
  return dpi > 0 ? dpi : 96;
}

// The system DPI does not change while a program runs (a change needs a new logon), so it is
// read once.
int dpiX() {
  static const int dpi = queryDpi(LOGPIXELSX);
  return dpi;
}
int dpiY() {
  static const int dpi = queryDpi(LOGPIXELSY);
  return dpi;
}

int twipsToPixels(int twips, int dpi) {
  // Rounded half away from zero, so a design edge lands on the same pixel whichever way it is
  // approached.
  const long long scaled = static_cast<long long>(twips) * dpi;
  return static_cast<int>(scaled >= 0 ? (scaled + 720) / 1440 : -((-scaled + 720) / 1440));
}
}  // namespace

int systemDpi() { return dpiY(); }
int twipsPerPixelX() { return (1440 + dpiX() / 2) / dpiX(); }
int twipsPerPixelY() { return (1440 + dpiY() / 2) / dpiY(); }
double exactTwipsPerPixelX() { return 1440.0 / dpiX(); }
int twipsToPixelsX(int twips) { return twipsToPixels(twips, dpiX()); }
int twipsToPixelsY(int twips) { return twipsToPixels(twips, dpiY()); }
int pointsToPixels(double points) { return static_cast<int>(std::lround(points * dpiY() / 72.0)); }
