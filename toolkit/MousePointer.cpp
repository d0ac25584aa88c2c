// Screen.MousePointer: the hourglass while the program is busy.
#include "toolkit/App.h"

namespace tk {

namespace {
int g_pointer = 0;
}  // namespace

void setMousePointer(int pointer) {
  g_pointer = pointer;
  // The forms answer WM_SETCURSOR with the hourglass while it is in force; this shows it now,
  // without waiting for the mouse to move.
  SetCursor(LoadCursorW(nullptr, pointer == 11 ? IDC_WAIT : IDC_ARROW));
}

int mousePointer() { return g_pointer; }

}  // namespace tk
