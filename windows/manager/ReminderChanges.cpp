#include "windows/manager/ReminderChanges.h"

#include <utility>

namespace nw::manager {

namespace {
std::function<void()>& theListener() {
  static std::function<void()> listener;
  return listener;
}
}  // namespace

void provideChangeListener(std::function<void()> listener) { theListener() = std::move(listener); }

void remindersChanged() noexcept {
  try {
    // A copy: the listener may take itself back while it runs.
    const std::function<void()> listener = theListener();
    if (listener) listener();
  } catch (...) {
  }
}

}  // namespace nw::manager
