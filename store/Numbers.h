#pragma once
// Reading numbers out of text the way the program's conversions do: surrounding spaces are
// allowed, anything else that is not part of the number is a type mismatch.
#include <limits>
#include <string_view>

#include "base/RunError.h"

namespace store::detail {

template <class Ch>
std::basic_string_view<Ch> trimmedSpaces(std::basic_string_view<Ch> t) {
  while (!t.empty() && t.front() == Ch(' ')) t.remove_prefix(1);
  while (!t.empty() && t.back() == Ch(' ')) t.remove_suffix(1);
  return t;
}

// False when the text is not wholly an integer; RunError 6 when it is one too large to hold.
template <class Ch>
bool readInteger(std::basic_string_view<Ch> t, long long& out) {
  t = trimmedSpaces(t);
  bool negative = false;
  if (!t.empty() && (t.front() == Ch('+') || t.front() == Ch('-'))) {
    negative = t.front() == Ch('-');
    t.remove_prefix(1);
  }
  if (t.empty()) return false;
  unsigned long long v = 0;
  const unsigned long long limit =
      negative ? static_cast<unsigned long long>(std::numeric_limits<long long>::max()) + 1
               : static_cast<unsigned long long>(std::numeric_limits<long long>::max());
  bool overflow = false;
  for (Ch c : t) {
    if (c < Ch('0') || c > Ch('9')) return false;
    unsigned d = static_cast<unsigned>(c - Ch('0'));
    if (v > (limit - d) / 10) overflow = true;
    else v = v * 10 + d;
  }
  if (overflow) throw RunError(errOverflow, L"Overflow");
  out = negative ? static_cast<long long>(0 - v) : static_cast<long long>(v);
  return true;
}

// Decimal numbers: [sign] digits [. digits] or [sign] . digits, optional exponent.
template <class Ch>
bool readNumber(std::basic_string_view<Ch> t, double& out) {
  t = trimmedSpaces(t);
  std::size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == Ch('+') || t[i] == Ch('-'))) negative = t[i++] == Ch('-');
  double v = 0;
  bool any = false;
  for (; i < t.size() && t[i] >= Ch('0') && t[i] <= Ch('9'); ++i, any = true)
    v = v * 10 + static_cast<int>(t[i] - Ch('0'));
  if (i < t.size() && t[i] == Ch('.')) {
    double scale = 0.1;
    for (++i; i < t.size() && t[i] >= Ch('0') && t[i] <= Ch('9'); ++i, any = true, scale /= 10)
      v += scale * static_cast<int>(t[i] - Ch('0'));
  }
  if (!any) return false;
  if (i < t.size() && (t[i] == Ch('e') || t[i] == Ch('E'))) {
    ++i;
    bool expNegative = false;
    if (i < t.size() && (t[i] == Ch('+') || t[i] == Ch('-'))) expNegative = t[i++] == Ch('-');
    int e = 0;
    bool expAny = false;
    for (; i < t.size() && t[i] >= Ch('0') && t[i] <= Ch('9'); ++i, expAny = true)
      if (e < 10000) e = e * 10 + static_cast<int>(t[i] - Ch('0'));
    if (!expAny) return false;
    for (int k = 0; k < e && v != 0 && v < 1e308; ++k) v = expNegative ? v / 10 : v * 10;
    if (v >= 1e308) throw RunError(errOverflow, L"Overflow");
  }
  if (i != t.size()) return false;
  out = negative ? -v : v;
  return true;
}

}  // namespace store::detail
