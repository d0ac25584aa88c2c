#pragma once
// The parts of the tray icon that need no window system: the 152-byte record handed to the
// shell, the add/modify/delete bookkeeping, and turning a notification-area report into an
// event number. The Win32 class in Perchlight.cpp is a thin layer over these.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace nw::tray {

// The shell's first NOTIFYICONDATAW form, byte for byte: the tooltip in UTF-16, so that any
// script reaches the notification area as it was put. Handles are 32 bits wide: the component
// is a 32-bit server.
struct NotifyRecord {
  std::uint32_t cbSize;
  std::uint32_t hWnd;
  std::uint32_t uID;
  std::uint32_t uFlags;
  std::uint32_t uCallbackMessage;
  std::uint32_t hIcon;
  char16_t szTip[64];
};
static_assert(sizeof(NotifyRecord) == 152, "the shell expects the 152-byte first form");
static_assert(offsetof(NotifyRecord, szTip) == 24);

inline constexpr std::uint32_t kRecordSize = 152;
inline constexpr std::uint32_t kIconId = 1;
inline constexpr std::uint32_t kFlagMessage = 1;  // NIF_MESSAGE
inline constexpr std::uint32_t kFlagIcon = 2;     // NIF_ICON
inline constexpr std::uint32_t kFlagTip = 4;      // NIF_TIP
inline constexpr std::uint32_t kRecordFlags = kFlagMessage | kFlagIcon | kFlagTip;
// Reports come back as WM_MOUSEMOVE, so the hidden window reads them as mouse moves.
inline constexpr std::uint32_t kCallbackMessage = 0x200;
inline constexpr std::size_t kTipChars = 63;  // the 64th unit is always the NUL

// Shell requests, numbered as the shell numbers them.
enum class NotifyMessage : std::uint32_t { Add = 0, Modify = 1, Delete = 2 };

// How much of a tooltip the record keeps: its first 63 UTF-16 units, one fewer when the 63rd
// is the first half of a pair whose second half would be cut off.
std::size_t keptTipUnits(std::u16string_view tip);
// The tooltip cut as keptTipUnits says, then its NUL, then spaces to the end of the field.
NotifyRecord makeShowRecord(std::uint32_t hwnd, std::int32_t icon, std::u16string_view tip);
// Hide names the window and the icon ID only: no icon handle and an all-zero tip.
NotifyRecord makeHideRecord(std::uint32_t hwnd);

// The record as the shell reads it: little-endian fields, the tooltip's units low byte first.
std::array<std::uint8_t, 152> recordBytes(const NotifyRecord& record);

// What the object believes about its icon lives in one 16-bit Boolean (-1 true, 0 false),
// true while the icon is not in the notification area. Each call returns the request to send.
// A refused add still counts as shown, so the next Show modifies; Hide always deletes.
inline constexpr std::int16_t kTrue = -1;
inline constexpr std::int16_t kFalse = 0;
NotifyMessage showRequest(std::int16_t& fHidden);
NotifyMessage hideRequest(std::int16_t& fHidden);

// The shell's answer as Show and Hide return it: its low 16 bits.
inline std::int16_t lowWord(std::int32_t answer) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(answer) & 0xFFFFu));
}

// A report arrives as a mouse move whose horizontal position (the signed low word of lParam)
// is really the mouse message. The form layer hands that position over in twips; dividing by
// the twips per pixel and rounding gives the message number back at any resolution.
float reportPositionTwips(std::uint32_t lParam, double twipsPerPixel);
std::int32_t messageFromTwips(float twips, double twipsPerPixel);
std::int32_t reportMessage(std::uint32_t lParam, double twipsPerPixel);

// The event DISPID (1..6) for a reported mouse message, or 0 when it raises nothing.
inline constexpr std::int32_t kNoEvent = 0;
std::int32_t eventForMessage(std::int32_t msg);

}  // namespace nw::tray
