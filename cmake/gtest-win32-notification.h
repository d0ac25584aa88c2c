// GoogleTest's Notification (used only by its own thread helpers) is written over std::mutex,
// which MinGW's win32 thread model does not have. This stands in for it with a Win32 event.
#pragma once
#ifdef __cplusplus
#include <windows.h>
namespace testing {
namespace internal {
class Notification {
 public:
  Notification() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Notification() { if (event_) CloseHandle(event_); }
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;
  void Notify() { SetEvent(event_); }
  void WaitForNotification() { WaitForSingleObject(event_, INFINITE); }
 private:
  HANDLE event_;
};
}  // namespace internal
}  // namespace testing
#endif
