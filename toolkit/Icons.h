#pragma once
#include <windows.h>

#include "base/Owners.h"

namespace tk {

// Icons are held by UniqueIcon (base/Owners.h). A window only borrows the icons it shows, so
// whoever hands them to it keeps them for as long as the window may use them.

// An icon resource at one size; empty when the module has none (a test program carries no
// icons). module nullptr: the program file.
inline UniqueIcon loadIconResource(int id, int cx, int cy, HINSTANCE module = nullptr) {
  if (!module) module = GetModuleHandleW(nullptr);
  return UniqueIcon(static_cast<HICON>(
      LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON, cx, cy, LR_DEFAULTCOLOR)));
}
inline UniqueIcon loadIconResource(int id, int size) { return loadIconResource(id, size, size); }

// The big and the small icon of a window's caption and its Alt+Tab entry, loaded on first use
// and kept from then on.
struct WindowIcons {
  UniqueIcon bigIcon, smallIcon;
  void loadOnce(int id) {
    if (!bigIcon) bigIcon = loadIconResource(id, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    if (!smallIcon)
      smallIcon = loadIconResource(id, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON));
  }
};

}  // namespace tk
