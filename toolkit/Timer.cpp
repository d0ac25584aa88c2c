// Timers on a form's window: ticks come as WM_TIMER through the message loop.
#include <algorithm>

#include "toolkit/Controls.h"
#include "toolkit/Internal.h"

namespace tk {

void Timer::Impl::apply(bool restart) {
  HWND window = form ? form->hwnd() : nullptr;
  const bool shouldRun = enabled && interval > 0 && window && form->isLoaded();
  if (!shouldRun) {
    stop();
    return;
  }
  if (running && !restart) return;
  // SetTimer on a running timer starts its interval anew: a restart is one call.
  running = SetTimer(window, id, interval, nullptr) != 0;
}

void Timer::Impl::stop() {
  if (running && form && form->hwnd()) KillTimer(form->hwnd(), id);
  running = false;
}

Timer::Timer() : impl_(std::make_unique<Impl>()) { impl_->self = this; }

Timer::~Timer() {
  if (detail::processEnding()) return;
  impl_->stop();
  if (impl_->form) {
    auto& timers = impl_->form->impl()->timers;
    timers.erase(std::remove(timers.begin(), timers.end(), impl_.get()), timers.end());
  }
}

void Timer::create(Form& form, UINT intervalMs, bool enabled) {
  Impl& m = *impl_;
  if (m.form != &form) {
    m.stop();
    if (m.form) {
      auto& old = m.form->impl()->timers;
      old.erase(std::remove(old.begin(), old.end(), &m), old.end());
    }
    m.form = &form;
    Form::Impl& f = *form.impl();
    f.timers.push_back(&m);
    m.id = f.nextTimerId++;
  }
  m.stop();
  m.interval = intervalMs;
  m.enabled = enabled;
  m.apply(true);
}

void Timer::setInterval(UINT ms) {
  if (ms == impl_->interval) return;
  impl_->interval = ms;
  impl_->apply(true);
}

void Timer::restartWith(UINT ms) {
  impl_->interval = ms;
  impl_->apply(true);
}

UINT Timer::interval() const { return impl_->interval; }

void Timer::setEnabled(bool enabled) {
  if (enabled == impl_->enabled) return;
  impl_->enabled = enabled;
  // Off and on again: a full new interval from now.
  impl_->apply(true);
}

bool Timer::enabled() const { return impl_->enabled; }

}  // namespace tk
