// The drop-down list: a COMBOBOX of style CBS_DROPDOWNLIST.
#include "toolkit/ComboBox.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>

#include "base/RunError.h"
#include "toolkit/Errors.h"
#include "toolkit/Internal.h"

namespace tk {

struct ComboBox::ComboImpl {
  // The choice onClick last told of (or the program set): a change is told once, when the
  // list is up again, whatever order the system's notifications come in.
  int reported = -1;
};

namespace {

[[noreturn]] void notCreated() { throw RunError(errObjectNotSet, L"Object variable or With block variable not set"); }

constexpr UINT_PTR kComboSubclass = 3;

// Some combo boxes take every system key for themselves, Alt+F4 among them, so that the
// window cannot be closed from the keyboard while the focus is on one. Alt+F4 closes the
// window here as anywhere else, the list first when it is down.
LRESULT CALLBACK comboProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  return detail::guarded([&]() -> LRESULT {
    switch (msg) {
      case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && (HIWORD(lParam) & KF_ALTDOWN)) {
          if (SendMessageW(h, CB_GETDROPPEDSTATE, 0, 0)) SendMessageW(h, CB_SHOWDROPDOWN, FALSE, 0);
          if (HWND root = GetAncestor(h, GA_ROOT)) PostMessageW(root, WM_SYSCOMMAND, SC_CLOSE, 0);
          return 0;
        }
        break;
      case WM_NCDESTROY:
        RemoveWindowSubclass(h, &comboProc, kComboSubclass);
        break;
      default:
        break;
    }
    return DefSubclassProc(h, msg, wParam, lParam);
  });
}

}  // namespace

void ComboBox::create(Parent& parent, const TwipsRect& r, const std::vector<std::wstring>& items) {
  // The window's height is that of the closed box plus the dropped list; the box takes the
  // height its font needs, and fitList gives the list room for every item.
  createWindow(parent, r, L"COMBOBOX", CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL, 0, L"");
  impl_->defaultFore = 0x80000008;  // window text
  impl_->defaultBack = 0x80000005;  // window
  combo_ = std::make_shared<ComboImpl>();
  SetWindowSubclass(hwnd(), &comboProc, kComboSubclass, 0);
  for (const std::wstring& item : items) SendMessageW(hwnd(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
  fitList();
}

void ComboBox::addItem(const std::wstring& text) {
  if (!hwnd()) notCreated();
  const LRESULT at = SendMessageW(hwnd(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  if (at == CB_ERR || at == CB_ERRSPACE) throw RunError(errOutOfMemory, L"Out of memory");
  fitList();
}

void ComboBox::clear() {
  if (!hwnd()) notCreated();
  SendMessageW(hwnd(), CB_RESETCONTENT, 0, 0);
  combo_->reported = -1;
  fitList();
}

int ComboBox::listCount() const {
  if (!hwnd()) return 0;
  return static_cast<int>(SendMessageW(hwnd(), CB_GETCOUNT, 0, 0));
}

std::wstring ComboBox::list(int index) const {
  if (!hwnd()) notCreated();
  if (index < 0 || index >= listCount()) throw RunError(errInvalidCall, L"Invalid procedure call or argument");
  const LRESULT length = SendMessageW(hwnd(), CB_GETLBTEXTLEN, index, 0);
  if (length == CB_ERR) return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const LRESULT got = SendMessageW(hwnd(), CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
  text.resize(got == CB_ERR ? 0 : static_cast<std::size_t>(got));
  return text;
}

int ComboBox::listIndex() const {
  if (!hwnd()) return -1;
  const LRESULT at = SendMessageW(hwnd(), CB_GETCURSEL, 0, 0);
  return at == CB_ERR ? -1 : static_cast<int>(at);
}

void ComboBox::setListIndex(int index) {
  if (!hwnd()) notCreated();
  if (index < -1 || index >= listCount()) throw RunError(errInvalidProperty, L"Invalid property value");
  SendMessageW(hwnd(), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  combo_->reported = index;
}

std::wstring ComboBox::text() const {
  const int at = listIndex();
  return at < 0 ? std::wstring() : list(at);
}

bool ComboBox::droppedDown() const { return hwnd() && SendMessageW(hwnd(), CB_GETDROPPEDSTATE, 0, 0) != 0; }

void ComboBox::fontChanged() {
  // The closed box takes the new font's height; the list follows.
  fitList();
}

void ComboBox::fitList() {
  const HWND h = hwnd();
  if (!h) return;
  const int items = std::max(1, listCount());
  const LRESULT itemHeight = SendMessageW(h, CB_GETITEMHEIGHT, 0, 0);
  if (itemHeight == CB_ERR) return;
  RECT closed;
  GetWindowRect(h, &closed);
  const int listHeight = static_cast<int>(itemHeight) * items + 2 * GetSystemMetrics(SM_CYEDGE) + 2;
  // The common controls of version 6 count the items to show rather than measure the height.
  SendMessageW(h, CB_SETMINVISIBLE, static_cast<WPARAM>(items), 0);
  SetWindowPos(h, nullptr, 0, 0, closed.right - closed.left, (closed.bottom - closed.top) + listHeight,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool ComboBox::reflect(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (msg == WM_COMMAND) {
    result = 0;
    // Whatever the notification (a choice with the arrows, the list closing after a click or
    // Enter, the focus leaving): once the list is up and the choice is another than the one
    // told last, tell it.
    if (!combo_ || droppedDown()) return true;
    const int now = listIndex();
    if (now != combo_->reported) {
      combo_->reported = now;
      std::function<void()> handler = onClick;  // a copy: the handler may replace onClick
      dispatch(handler);
    }
    return true;
  }
  // A disabled box draws itself greyed, as the system does.
  if (hwnd() && !IsWindowEnabled(hwnd())) return false;
  return Control::reflect(msg, wParam, lParam, result);
}

}  // namespace tk
