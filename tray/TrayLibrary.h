#pragma once
// The type library Tray as data: one table that the library maker (mktlb) writes out and the
// tests read back. The C++ declaration of _Perchlight in Perchlight.h follows the same slots.
#include <windows.h>
#include <oaidl.h>

#include <array>

#include "Perchlight.h"

namespace nw::tray::typelib {

inline constexpr wchar_t kLibraryName[] = L"Tray";
inline constexpr wchar_t kLibraryDoc[] = L"Perchlight notification-area icon";
inline constexpr WORD kMajor = 1;
inline constexpr WORD kMinor = 0;
inline constexpr LCID kLcid = 0;

inline constexpr wchar_t kInterfaceName[] = L"_Perchlight";
inline constexpr wchar_t kCoclassName[] = L"Perchlight";
inline constexpr wchar_t kEventsName[] = L"__Perchlight";

inline constexpr WORD kInterfaceFlags =
    TYPEFLAG_FHIDDEN | TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE | TYPEFLAG_FOLEAUTOMATION |
    TYPEFLAG_FDISPATCHABLE;
inline constexpr WORD kEventsFlags = TYPEFLAG_FHIDDEN | TYPEFLAG_FNONEXTENSIBLE | TYPEFLAG_FDISPATCHABLE;
inline constexpr WORD kCoclassFlags = TYPEFLAG_FCANCREATE;

// One function of _Perchlight, in vtable order. A function has at most one parameter: either
// its [in] argument or its [out, retval] result.
struct Member {
  const wchar_t* name;
  MEMBERID dispid;
  INVOKEKIND invkind;
  int slot;
  VARTYPE paramType;          // VT_EMPTY: no parameter
  bool paramIsResult;         // [out, retval] pointer to paramType
  const wchar_t* paramName;   // only [in] parameters carry a name
  const wchar_t* help;        // nullptr: none
};

inline constexpr wchar_t kIconHelp[] = L"This is a reference to the icon to be showed";
inline constexpr wchar_t kToolTipHelp[] =
    L"This is the tooltip to be showed in the tray icon (shouln't be an empty string)";

inline constexpr std::array<Member, 7> kMembers = {{
    {L"Show", DISPID_Perchlight_Show, INVOKE_FUNC, 7, VT_I2, true, nullptr,
     L"This function shows the tray icon"},
    {L"Hide", DISPID_Perchlight_Hide, INVOKE_FUNC, 8, VT_I2, true, nullptr,
     L"This function hides the tray icon"},
    {L"Icon", DISPID_Perchlight_Icon, INVOKE_PROPERTYGET, 9, VT_VARIANT, true, nullptr, kIconHelp},
    {L"Icon", DISPID_Perchlight_Icon, INVOKE_PROPERTYPUT, 10, VT_VARIANT, false, L"vNewValue", kIconHelp},
    {L"ShowToolTip", DISPID_Perchlight_ShowToolTip, INVOKE_PROPERTYGET, 11, VT_VARIANT, true, nullptr,
     kToolTipHelp},
    {L"ShowToolTip", DISPID_Perchlight_ShowToolTip, INVOKE_PROPERTYPUT, 12, VT_VARIANT, false,
     L"vNewValue", kToolTipHelp},
    {L"setforegrnd", DISPID_Perchlight_setforegrnd, INVOKE_FUNC, 13, VT_I4, false, L"hwn", nullptr},
}};

struct Event {
  const wchar_t* name;
  MEMBERID dispid;
  const wchar_t* help;
};

inline constexpr std::array<Event, 6> kEvents = {{
    {L"leftBtnDown", DISPID_leftBtnDown, L"Left button down"},
    {L"leftBtnUp", DISPID_leftBtnUp, L"Left button Up"},
    {L"leftBtnDblClick", DISPID_leftBtnDblClick, L"Left button double click"},
    {L"rigthBtnDown", DISPID_rigthBtnDown, L"Right button down"},
    {L"rigthBtnUp", DISPID_rigthBtnUp, L"Right button up"},
    {L"rigthBtnDblClick", DISPID_rigthBtnDblClick, L"Right button double click"},
}};

}  // namespace nw::tray::typelib
