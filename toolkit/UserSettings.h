#pragma once
// Small settings of the person using the program, under HKEY_CURRENT_USER\Software\Nudgewell.
// Reading never fails (a value that is missing or not a DWORD is no value), and a write that
// fails says so only by its result: a setting is a convenience, never a reason to stop.
#include <windows.h>

#include <optional>
#include <string>

namespace tk {

inline constexpr const wchar_t* kUserSettingsKey = L"Software\\Nudgewell";

std::optional<DWORD> readUserDword(const wchar_t* name) noexcept;
bool writeUserDword(const wchar_t* name, DWORD value) noexcept;
// A value of bytes (REG_BINARY); none when it is missing, of another type or longer than maxBytes.
std::optional<std::string> readUserBinary(const wchar_t* name, DWORD maxBytes) noexcept;
bool writeUserBinary(const wchar_t* name, const std::string& bytes) noexcept;
// Removes the value (nothing when there is none).
void deleteUserValue(const wchar_t* name) noexcept;

}  // namespace tk
