/*
 * Converts between wide strings and UTF-8, and measures, cuts and tidies wide text. Encoding reads
 * code points with wideAt and writes them with appendUtf8; decoding checks the bytes itself and
 * writes through appendWide. Malformed input turns into U+FFFD in both directions instead of
 * stopping the conversion. kWide16 selects at compile time whether surrogate pairs are combined
 * and produced, or each wchar_t is taken as a whole code point.
 */
#include "base/Text.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr bool kWide16 = sizeof(wchar_t) == 2;

bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
bool isHigh(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLow(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
bool isAstral(char32_t c) { return c >= 0x10000; }

// The lead byte carries the sequence length and the top bits, and each following byte six more:
// U+20AC becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
  if (c > 0x10FFFF || isSurrogate(c)) c = kReplacement;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

void appendWide(std::wstring& out, char32_t c) {
  if constexpr (kWide16) {
    if (c >= 0x10000) {
      // U+1F600 leaves 0xF600 here; its upper ten bits give D83D and its lower ten DE00.
      c -= 0x10000;
      out.push_back(static_cast<wchar_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<wchar_t>(0xDC00 + (c & 0x3FF)));
      return;
    }
  }
  out.push_back(static_cast<wchar_t>(c));
}

// The code point at text[i] and how many wchar_t it takes; a lone surrogate reads as U+FFFD.
char32_t wideAt(std::wstring_view text, std::size_t i, std::size_t& width) {
  char32_t c = static_cast<char32_t>(text[i]);
  width = 1;
  if constexpr (kWide16) {
    c &= 0xFFFF;
    if (isHigh(c) && i + 1 < text.size()) {
      char32_t d = static_cast<char32_t>(text[i + 1]) & 0xFFFF;
      if (isLow(d)) {
        width = 2;
        return 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
      }
    }
  }
  // Width stays 1 for a replaced unit, so callers step past it and still read whatever follows.
  // Where wchar_t is wider than 16 bits, both halves of a surrogate pair end up here, each
  // replaced separately.
  if (isSurrogate(c) || c > 0x10FFFF) return kReplacement;
  return c;
}

}  // namespace

std::string toUtf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t w;
    char32_t c = wideAt(text, i, w);
    appendUtf8(out, c);
    i += w;
  }
  return out;
}

std::string toUtf8(const std::wstring& text) { return toUtf8(std::wstring_view(text)); }

std::wstring fromUtf8(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    unsigned char b = p[i];
    if (b < 0x80) {
      out.push_back(static_cast<wchar_t>(b));
      ++i;
      continue;
    }
    int len;
    char32_t c;
    char32_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    // C0 and C1 are left out because they could only start overlong forms of values below 0x80.
    // They reach the last branch together with stray continuation bytes and F5 to FF.
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2;
      c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      c = b & 0x0F;
      if (b == 0xE0) lo = 0xA0;       // overlong
      if (b == 0xED) hi = 0x9F;       // surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      c = b & 0x07;
      if (b == 0xF0) lo = 0x90;       // overlong
      if (b == 0xF4) hi = 0x8F;       // above U+10FFFF
    } else {
      appendWide(out, kReplacement);
      ++i;
      continue;
    }
    // Take as many continuation bytes as fit; a broken sequence becomes one U+FFFD and
    // decoding resumes at the byte that broke it.
    std::size_t j = i + 1;
    bool ok = true;
    for (int k = 1; k < len; ++k, ++j) {
      if (j >= n) {
        ok = false;
        break;
      }
      unsigned char cb = p[j];
      // Only the second byte has the narrowed range; that is enough to exclude overlong forms,
      // surrogates and values above U+10FFFF.
      char32_t min = k == 1 ? lo : 0x80, max = k == 1 ? hi : 0xBF;
      if (cb < min || cb > max) {
        ok = false;
        break;
      }
      c = (c << 6) | (cb & 0x3F);
    }
    appendWide(out, ok ? c : kReplacement);
    // j stands on the first byte not consumed and is at least i + 1, so the loop always advances.
    // E2 82 41 yields one U+FFFD, and the 41 is then read as "A".
    i = j;
  }
  return out;
}

std::size_t utf16Units(const std::wstring& text) {
  if constexpr (kWide16) {
    return text.size();
  } else {
    std::size_t units = 0;
    for (wchar_t ch : text) units += isAstral(static_cast<char32_t>(ch)) ? 2 : 1;
    return units;
  }
}

std::wstring oneLine(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c == L'\r' || c == L'\n') {
      // Skipping the LF here keeps CR LF to a single space; LF followed by CR counts as two
      // breaks.
      if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
      out += L' ';
    } else {
      out += c;
    }
  }
  return out;
}

std::wstring leftUnits(const std::wstring& text, std::size_t n) {
  std::size_t units = 0, i = 0;
  while (i < text.size()) {
    std::size_t w;
    char32_t c = wideAt(text, i, w);
    std::size_t cost = c >= 0x10000 ? 2 : 1;
    // With n = 2, "a" followed by U+1F600 stops after the "a", because 1 + 2 exceeds the limit. A
    // lone surrogate costs one unit and is copied unchanged, since the result is cut from the
    // original text.
    if (units + cost > n) break;
    units += cost;
    i += w;
  }
  return text.substr(0, i);
}

std::wstring trimSpaces(const std::wstring& text) {
  std::size_t b = text.find_first_not_of(L' ');
  // Empty or all-space text must leave here, as substr throws when its start is npos.
  if (b == std::wstring::npos) return std::wstring();
  std::size_t e = text.find_last_not_of(L' ');
  return text.substr(b, e - b + 1);
}
