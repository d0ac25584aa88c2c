/*
 * Reads, writes and deletes single DWORD values under one per-user registry key; each call opens
 * the key itself with only the access it needs, so calls share no state.
 */
#include "toolkit/UserSettings.h"

#include "base/Owners.h"

namespace tk {

std::optional<DWORD> readUserDword(const wchar_t* name) noexcept {
  UniqueRegKey key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kUserSettingsKey, 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS)
    return std::nullopt;
  DWORD type = 0, value = 0, size = sizeof value;
  // size goes in as the buffer's 4 bytes: longer data fails the call, while a shorter value or
  // another type is caught by the checks after it.
  if (RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
          ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof value)
    return std::nullopt;
  return value;
}

bool writeUserDword(const wchar_t* name, DWORD value) noexcept {
  UniqueRegKey key;
  // Creates the key if it is missing, so a first write needs no setup.
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kUserSettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                      key.put(), nullptr) != ERROR_SUCCESS)
    return false;
  return RegSetValueExW(key.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                        sizeof value) == ERROR_SUCCESS;
}

void deleteUserValue(const wchar_t* name) noexcept {
  UniqueRegKey key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kUserSettingsKey, 0, KEY_SET_VALUE, key.put()) == ERROR_SUCCESS)
    RegDeleteValueW(key.get(), name);
}

}  // namespace tk
