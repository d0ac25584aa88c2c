/*
 * Converts a field between its stored form and the type a caller asks for, switching on the
 * variant's index: 0 NULL, 1 integer, 2 real, 3 UTF-8 text. Numeric requests either succeed
 * exactly as the rules below allow or raise RunError, whereas text and date requests have an empty
 * result for NULL.
 */
#include "store/Value.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "base/RunError.h"
#include "base/Text.h"
#include "store/Numbers.h"

namespace store {

Value::Value(std::wstring text) : v_(toUtf8(text)) {}
// A null pointer becomes empty text, which is not the same as a NULL value.
Value::Value(const wchar_t* text) : v_(toUtf8(std::wstring_view(text ? text : L""))) {}
Value::Value(std::wstring_view text) : v_(toUtf8(text)) {}

// The bytes are moved in as they are, without a check that they are valid UTF-8.
Value Value::fromUtf8(std::string utf8) {
  Value v;
  v.v_ = std::move(utf8);
  return v;
}

void Value::assignUtf8(std::string_view utf8) {
  if (auto* s = std::get_if<3>(&v_)) s->assign(utf8.data(), utf8.size());
  else v_.emplace<3>(utf8);
}

std::wstring Value::asText() const {
  switch (v_.index()) {
    case 1:
      return std::to_wstring(std::get<1>(v_));
    case 2: {
      char buf[40];
      // Fifteen significant digits print 0.1 as "0.1" and 2.0 as "2", but may not reproduce every
      // double exactly.
      std::snprintf(buf, sizeof buf, "%.15g", std::get<2>(v_));
      return ::fromUtf8(buf);
    }
    case 3:
      return ::fromUtf8(std::get<3>(v_));
    default:
      return std::wstring();
  }
}

long long Value::asInteger() const {
  switch (v_.index()) {
    case 1:
      return std::get<1>(v_);
    case 2: {
      double d = std::get<2>(v_);
      // NaN differs from itself, so it is a type mismatch here; infinity passes and overflows
      // below.
      if (d != std::floor(d)) raiseTypeMismatch();
      // The range is half open because -2^63 fits a long long and 2^63 does not.
      if (!(d >= -9.2233720368547758e18 && d < 9.2233720368547758e18))
        throw RunError(errOverflow, L"Overflow");
      return static_cast<long long>(d);
    }
    case 3: {
      long long out;
      if (detail::readInteger(std::string_view(std::get<3>(v_)), out)) return out;
      break;
    }
    default:
      break;
  }
  // NULL ends up here as well as unreadable text.
  raiseTypeMismatch();
}

double Value::asReal() const {
  switch (v_.index()) {
    case 1:
      // Integers beyond 2^53 in magnitude may be rounded.
      return static_cast<double>(std::get<1>(v_));
    case 2:
      return std::get<2>(v_);
    case 3: {
      double out;
      if (detail::readNumber(std::string_view(std::get<3>(v_)), out)) return out;
      break;
    }
    default:
      break;
  }
  raiseTypeMismatch();
}

std::optional<Date> Value::asDate() const {
  if (!isText()) return std::nullopt;
  return parseIsoDate(std::string_view(std::get<3>(v_)));
}

// The view points into this value, so changing or destroying the value invalidates it.
std::string_view Value::utf8() const {
  if (const auto* s = std::get_if<3>(&v_)) return *s;
  return {};
}

// No conversion takes place: the integer 5 does not equal "5".
bool Value::textEquals(std::string_view ascii) const {
  const auto* s = std::get_if<3>(&v_);
  return s && *s == ascii;
}

}  // namespace store
