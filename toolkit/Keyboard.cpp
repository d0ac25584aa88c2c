// The keyboard inside a form, as in a Windows dialog. The toolkit walks the focus round the
// controls itself, in the form's own order: the system's dialog navigation follows the order of
// the windows, passes over containers such as the tab control (whose strip must be a stop) and
// cannot put a control of a tab page after one of the form. What is left to the system arrives
// at the form as IDOK (Enter) and IDCANCEL (Escape); Space is each control's own.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <vector>

#include "toolkit/Controls.h"
#include "toolkit/Internal.h"

namespace tk::detail {

namespace {

bool keyDown(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

bool canTakeFocus(const Control* c) {
  const HWND h = c->hwnd();
  return h && (GetWindowLongW(h, GWL_STYLE) & WS_TABSTOP) && IsWindowVisible(h) && IsWindowEnabled(h);
}

// The round: the head the form set, then every other control in creation order.
std::vector<Control*> round(const Form::Impl& f) {
  std::vector<Control*> all;
  all.reserve(f.controls.size());
  for (Control* c : f.tabOrder)
    if (std::find(f.controls.begin(), f.controls.end(), c) != f.controls.end() &&
        std::find(all.begin(), all.end(), c) == all.end())
      all.push_back(c);
  for (Control* c : f.controls)
    if (std::find(all.begin(), all.end(), c) == all.end()) all.push_back(c);
  return all;
}

// The control of the form that is the window or holds it (a picker's own parts, say).
Control* owningControl(const Form& form, HWND h) {
  for (; h && h != form.hwnd(); h = GetParent(h))
    if (Control* c = form.controlFor(h)) return c;
  return nullptr;
}

// The next (previous) control of the round after the one that holds `from` that can take the
// focus; from the start (the end) when `from` is none of them.
Control* neighbour(Form& form, HWND from, bool previous) {
  const std::vector<Control*> all = round(*form.impl());
  const int n = static_cast<int>(all.size());
  if (n == 0) return nullptr;
  const Control* current = from ? owningControl(form, from) : nullptr;
  const auto at = std::find(all.begin(), all.end(), current);
  int i = at == all.end() ? (previous ? n : -1) : static_cast<int>(at - all.begin());
  for (int k = 0; k < n; ++k) {
    i = previous ? (i - 1 + n) % n : (i + 1) % n;
    if (canTakeFocus(all[static_cast<std::size_t>(i)])) return all[static_cast<std::size_t>(i)];
  }
  return nullptr;
}

Form* formOf(HWND root) {
  auto* impl = reinterpret_cast<Form::Impl*>(GetWindowLongPtrW(root, GWLP_USERDATA));
  return impl && impl->window.get() == root ? impl->self : nullptr;
}

TabControl* tabControlOf(const Form& form) {
  for (Control* c : form.impl()->controls)
    if (auto* tabs = dynamic_cast<TabControl*>(c); tabs && tabs->hwnd() && IsWindowVisible(tabs->hwnd()) &&
                                                   IsWindowEnabled(tabs->hwnd()))
      return tabs;
  return nullptr;
}

// What the focused window says it wants of this key.
LRESULT dialogCode(HWND focus, const MSG& msg) {
  return focus ? SendMessageW(focus, WM_GETDLGCODE, msg.wParam, reinterpret_cast<LPARAM>(&msg)) : 0;
}

void moveFocus(Form& form, bool previous) {
  if (Control* next = neighbour(form, GetFocus(), previous)) focusByKeyboard(*next);
}

}  // namespace

Control* firstTabStop(Form& form) { return neighbour(form, nullptr, false); }

void focusByKeyboard(Control& control) {
  const HWND h = control.hwnd();
  SetFocus(h);
  if (SendMessageW(h, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) {
    if (GetWindowLongW(h, GWL_STYLE) & ES_MULTILINE) {
      // A message box left with Tab and come back to: the caret goes after what is written,
      // so the next key adds to it instead of replacing all of it.
      const int end = GetWindowTextLengthW(h);
      SendMessageW(h, EM_SETSEL, end, end);
      SendMessageW(h, EM_SCROLLCARET, 0, 0);
    } else {
      SendMessageW(h, EM_SETSEL, 0, -1);
    }
  }
  // A keyboard user sees where the focus is.
  if (HWND root = GetAncestor(h, GA_ROOT)) SendMessageW(root, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
}

bool handleFormKey(HWND root, const MSG& msg) {
  if (msg.message != WM_KEYDOWN) return false;
  Form* form = formOf(root);
  if (!form || !form->isLoaded()) return false;
  const bool shift = keyDown(VK_SHIFT), ctrl = keyDown(VK_CONTROL), alt = keyDown(VK_MENU);
  switch (msg.wParam) {
    case VK_TAB: {
      if (alt) return false;
      if (ctrl) {
        if (TabControl* tabs = tabControlOf(*form)) {
          tabs->nextTab(shift);
          return true;
        }
        // Without tabs to switch, Ctrl+Tab goes on as Tab does in a dialog.
      }
      if (dialogCode(GetFocus(), msg) & (DLGC_WANTTAB | DLGC_WANTMESSAGE)) return false;
      moveFocus(*form, shift);
      return true;
    }
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: {
      // Between buttons and check boxes the arrows move on like Tab; every other control uses
      // them itself (a list, a picker, the tab strip, a text box).
      if (alt || ctrl) return false;
      const LRESULT code = dialogCode(GetFocus(), msg);
      if ((code & (DLGC_WANTARROWS | DLGC_WANTMESSAGE)) || !(code & DLGC_BUTTON)) return false;
      moveFocus(*form, msg.wParam == VK_LEFT || msg.wParam == VK_UP);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace tk::detail
