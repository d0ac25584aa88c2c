#pragma once
#include <string>

// The start's half of bringing reminders over from an Access Nudgewell.mdb (store/AccessImport
// decides and does it): the file steps with Windows' own rename, and the box that says what
// was done.
namespace nw::resident {

// When the folder's Nudgewell.mdb is an Access file, brings its reminders over and says so in a
// box; does nothing for any other file. A file that cannot be read raises RunError naming it.
void bringOverAccessFile(const std::wstring& programFolder);

}  // namespace nw::resident
