#include "windows/manager/SchedulerPause.h"

#include <utility>

namespace nw::manager {

namespace {
SchedulerSwitch& theSwitch() {
  static SchedulerSwitch s;
  return s;
}
}  // namespace

void provideSchedulerSwitch(SchedulerSwitch schedulerSwitch) { theSwitch() = std::move(schedulerSwitch); }

void SchedulerPause::hold() {
  if (held_) return;
  if (theSwitch()) theSwitch()(false);
  held_ = true;
}

void SchedulerPause::release() noexcept {
  if (!held_) return;
  held_ = false;
  // A switch that fails here must not take the write's own error with it.
  try {
    if (theSwitch()) theSwitch()(true);
  } catch (...) {
  }
}

}  // namespace nw::manager
