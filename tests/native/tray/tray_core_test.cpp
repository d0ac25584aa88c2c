// The tray icon's portable core: the record the shell receives, what each Show and Hide asks
// the shell to do, and how a notification-area report becomes an event.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "TrayCore.h"

using namespace nw::tray;

namespace {

using Bytes = std::array<std::uint8_t, 152>;

std::uint32_t le32(const Bytes& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}

// The tooltip field as the shell reads it: 64 little-endian UTF-16 units.
std::u16string tipUnits(const Bytes& b) {
  std::u16string tip;
  for (std::size_t i = 0; i < 64; ++i) tip += static_cast<char16_t>(b[24 + 2 * i] | (b[25 + 2 * i] << 8));
  return tip;
}

}  // namespace

// ---- the record ---------------------------------------------------------------------------

TEST(TrayRecord, ShowRecordHeader) {
  auto b = recordBytes(makeShowRecord(0x00012345, 0x0BADF00D, u"Tooltip"));
  EXPECT_EQ(le32(b, 0), 152u);
  EXPECT_EQ(le32(b, 4), 0x00012345u);
  EXPECT_EQ(le32(b, 8), 1u);
  EXPECT_EQ(le32(b, 12), 7u);
  EXPECT_EQ(le32(b, 16), 0x200u);
  EXPECT_EQ(le32(b, 20), 0x0BADF00Du);
}

TEST(TrayRecord, ShowRecordNegativeIconKeepsItsBits) {
  auto b = recordBytes(makeShowRecord(1, -2, u"x"));
  EXPECT_EQ(le32(b, 20), 0xFFFFFFFEu);
}

TEST(TrayRecord, ShowTipLayout) {
  struct Case {
    const char* name;
    std::u16string tip;
    std::u16string kept;  // what reaches the shell before the NUL
  };
  const std::u16string a63(63, u'a'), a62(62, u'a'), a61(61, u'a');
  const std::u16string smile = u"\U0001F600";  // one character, two units
  const std::u16string cyrillic63(63, u'\u0416');
  const std::vector<Case> cases = {
      {"plain", u"Tooltip", u"Tooltip"},
      {"empty", u"", u""},
      {"63 fit whole with their NUL", a63, a63},
      {"one too many: cut to 63", a63 + u"b", a63},
      {"far too many", a63 + u"bcdefgh", a63},
      {"the designed tip", u"Double Click to Open Reminder. (Reminder by Kestrelby.)",
       u"Double Click to Open Reminder. (Reminder by Kestrelby.)"},
      {"other scripts, as they are", u"\u041f\u043e\u0437\u0432\u043e\u043d\u0438\u0442\u044c \u2014 \u039a\u03b1\u03bb\u03b7",
       u"\u041f\u043e\u0437\u0432\u043e\u043d\u0438\u0442\u044c \u2014 \u039a\u03b1\u03bb\u03b7"},
      {"63 characters of another script", cyrillic63 + u"\u0416", cyrillic63},
      {"a pair ending at unit 63 fits", a61 + smile + u"b", a61 + smile},
      {"a pair across the cut goes whole", a62 + smile, a62},
      {"a pair across the cut, more after it", a62 + smile + u"tail", a62},
      {"a pair just after the cut", a63 + smile, a63},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string tip = tipUnits(recordBytes(makeShowRecord(1, 0, c.tip)));
    std::u16string expected = c.kept + u'\0' + std::u16string(63 - c.kept.size(), u' ');
    ASSERT_EQ(tip.size(), 64u);
    EXPECT_TRUE(tip == expected);
    EXPECT_EQ(keptTipUnits(c.tip), c.kept.size());
  }
}

TEST(TrayRecord, HideRecord) {
  auto b = recordBytes(makeHideRecord(0x00054321));
  EXPECT_EQ(le32(b, 0), 152u);
  EXPECT_EQ(le32(b, 4), 0x00054321u);
  EXPECT_EQ(le32(b, 8), 1u);
  EXPECT_EQ(le32(b, 12), 7u);
  EXPECT_EQ(le32(b, 16), 0x200u);
  EXPECT_EQ(le32(b, 20), 0u);
  EXPECT_TRUE(tipUnits(b) == std::u16string(64, u'\0'));
}

TEST(TrayRecord, StructMatchesBytes) {
  NotifyRecord r = makeShowRecord(0x11223344, 0x55667788, u"ab\u0416\U0001F600");
  auto b = recordBytes(r);
  // The struct is what the Win32 layer hands to the shell; on a little-endian machine it must
  // be the same bytes as the portable rendering.
  std::uint8_t raw[152];
  std::memcpy(raw, &r, 152);
  EXPECT_EQ(0, std::memcmp(raw, b.data(), 152));
}

// ---- add / modify / delete ----------------------------------------------------------------

TEST(TrayState, RequestSequences) {
  struct Case {
    const char* name;
    std::string calls;  // S = Show, H = Hide
    std::vector<NotifyMessage> sent;
    bool hiddenAfter;
  };
  using M = NotifyMessage;
  const std::vector<Case> cases = {
      {"new object shows nothing", "", {}, true},
      {"show, show, hide, show", "SSHS", {M::Add, M::Modify, M::Delete, M::Add}, false},
      {"hide on a new object still deletes", "H", {M::Delete}, true},
      {"hide twice deletes twice", "SHH", {M::Add, M::Delete, M::Delete}, true},
      {"hide then show adds", "HS", {M::Delete, M::Add}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::int16_t fHidden = kTrue;  // as at construction
    std::vector<NotifyMessage> sent;
    for (char k : c.calls) sent.push_back(k == 'S' ? showRequest(fHidden) : hideRequest(fHidden));
    EXPECT_EQ(sent, c.sent);
    EXPECT_EQ(fHidden, c.hiddenAfter ? -1 : 0);
  }
}

TEST(TrayState, RefusedAddStillCountsAsShown) {
  // The state never sees the shell's answer: whatever the add returned, the next Show modifies.
  std::int16_t fHidden = kTrue;
  ASSERT_EQ(showRequest(fHidden), NotifyMessage::Add);
  EXPECT_EQ(fHidden, kFalse);
  EXPECT_EQ(showRequest(fHidden), NotifyMessage::Modify);
}

TEST(TrayState, AnswerLowWord) {
  struct Case { std::int32_t answer; std::int16_t result; };
  const Case cases[] = {{1, 1}, {0, 0}, {0x00010000, 0}, {0x0001FFFF, -1}, {-1, -1}};
  for (const auto& c : cases) EXPECT_EQ(lowWord(c.answer), c.result) << c.answer;
}

// ---- decoding reports ---------------------------------------------------------------------

TEST(TrayDecode, ReportPositionAtFifteenTwipsPerPixel) {
  EXPECT_FLOAT_EQ(reportPositionTwips(0x201, 15.0), 7695.0f);
  EXPECT_EQ(reportMessage(0x201, 15.0), 0x201);
}

TEST(TrayDecode, EventForEachReport) {
  struct Case { std::uint32_t lParam; std::int32_t event; };
  const Case cases[] = {
      {0x201, 1}, {0x202, 2}, {0x203, 3}, {0x204, 4}, {0x205, 5}, {0x206, 6},
      {0x200, kNoEvent}, {0x207, kNoEvent}, {0x208, kNoEvent}, {0x209, kNoEvent},
      {0x000, kNoEvent}, {0x20A, kNoEvent},
      // Only the low word carries the message; the high word is the vertical position.
      {0x00320203, 3}, {0xFFFF0201, 1},
      // A low word with its sign bit set reads as a negative position: no event.
      {0x8201, kNoEvent},
  };
  // 96, 120, 144, 72 and an uneven 110 DPI screen.
  const double resolutions[] = {15.0, 12.0, 10.0, 20.0, 1440.0 / 110.0};
  for (double tpp : resolutions) {
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << "tpp " << tpp << " lParam 0x" << std::hex << c.lParam);
      std::int32_t msg = reportMessage(c.lParam, tpp);
      EXPECT_EQ(msg, static_cast<std::int16_t>(c.lParam & 0xFFFF));
      EXPECT_EQ(eventForMessage(msg), c.event);
    }
  }
}

TEST(TrayDecode, MessageBoundaries) {
  EXPECT_EQ(eventForMessage(0x200), kNoEvent);
  EXPECT_EQ(eventForMessage(0x201), 1);
  EXPECT_EQ(eventForMessage(0x206), 6);
  EXPECT_EQ(eventForMessage(0x207), kNoEvent);
  EXPECT_EQ(eventForMessage(-0x201), kNoEvent);
}
