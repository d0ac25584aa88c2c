// The message loop of the program and of every modal show: keyboard navigation between the
// controls of a form, tooltips, translation and dispatch.
#include "toolkit/App.h"

#include <commctrl.h>

#include "toolkit/Forms.h"
#include "toolkit/Internal.h"

namespace tk {

void dispatchMessage(MSG& msg) {
  if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST && msg.hwnd) {
    // The tooltips of a form's controls learn where the mouse is from here.
    HWND root = GetAncestor(msg.hwnd, GA_ROOT);
    if (detail::isFormWindow(root)) {
      if (auto* form = reinterpret_cast<Form::Impl*>(GetWindowLongPtrW(root, GWLP_USERDATA)); form && form->tooltip)
        SendMessageW(form->tooltip.get(), TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
    }
  }
  if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST && msg.hwnd) {
    HWND root = GetAncestor(msg.hwnd, GA_ROOT);
    if (detail::isFormWindow(root)) {
      auto* form = reinterpret_cast<Form::Impl*>(GetWindowLongPtrW(root, GWLP_USERDATA));
      // Typed for the window it came over (FormDesign::keysDroppedAfterShowMs).
      if (form && form->keysDroppedUntil != 0 && GetTickCount64() < form->keysDroppedUntil) return;
    }
    if (detail::isFormWindow(root) && (detail::handleFormKey(root, msg) || IsDialogMessageW(root, &msg))) return;
  }
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

int RunMessageLoop() {
  detail::ensureInitialised();
  if (Form::loadedCount() == 0) {
    MSG quit;
    PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    return 0;
  }
  MSG msg;
  for (;;) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) return static_cast<int>(msg.wParam);
    if (got == -1) return 1;
    dispatchMessage(msg);
  }
}

}  // namespace tk
