// What the controls share: one GDI object per distinct font or colour, deleted when its last
// control lets go of it; and the reading of a window's text.
#include <windows.h>

#include <cmath>
#include <map>
#include <tuple>

#include "base/Twips.h"
#include "toolkit/Internal.h"

namespace tk::detail {

namespace {

// Weak entries: the caches never keep an object alive by themselves. Heap-held and never
// freed, because forms are program-wide objects whose controls may let go of their fonts
// during static destruction, after a function-local cache would already be gone.
using FontKey = std::tuple<std::wstring, long, bool>;
std::map<FontKey, std::weak_ptr<const GdiObject>>& fontCache() {
  static auto* cache = new std::map<FontKey, std::weak_ptr<const GdiObject>>();
  return *cache;
}
std::map<COLORREF, std::weak_ptr<const GdiObject>>& brushCache() {
  static auto* cache = new std::map<COLORREF, std::weak_ptr<const GdiObject>>();
  return *cache;
}

// Every font and brush in use has its entry in a cache, so the ones still alive there that the
// toolkit made are all it holds.
template <class Cache>
int liveMadeIn(const Cache& cache) {
  int n = 0;
  for (const auto& entry : cache) {
    if (auto live = entry.second.lock(); live && live->made) ++n;
  }
  return n;
}

std::shared_ptr<const GdiObject> madeObject(HGDIOBJ h) {
  auto object = std::make_shared<GdiObject>();
  object->made.attach(h);
  return object;
}
std::shared_ptr<const GdiObject> borrowedObject(HGDIOBJ h) {
  auto object = std::make_shared<GdiObject>();
  object->borrowed = h;
  return object;
}
}  // namespace

int liveGdiObjects() { return liveMadeIn(fontCache()) + liveMadeIn(brushCache()); }

FontRef fontFor(const Font& font) {
  // Sizes are compared in hundredths of a point: 9.75 and 9.7500001 are the same font.
  const FontKey key{font.face, std::lround(font.points * 100.0), font.bold};
  auto& cache = fontCache();
  auto it = cache.find(key);
  if (it != cache.end()) {
    if (FontRef live = it->second.lock()) return live;
  }
  LOGFONTW lf = {};
  lf.lfHeight = -pointsToPixels(font.points);
  lf.lfWeight = font.bold ? FW_BOLD : FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  lf.lfQuality = DEFAULT_QUALITY;
  lf.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
  lstrcpynW(lf.lfFaceName, font.face.c_str(), LF_FACESIZE);
  HFONT h = CreateFontIndirectW(&lf);
  FontRef made = h ? madeObject(h) : borrowedObject(GetStockObject(DEFAULT_GUI_FONT));
  // Drop entries whose fonts have gone, so the map does not grow with every size ever asked.
  for (auto i = cache.begin(); i != cache.end();) i = i->second.expired() ? cache.erase(i) : std::next(i);
  cache[key] = made;
  return made;
}

bool isSystemColor(COLORREF c) { return c != CLR_INVALID && (c & 0xFF000000u) == 0x80000000u; }

COLORREF resolveColor(COLORREF c) {
  if (c == CLR_INVALID) return GetSysColor(COLOR_BTNFACE);
  if (isSystemColor(c)) return GetSysColor(static_cast<int>(c & 0xFF));
  return c & 0x00FFFFFFu;
}

BrushRef brushFor(COLORREF designColor) {
  auto& cache = brushCache();
  auto it = cache.find(designColor);
  if (it != cache.end()) {
    if (BrushRef live = it->second.lock()) return live;
  }
  BrushRef made;
  if (designColor == CLR_INVALID || isSystemColor(designColor)) {
    // The system's own brushes follow the colour scheme and are never deleted.
    const int index = designColor == CLR_INVALID ? COLOR_BTNFACE : static_cast<int>(designColor & 0xFF);
    made = borrowedObject(GetSysColorBrush(index));
  } else {
    made = madeObject(CreateSolidBrush(designColor & 0x00FFFFFFu));
  }
  for (auto i = cache.begin(); i != cache.end();) i = i->second.expired() ? cache.erase(i) : std::next(i);
  cache[designColor] = made;
  return made;
}

std::wstring windowText(HWND h) {
  if (!h) return {};
  const int n = GetWindowTextLengthW(h);
  std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
  const int got = GetWindowTextW(h, text.data(), n + 1);
  text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
  return text;
}

}  // namespace tk::detail
