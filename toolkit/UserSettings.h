#pragma once
// Small settings of the person using the program, under HKEY_CURRENT_USER\Software\Nudgewell.
// Reading never fails (a value that is missing or not a DWORD is no value), and a write that
// fails says so only by its result: a setting is a convenience, never a reason to stop.
#include <windows.h>

#include <optional>

namespace tk {

inline constexpr const wchar_t* kUserSettingsKey = L"Software\\Nudgewell";

std::optional<DWORD> readUserDword(const wchar_t* name) noexcept;
bool writeUserDword(const wchar_t* name, DWORD value) noexcept;
// Removes the value (nothing when there is none).
void deleteUserValue(const wchar_t* name) noexcept;

}  // namespace tk
