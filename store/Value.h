#pragma once
// What one field holds: NULL, a whole number, a real number or text. Text is kept as UTF-8,
// the way the database hands it over, and converted only when someone asks for it.
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/Dates.h"

namespace store {

class Value {
 public:
  Value() = default;                  // NULL
  Value(long long v) : v_(v) {}
  Value(int v) : v_(static_cast<long long>(v)) {}
  Value(long v) : v_(static_cast<long long>(v)) {}
  Value(double v) : v_(v) {}
  Value(std::wstring text);
  Value(const wchar_t* text);
  Value(std::wstring_view text);
  static Value fromUtf8(std::string utf8);
  // Makes this a text value with these bytes, reusing the storage it has.
  void assignUtf8(std::string_view utf8);

  bool isNull() const { return v_.index() == 0; }
  bool isInteger() const { return v_.index() == 1; }
  bool isReal() const { return v_.index() == 2; }
  bool isText() const { return v_.index() == 3; }

  std::wstring asText() const;          // NULL -> L""; integer -> decimal digits
  long long asInteger() const;          // integer, whole real, or text that reads wholly as an integer; else RunError 13
  double asReal() const;                // number, or text that reads wholly as a number; else RunError 13
  std::optional<Date> asDate() const;   // text YYYY-MM-DD -> date; NULL/empty/other -> nullopt

  // The stored UTF-8 bytes of a text value (empty for anything else).
  std::string_view utf8() const;
  // True when the value is text equal to the given ASCII text, byte for byte.
  bool textEquals(std::string_view ascii) const;

  friend bool operator==(const Value&, const Value&) = default;

 private:
  std::variant<std::monostate, long long, double, std::string> v_;
};

}  // namespace store
