#pragma once

namespace nw::manager {

// Icon resources of the program file: 1 the rings of the tray icon, 2 the notepad sheet of the
// reminder windows.
inline constexpr int kRingsIconId = 1;
inline constexpr int kNotepadIconId = 2;

}  // namespace nw::manager
