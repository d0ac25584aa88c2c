#pragma once
// No minute tick may start while a window writes a reminder. The scheduler belongs to the
// resident program, which sits above the windows, so it hands its on/off switch down here when
// it starts its timer; a write holds a SchedulerPause for as long as it runs.
#include <functional>

namespace nw::manager {

// Switches the scheduler's timer: false stops it, true starts it.
using SchedulerSwitch = std::function<void(bool running)>;

// The resident program, when its timer starts. An empty switch takes it back.
void provideSchedulerSwitch(SchedulerSwitch schedulerSwitch);

// A pause of the scheduler, held by the window that saves. hold() stops the scheduler right
// before the write; release() starts it again, which the save does as soon as the write has
// gone in. A write that fails leaves the pause held, so its error is shown before a tick can
// run; the pause then lets go when it goes, or at the window's release(). Whatever happens,
// the scheduler runs again once a hold is over. Without a switch it does nothing: a program or
// test without a scheduler can still save.
class SchedulerPause {
 public:
  SchedulerPause() = default;
  ~SchedulerPause() { release(); }
  SchedulerPause(const SchedulerPause&) = delete;
  SchedulerPause& operator=(const SchedulerPause&) = delete;

  void hold();
  void release() noexcept;
  bool held() const { return held_; }

 private:
  bool held_ = false;
};

}  // namespace nw::manager
