#include "base/RunError.h"

#include <utility>

#include "base/Text.h"

RunError::RunError(long n, std::wstring d) : number(n), description(std::move(d)) {
  try {
    utf8_ = toUtf8(description);
  } catch (...) {
    // what() must not fail; an error without its text is still the error.
  }
}

const char* RunError::what() const noexcept { return utf8_.c_str(); }

void raiseTypeMismatch() { throw RunError(errTypeMismatch, L"Type mismatch"); }
