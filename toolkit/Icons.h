#pragma once
#include <windows.h>

#include <utility>

namespace tk {

// One icon handle from LoadImage, destroyed with the object. A window only borrows the icons
// it shows, so whoever hands them to it keeps these for as long as the window may use them.
class OwnedIcon {
 public:
  OwnedIcon() = default;
  explicit OwnedIcon(HICON icon) : icon_(icon) {}
  ~OwnedIcon() { reset(); }
  OwnedIcon(const OwnedIcon&) = delete;
  OwnedIcon& operator=(const OwnedIcon&) = delete;
  OwnedIcon(OwnedIcon&& other) noexcept : icon_(std::exchange(other.icon_, nullptr)) {}
  OwnedIcon& operator=(OwnedIcon&& other) noexcept {
    if (this != &other) reset(std::exchange(other.icon_, nullptr));
    return *this;
  }
  void reset(HICON icon = nullptr) noexcept {
    if (HICON old = std::exchange(icon_, icon)) DestroyIcon(old);
  }
  HICON get() const { return icon_; }
  explicit operator bool() const { return icon_ != nullptr; }

 private:
  HICON icon_ = nullptr;
};

// An icon resource at one size; empty when the module has none (a test program carries no
// icons). module nullptr: the program file.
inline OwnedIcon loadIconResource(int id, int cx, int cy, HINSTANCE module = nullptr) {
  if (!module) module = GetModuleHandleW(nullptr);
  return OwnedIcon(static_cast<HICON>(
      LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON, cx, cy, LR_DEFAULTCOLOR)));
}
inline OwnedIcon loadIconResource(int id, int size) { return loadIconResource(id, size, size); }

// The big and the small icon of a window's caption and its Alt+Tab entry, loaded on first use
// and kept from then on.
struct WindowIcons {
  OwnedIcon bigIcon, smallIcon;
  void loadOnce(int id) {
    if (!bigIcon) bigIcon = loadIconResource(id, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    if (!smallIcon)
      smallIcon = loadIconResource(id, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON));
  }
};

}  // namespace tk
