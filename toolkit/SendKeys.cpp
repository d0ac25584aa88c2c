// Key sending: keystrokes queued for the focused window, as the keyboard would leave them.
#include <cwctype>
#include <string>

#include "base/RunError.h"
#include "toolkit/App.h"
#include "toolkit/Internal.h"

namespace tk {

namespace {

std::wstring upper(std::wstring s) {
  for (auto& c : s) c = static_cast<wchar_t>(std::towupper(c));
  return s;
}

// A typed character, as the keyboard's translation would leave it in the queue.
void postChar(HWND target, wchar_t ch) { PostMessageW(target, WM_CHAR, ch, 1); }

}  // namespace

namespace detail {

void postKey(HWND target, UINT vk) {
  const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16;
  PostMessageW(target, WM_KEYDOWN, vk, scan | 1);
  PostMessageW(target, WM_KEYUP, vk, scan | 1 | static_cast<LPARAM>(0xC0000000u));
}

}  // namespace detail

void SendKeys(const std::wstring& keys) {
  HWND target = GetFocus();
  if (!target) target = GetActiveWindow();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const wchar_t ch = keys[i];
    if (ch == L'~') {
      if (target) detail::postKey(target, VK_RETURN);
      continue;
    }
    if (ch != L'{') {
      if (target) postChar(target, ch);
      continue;
    }
    // "{{}" and "{}}" stand for the braces themselves.
    std::size_t close = keys.find(L'}', i + 2);
    if (close == std::wstring::npos) throw RunError(errInvalidCall, L"Invalid procedure call or argument");
    const std::wstring name = upper(keys.substr(i + 1, close - i - 1));
    i = close;
    UINT vk = 0;
    if (name == L"TAB") vk = VK_TAB;
    else if (name == L"ENTER") vk = VK_RETURN;
    else if (name == L"BACKSPACE" || name == L"BS" || name == L"BKSP") vk = VK_BACK;
    else if (name == L"ESC" || name == L"ESCAPE") vk = VK_ESCAPE;
    else if (name == L"{" || name == L"}") {
      if (target) postChar(target, name[0]);
      continue;
    } else {
      throw RunError(errInvalidCall, L"Invalid procedure call or argument");
    }
    if (target) detail::postKey(target, vk);
  }
}

}  // namespace tk
