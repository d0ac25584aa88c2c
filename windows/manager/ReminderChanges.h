#pragma once
// Who wants to hear that the stored reminders changed. The tray icon's tooltip shows the next
// reminder; the resident program, which sits above the windows, hands its listener down here,
// and the windows call remindersChanged() after each delete and each save that went in.
#include <functional>

namespace nw::manager {

// The resident program, when its tooltip is up. An empty listener takes it back.
void provideChangeListener(std::function<void()> listener);

// After a write to reminder_master, whether it went in whole or part of it did. Never throws:
// what the listener does with the news is its own business, and the write's own outcome stands.
void remindersChanged() noexcept;

}  // namespace nw::manager
