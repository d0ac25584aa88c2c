#pragma once
// The window `hidden`: every tray object owns one. Its handle is named in the icon's record,
// so the notification area reports mouse actions on the icon to it; it turns each report into
// its Clicked event. It is a real top-level window (never shown) rather than a message-only
// one, because the taskbar announces a restart ("TaskbarCreated") only to top-level windows.
#include <windows.h>

#include <memory>

namespace nw::tray {

// What the owning object handles.
class hiddenEvents {
 public:
  virtual void xx_Clicked(long& msg) = 0;
  virtual void xx_TaskbarCreated() = 0;

 protected:
  ~hiddenEvents() = default;
};

class hidden {
 public:
  // Creates the window without showing it; nullptr (and GetLastError) when that fails.
  static std::unique_ptr<hidden> Load(hiddenEvents& owner);
  ~hidden();  // Unload: destroys the window
  hidden(const hidden&) = delete;
  hidden& operator=(const hidden&) = delete;

  HWND hWnd() const { return hwnd_; }
  HWND Label1() const { return label1_; }

  static constexpr wchar_t kClassName[] = L"PerchlightHidden";
  static constexpr wchar_t kLabel1Caption[] = L"This form is invicible and manage the messages";

 private:
  class ClassRef;
  explicit hidden(hiddenEvents& owner);
  static LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT handle(UINT msg, WPARAM wParam, LPARAM lParam);
  void Form_MouseMove(float x);

  hiddenEvents& owner_;
  std::unique_ptr<ClassRef> class_;  // outlives the window
  HWND hwnd_ = nullptr;
  HWND label1_ = nullptr;
  double twipsPerPixelX_ = 15.0;
  UINT taskbarCreated_ = 0;
};

}  // namespace nw::tray
