#pragma once
#include <windows.h>

#include <utility>

namespace nw::manager {

// Icon resources of the program file: 1 the rings of the tray icon, 2 the notepad sheet.
inline constexpr int kNotepadIconId = 2;

// One icon from LoadImage, destroyed with the object. A window only borrows its icon, so the
// form that shows it keeps this for as long as the program runs.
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

  // An icon resource of the program file at one size; empty when the file has none.
  static OwnedIcon fromResource(int id, int size) {
    return OwnedIcon(static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id),
                                                   IMAGE_ICON, size, size, 0)));
  }

 private:
  HICON icon_ = nullptr;
};

// The big and the small notepad icon of a window's caption and its Alt+Tab entry.
struct NotepadIcons {
  OwnedIcon bigIcon, smallIcon;
  void loadOnce() {
    if (!bigIcon.get()) bigIcon = OwnedIcon::fromResource(kNotepadIconId, GetSystemMetrics(SM_CXICON));
    if (!smallIcon.get()) smallIcon = OwnedIcon::fromResource(kNotepadIconId, GetSystemMetrics(SM_CXSMICON));
  }
};

}  // namespace nw::manager
