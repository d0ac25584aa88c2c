#pragma once
#include <functional>

#include "base/RunError.h"

namespace tk {

// Trap-all: runs body; a RunError (or any other exception) is shown as its description in an
// OK-only box titled "Nudgewell" and the operation is abandoned. Returns true when body ran
// to its end.
bool trapAll(const std::function<void()>& body);

// The dispatch boundary: runs an event handler; an error that nothing trapped gets the
// standard error report and ends the program. Every window procedure, timer callback and
// event sink of the toolkit calls handlers through this, so no exception crosses it.
void dispatch(const std::function<void()>& handler) noexcept;

}  // namespace tk
