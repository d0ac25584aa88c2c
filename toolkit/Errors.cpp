/*
 * Turns exceptions into message boxes by two routes: trapAll shows the text and returns false so
 * the caller goes on, while dispatch hands whatever escapes a handler to reportUntrapped, which
 * finds its number and text for reportFatalAndEnd to show before ending the process.
 */
#include "toolkit/Errors.h"

#include <new>

#include "base/Text.h"
#include "toolkit/App.h"
#include "toolkit/Internal.h"

namespace tk {

namespace {
constexpr const wchar_t* kTitle = kProgramTitle;
}  // namespace

bool trapAll(const std::function<void()>& body) {
  try {
    body();
    return true;
  } catch (const RunError& e) {
    MsgBox(e.description, 0, kTitle);
  } catch (const std::bad_alloc&) {
    MsgBox(L"Out of memory", 0, kTitle);
  } catch (const std::exception& e) {
    MsgBox(fromUtf8(e.what()), 0, kTitle);
  }
  return false;
}

void dispatch(const std::function<void()>& handler) noexcept {
  // Once the program is on its way out with an error report, no further event may run: the
  // report's box keeps the message loop turning.
  if (detail::fatalInProgress() || !handler) return;
  try {
    handler();
  } catch (...) {
    detail::reportUntrapped();
  }
}

namespace detail {

void reportUntrapped() noexcept {
  long number = errInternal;
  std::wstring description = L"Internal error";
  try {
    // Rethrows the exception being handled to sort it by type, so call this only from inside a
    // catch block.
    throw;
  } catch (const RunError& e) {
    number = e.number;
    description = e.description;
  } catch (const std::bad_alloc&) {
    number = errOutOfMemory;
    description = L"Out of memory";
  } catch (const std::exception& e) {
    // The conversion can itself throw, which noexcept would turn into termination; "Internal
    // error" then stays as the text.
    try {
      description = fromUtf8(e.what());
    } catch (...) {
    }
  } catch (...) {
  }
  reportFatalAndEnd(number, description);
}

}  // namespace detail
void reportFatalAndEnd(long number, const std::wstring& description) {
  detail::markFatal();
  try {
    // Building the text can run out of memory; the process still has to end with code 1.
    MsgBox(L"Run-time error '" + std::to_wstring(number) + L"':\n\n" + description, MB_OK | MB_ICONERROR,
           kProgramTitle);
  } catch (...) {
  }
  ExitProcess(1);
}

}  // namespace tk
