#pragma once
#include <string>

// The per-user Run value that starts the program at every logon.
namespace nw::resident {

inline constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const wchar_t* kRunValueName = L"Reminder";

// The command Windows runs at logon: the program file in the given folder, in double quotes.
// Without the quotes a folder with spaces ("C:\Program Files\...") lets Windows try
// "C:\Program.exe" first.
std::wstring autostartCommand(const std::wstring& programFolder);

// Writes HKCU\...\Run\Reminder (REG_SZ) = autostartCommand(programFolder), overwriting what was
// there. Raises RunError when the key cannot be opened or the value cannot be written.
void writeAutostartValue(const std::wstring& programFolder);

}  // namespace nw::resident
