// UTF-16 lengths, cutting without splitting a pair, and the UTF-8 conversions.
#include <gtest/gtest.h>

#include "base/Text.h"

namespace {

// U+1F600 as the program holds it on this platform.
std::wstring grin() {
  // A two-byte wchar_t needs the surrogate pair, a wider one holds the character in a single
  // element. The tests below therefore count in UTF-16 units and not by size().
  if constexpr (sizeof(wchar_t) == 2) return std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)};
  else return std::wstring(1, static_cast<wchar_t>(0x1F600));
}

// The count does not depend on the width of wchar_t: the last case is 1 + 2 + 2 + 1 = 6 units on
// either kind of platform.
TEST(Utf16Units, CountsPairsAsTwo) {
  EXPECT_EQ(utf16Units(L""), 0u);
  EXPECT_EQ(utf16Units(L"abc"), 3u);
  EXPECT_EQ(utf16Units(L"\u00e9\u4e2d"), 2u);
  EXPECT_EQ(utf16Units(grin()), 2u);
  EXPECT_EQ(utf16Units(L"a" + grin() + grin() + L"b"), 6u);
}

// A limit that falls inside a pair drops the whole pair. Of the 20 units, a limit of 19 keeps 9
// emoji, or 18 units; a limit of 25 exceeds the length and keeps all 10.
TEST(LeftUnits, NeverSplitsASurrogatePair) {
  std::wstring emoji;
  for (int i = 0; i < 10; ++i) emoji += grin();  // 20 units
  struct Case {
    std::size_t n;
    std::size_t keptEmoji;
  };
  const Case cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {19, 9}, {20, 10}, {25, 10}};
  for (const auto& c : cases) {
    std::wstring cut = leftUnits(emoji, c.n);
    EXPECT_EQ(utf16Units(cut), 2 * c.keptEmoji) << "n=" << c.n;
    std::wstring expect;
    for (std::size_t i = 0; i < c.keptEmoji; ++i) expect += grin();
    EXPECT_EQ(cut, expect) << "n=" << c.n;
  }
  // Mixed: "ab" + pair + "c", cut at 3 keeps "ab" only.
  EXPECT_EQ(leftUnits(L"ab" + grin() + L"c", 3), L"ab");
  // The pair occupies units 3 and 4, so 4 is the first limit that keeps it, and 5 also admits the
  // final letter.
  EXPECT_EQ(leftUnits(L"ab" + grin() + L"c", 4), L"ab" + grin());
  EXPECT_EQ(leftUnits(L"ab" + grin() + L"c", 5), L"ab" + grin() + L"c");
}

TEST(Utf8, RoundTripsSeveralScripts) {
  const std::wstring texts[] = {L"",
                                L"plain ASCII",
                                L"Gr\u00fc\u00dfe",
                                L"\u041f\u0440\u0438\u0432\u0435\u0442",
                                L"\u0645\u0631\u062d\u0628\u0627",
                                L"\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8",
                                L"\u0939\u093f\u0928\u094d\u0926\u0940",
                                L"emoji " + grin() + L" end"};
  for (const auto& t : texts) EXPECT_EQ(fromUtf8(toUtf8(t)), t);
  // Exact bytes are checked as well, since a round trip would not notice an error that both
  // directions share. The emoji must become one four-byte sequence, not two encoded surrogates.
  EXPECT_EQ(toUtf8(grin()), "\xF0\x9F\x98\x80");
  EXPECT_EQ(toUtf8(std::wstring(L"\u00e9")), "\xC3\xA9");
}

// A sequence that is merely cut short gives one replacement for all its bytes, so E2 82 yields
// one. Bytes that cannot form a valid start are replaced one by one: C0 AF yields two and ED A0 80
// three.
TEST(Utf8, InvalidBytesBecomeReplacementCharacters) {
  struct Case {
    std::string bytes;
    std::wstring text;
  };
  // The first literal is split because a hex escape takes in every hex digit after it, and the
  // letter b is one.
  const Case cases[] = {
      {"a\xFF" "b", L"a\uFFFDb"},             // never valid
      {"\xC3", L"\uFFFD"},                      // truncated at the end
      {"\xC3(", L"\uFFFD("},                    // broken, the next byte survives
      {"\xC0\xAF", L"\uFFFD\uFFFD"},            // overlong '/'
      {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate
      {"\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xE2\x82", L"\uFFFD"},                  // truncated three-byte sequence
      {"\x80x", L"\uFFFDx"},                    // stray continuation byte
  };
  for (const auto& c : cases) EXPECT_EQ(fromUtf8(c.bytes), c.text) << c.bytes;
}

// Half a pair has no UTF-8 form, so it turns into EF BF BD, the encoding of U+FFFD. The letter
// after it must survive and not be taken as the second half.
TEST(Utf8, LoneSurrogateBecomesReplacement) {
  if constexpr (sizeof(wchar_t) == 2) {
    EXPECT_EQ(toUtf8(std::wstring{L'a', wchar_t(0xD800), L'b'}), "a\xEF\xBF\xBD" "b");
  } else {
    EXPECT_EQ(toUtf8(std::wstring{L'a', static_cast<wchar_t>(0xD800), L'b'}), "a\xEF\xBF\xBD" "b");
  }
}

// Only U+0020 at the two ends goes; tabs, line breaks, no-break spaces and inner spaces stay. The
// line break case loses just its trailing space.
TEST(TrimSpaces, RemovesOnlyPlainSpaces) {
  struct Case {
    const wchar_t* in;
    const wchar_t* out;
  };
  const Case cases[] = {{L"  x  ", L"x"},       {L"     ", L""},         {L"", L""},
                        {L"\tx\t", L"\tx\t"},   {L" a b ", L"a b"},      {L"\r\nx ", L"\r\nx"},
                        {L"\u00a0x", L"\u00a0x"}};
  for (const auto& c : cases) EXPECT_EQ(trimSpaces(c.in), c.out) << c.in;
}

}  // namespace
