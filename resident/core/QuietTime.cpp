#include "resident/core/QuietTime.h"

namespace nw::resident {

namespace {
bool covers(const ScreenRect& outer, const ScreenRect& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
         outer.bottom >= inner.bottom && inner.right > inner.left && inner.bottom > inner.top;
}
}  // namespace

bool mustNotDisturb(NotificationState state, const FrontWindow& front) {
  switch (state) {
    case NotificationState::Busy:
    case NotificationState::D3DFullScreen:
    case NotificationState::PresentationMode:
      return true;
    default:
      break;
  }
  // Its client area, not its frame: a maximised window keeps its title bar on the screen and is
  // someone at work; a window whose content fills the monitor is something being shown.
  return front.present && !front.isDesktop && covers(front.client, front.monitor);
}

std::wstring waitingTip(std::size_t count) {
  return L"Nudgewell: " + std::to_wstring(count) + (count == 1 ? L" reminder waiting" : L" reminders waiting");
}

}  // namespace nw::resident
