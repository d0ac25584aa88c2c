/*
 * Builds the shell's show and hide records, picks the request to send with each, and turns a
 * report back into an event number. A report's lParam passes through twips to a message number,
 * which eventForMessage maps. The only state is the caller's fHidden flag.
 */
#include "TrayCore.h"

#include <cmath>
#include <cstring>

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

NotifyRecord makeShowRecord(std::uint32_t hwnd, std::int32_t icon, std::string_view ansiTip) {
  NotifyRecord r = baseRecord(hwnd);
  r.hIcon = static_cast<std::uint32_t>(icon);
  std::memset(r.szTip, ' ', sizeof r.szTip);
  std::size_t n = ansiTip.size() < kTipChars ? ansiTip.size() : kTipChars;
  // A NUL inside the text ends it for the shell anyway; keep the bytes as given.
  std::memcpy(r.szTip, ansiTip.data(), n);
  // n is at most 63, so the NUL stays inside the field; a 5-byte tip puts it at index 5, before
  // the spaces.
  r.szTip[n] = '\0';
  return r;
}

NotifyRecord makeHideRecord(std::uint32_t hwnd) {
  NotifyRecord r = baseRecord(hwnd);
  r.hIcon = 0;
  std::memset(r.szTip, 0, sizeof r.szTip);
  return r;
}

std::array<std::uint8_t, 88> recordBytes(const NotifyRecord& record) {
  std::array<std::uint8_t, 88> out{};
  auto put32 = [&out](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put32(0, record.cbSize);
  put32(4, record.hWnd);
  put32(8, record.uID);
  put32(12, record.uFlags);
  put32(16, record.uCallbackMessage);
  put32(20, record.hIcon);
  std::memcpy(out.data() + 24, record.szTip, sizeof record.szTip);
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
