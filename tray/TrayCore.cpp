#include "TrayCore.h"

#include <cmath>

namespace nw::tray {

namespace {
NotifyRecord baseRecord(std::uint32_t hwnd) {
  NotifyRecord r{};
  r.cbSize = kRecordSize;
  r.hWnd = hwnd;
  r.uID = kIconId;
  r.uFlags = kRecordFlags;
  r.uCallbackMessage = kCallbackMessage;
  return r;
}
}  // namespace

std::size_t keptTipUnits(std::u16string_view tip) {
  std::size_t n = tip.size() < kTipChars ? tip.size() : kTipChars;
  const auto highHalf = [](char16_t u) { return u >= 0xD800 && u <= 0xDBFF; };
  const auto lowHalf = [](char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; };
  if (n > 0 && n < tip.size() && highHalf(tip[n - 1]) && lowHalf(tip[n])) --n;
  return n;
}

NotifyRecord makeShowRecord(std::uint32_t hwnd, std::int32_t icon, std::u16string_view tip) {
  NotifyRecord r = baseRecord(hwnd);
  r.hIcon = static_cast<std::uint32_t>(icon);
  for (char16_t& unit : r.szTip) unit = u' ';
  const std::size_t n = keptTipUnits(tip);
  // A NUL inside the text ends it for the shell anyway; keep the units as given.
  for (std::size_t i = 0; i < n; ++i) r.szTip[i] = tip[i];
  r.szTip[n] = u'\0';
  return r;
}

NotifyRecord makeHideRecord(std::uint32_t hwnd) {
  NotifyRecord r = baseRecord(hwnd);
  r.hIcon = 0;
  for (char16_t& unit : r.szTip) unit = u'\0';
  return r;
}

std::array<std::uint8_t, 152> recordBytes(const NotifyRecord& record) {
  std::array<std::uint8_t, 152> out{};
  auto put32 = [&out](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put32(0, record.cbSize);
  put32(4, record.hWnd);
  put32(8, record.uID);
  put32(12, record.uFlags);
  put32(16, record.uCallbackMessage);
  put32(20, record.hIcon);
  for (std::size_t i = 0; i < 64; ++i) {
    out[24 + 2 * i] = static_cast<std::uint8_t>(record.szTip[i] & 0xFFu);
    out[25 + 2 * i] = static_cast<std::uint8_t>(record.szTip[i] >> 8);
  }
  return out;
}

NotifyMessage showRequest(std::int16_t& fHidden) {
  NotifyMessage m = fHidden != kFalse ? NotifyMessage::Add : NotifyMessage::Modify;
  fHidden = kFalse;
  return m;
}

NotifyMessage hideRequest(std::int16_t& fHidden) {
  fHidden = kTrue;
  return NotifyMessage::Delete;
}

float reportPositionTwips(std::uint32_t lParam, double twipsPerPixel) {
  // The cast through int16_t keeps the sign: a low word of 0xFFFF becomes -1, not 65535.
  auto px = static_cast<std::int16_t>(static_cast<std::uint16_t>(lParam & 0xFFFFu));
  return static_cast<float>(px * twipsPerPixel);
}

std::int32_t messageFromTwips(float twips, double twipsPerPixel) {
  // Rounding rather than truncating absorbs float error: at 15 twips per pixel, 513 (0x201)
  // travels as 7695 and comes back as 513.
  return static_cast<std::int32_t>(std::lround(twips / twipsPerPixel));
}

std::int32_t reportMessage(std::uint32_t lParam, double twipsPerPixel) {
  return messageFromTwips(reportPositionTwips(lParam, twipsPerPixel), twipsPerPixel);
}

std::int32_t eventForMessage(std::int32_t msg) {
  // 0x201 to 0x206 give 1 to 6; a plain move, 0x200, gives -1 and so no event.
  std::int32_t diff = msg - 0x201;
  if (diff >= 0 && diff <= 5) return diff + 1;
  return kNoEvent;
}

}  // namespace nw::tray
