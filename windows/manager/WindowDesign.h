#pragma once
#include <windows.h>

#include "base/ResourceIds.h"
#include "toolkit/App.h"
#include "toolkit/Controls.h"
#include "toolkit/Forms.h"
#include "toolkit/Icons.h"

namespace nw::manager {

// The title of both windows and of their message boxes.
inline constexpr const wchar_t* kTitle = tk::kProgramTitle;

// What both windows are drawn with: the red of disabled reminders and of "Disable this
// Reminder", and their fonts.
inline constexpr COLORREF kRed = 0x000000FF;
inline const tk::Font kVerdana9{L"Verdana", 9, false};
inline const tk::Font kVerdana975Bold{L"Verdana", 9.75, true};

// What tells the manager window and the edit window apart; the rest of their designs is the same.
struct NotepadWindow {
  tk::FormDesign::Border border;
  bool minButton;
  bool showInTaskbar;
  tk::FormDesign::StartUp startUp;
  int clientWidth, clientHeight;  // twips
};

// The design of a window of the manager: the program's title, a control box without a maximise
// button, the notepad icon (loaded into icons on first use; the window only borrows it) and a
// client area of the given size. (The designs of both windows measure the inside of the
// window: their controls reach to within a small margin of the given size, the manager's Hide
// Me button ending at 5775 of 5865 twips.)
inline tk::FormDesign notepadWindowDesign(tk::WindowIcons& icons, const NotepadWindow& w) {
  icons.loadOnce(kNotepadIconId);
  tk::FormDesign d;
  d.caption = kTitle;
  d.border = w.border;
  d.controlBox = true;
  d.minButton = w.minButton;
  d.maxButton = false;
  d.showInTaskbar = w.showInTaskbar;
  d.startUp = w.startUp;
  d.iconBig = icons.bigIcon.get();
  d.iconSmall = icons.smallIcon.get();
  tk::setClientSize(d, w.clientWidth, w.clientHeight);
  return d;
}

}  // namespace nw::manager
