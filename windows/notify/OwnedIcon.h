#pragma once
#include <windows.h>

#include <utility>

namespace nw::notify {

// One icon handle from LoadImage, destroyed with the object.
class OwnedIcon {
 public:
  OwnedIcon() = default;
  explicit OwnedIcon(HICON icon) : icon_(icon) {}
  ~OwnedIcon() { reset(); }
  OwnedIcon(const OwnedIcon&) = delete;
  OwnedIcon& operator=(const OwnedIcon&) = delete;
  OwnedIcon(OwnedIcon&& other) noexcept : icon_(std::exchange(other.icon_, nullptr)) {}
  OwnedIcon& operator=(OwnedIcon&& other) noexcept {
    if (this != &other) {
      reset();
      icon_ = std::exchange(other.icon_, nullptr);
    }
    return *this;
  }
  void reset() noexcept {
    if (HICON icon = std::exchange(icon_, nullptr)) DestroyIcon(icon);
  }
  HICON get() const { return icon_; }

  // An icon resource of the program file at a given size; empty when the file has none.
  static OwnedIcon fromResource(int id, int cx, int cy) {
    return OwnedIcon(static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id),
                                                   IMAGE_ICON, cx, cy, LR_DEFAULTCOLOR)));
  }

 private:
  HICON icon_ = nullptr;
};

// Icon resources of the program file.
inline constexpr int kRingsIconId = 1;
inline constexpr int kNotepadIconId = 2;

}  // namespace nw::notify
