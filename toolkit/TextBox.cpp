// Text boxes: a long text a slice at a time, and a length limit that takes a character or a line
// break whole or not at all.
#include "toolkit/Controls.h"

#include <commctrl.h>
#include <uxtheme.h>

#include <algorithm>
#include <utility>

#include "base/RunError.h"
#include "base/Text.h"
#include "toolkit/Errors.h"
#include "toolkit/Internal.h"

namespace tk {

using detail::notCreated;

// ---- TextBox --------------------------------------------------------------------------------

namespace {

constexpr UINT_PTR kTextSubclass = 1;
// The edit control's own timers (it scrolls with one while the mouse drags a selection) have
// other numbers.
constexpr UINT_PTR kSliceTimer = 0x4E57;
// About 60 ms of layout each under Wine, where a box lays out some 300,000 characters a
// second; a slice ends where a line does.
constexpr std::size_t kSliceUnits = 16000;

// Where a slice of text from `from` ends: at the line break at or after kSliceUnits, so the
// next slice starts a line of its own and the lines on view never change under the user.
std::size_t sliceEnd(const std::wstring& text, std::size_t from) {
  if (text.size() - from <= kSliceUnits) return text.size();
  const std::size_t br = text.find(L"\r\n", from + kSliceUnits);
  return br == std::wstring::npos ? text.size() : br;
}

// The box whose last typed unit was the first half of a pair that found no room. The keyboard
// types into one box at a time, on the one thread of the windows.
HWND g_droppedFirstHalf = nullptr;

// How many units the box takes before its limit, the selection (which what comes replaces)
// counting as room.
std::size_t roomLeft(HWND h) {
  DWORD start = 0, end = 0;
  SendMessageW(h, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const auto limit = static_cast<std::size_t>(SendMessageW(h, EM_GETLIMITTEXT, 0, 0));
  const auto kept = static_cast<std::size_t>(GetWindowTextLengthW(h)) - (end > start ? end - start : 0);
  return limit > kept ? limit - kept : 0;
}

// Whether what the typed unit stands for fits whole into a box with a length limit. A box that
// is short of room takes what fits and drops the rest, which would cut a character outside the
// basic plane (two units, the first arriving alone) or a line break (CR LF) in half.
bool roomForWhole(HWND h, wchar_t ch) {
  const LONG style = GetWindowLongW(h, GWL_STYLE);
  const bool lineBreak = (style & ES_MULTILINE) && (ch == L'\n' || (ch == L'\r' && (style & ES_WANTRETURN)));
  if (!IS_HIGH_SURROGATE(ch) && !lineBreak) return true;
  if (style & ES_READONLY) return true;
  return roomLeft(h) >= 2;
}

// The clipboard's text, empty when it holds none or cannot be opened.
std::wstring clipboardText(HWND owner) {
  if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(owner)) return {};
  struct Opened {
    ~Opened() { CloseClipboard(); }
  } opened;
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  const auto* p = data ? static_cast<const wchar_t*>(GlobalLock(data)) : nullptr;
  if (!p) return {};
  struct Locked {
    HANDLE data;
    ~Locked() { GlobalUnlock(data); }
  } locked{data};
  return p;
}

// Pastes into a multi-line box with a length limit as much of the clipboard's text as fits
// whole, for the same reason; answers false when the box is to paste by itself (it all fits, or
// there is no text to paste). A single-line box keeps its own paste, which takes one line.
bool pasteWhatFitsWhole(HWND h) {
  const LONG style = GetWindowLongW(h, GWL_STYLE);
  if (!(style & ES_MULTILINE) || (style & ES_READONLY)) return false;
  const std::wstring text = clipboardText(h);
  const std::size_t room = roomLeft(h);
  if (text.empty() || text.size() <= room) return false;
  std::wstring fits = leftUnits(text, room);
  if (!fits.empty() && fits.back() == L'\r' && text[fits.size()] == L'\n') fits.pop_back();
  SendMessageW(h, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(fits.c_str()));
  return true;
}

LRESULT CALLBACK textBoxProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR ref) {
  auto* box = reinterpret_cast<TextBox*>(ref);
  return detail::guarded([&]() -> LRESULT {
    switch (msg) {
      case WM_GETDLGCODE: {
        LRESULT code = DefSubclassProc(h, msg, wParam, lParam);
        // A multi-line box wants every key, Tab included; here Tab moves on to the next
        // control, as everywhere else in the program.
        const MSG* m = reinterpret_cast<const MSG*>(lParam);
        const bool tab = wParam == VK_TAB || (m && (m->message == WM_KEYDOWN || m->message == WM_CHAR) &&
                                              m->wParam == VK_TAB);
        // Escape is the window's (a dialog's Cancel), not the box's.
        const bool escape = wParam == VK_ESCAPE || (m && m->message == WM_KEYDOWN && m->wParam == VK_ESCAPE);
        if (tab || escape) code &= ~static_cast<LRESULT>(DLGC_WANTTAB | DLGC_WANTALLKEYS);
        return code;
      }
      case WM_KEYDOWN:
        // A multi-line edit control that has been asked for its dialog code answers Escape by
        // posting WM_CLOSE to its parent, which would close a tab page or the whole window
        // behind the user's back. Escape reaches the window through the dialog navigation.
        if (wParam == VK_ESCAPE && (GetWindowLongW(h, GWL_STYLE) & ES_MULTILINE)) return 0;
        break;
      case WM_CHAR: {
        if (box->hwnd() != h) break;
        wchar_t ch = static_cast<wchar_t>(wParam);
        // The second half of a character whose first half found no room goes the same way.
        if (IS_LOW_SURROGATE(ch) && std::exchange(g_droppedFirstHalf, nullptr) == h) return 0;
        g_droppedFirstHalf = nullptr;
        if (box->onKeyPress) {
          std::function<void(wchar_t&)> handler = box->onKeyPress;
          dispatch([&] { handler(ch); });
          if (!IsWindow(h)) return 0;  // the handler closed the form
          if (ch == 0) return 0;       // swallowed
          wParam = ch;
        }
        if (!roomForWhole(h, ch)) {
          if (IS_HIGH_SURROGATE(ch)) g_droppedFirstHalf = h;
          return 0;
        }
        break;
      }
      case WM_PASTE:
        if (box->hwnd() == h && pasteWhatFitsWhole(h)) return 0;
        break;
      case WM_TIMER:
        if (wParam != kSliceTimer) break;
        if (box->hwnd() != h || !box->appendSlice()) KillTimer(h, kSliceTimer);
        return 0;
      case WM_NCDESTROY:
        KillTimer(h, kSliceTimer);
        RemoveWindowSubclass(h, &textBoxProc, kTextSubclass);
        break;
      default:
        break;
    }
    return DefSubclassProc(h, msg, wParam, lParam);
  });
}

}  // namespace

void TextBox::create(Parent& parent, const TwipsRect& r, const Options& options) {
  DWORD style = WS_TABSTOP | ES_LEFT;
  if (options.multiLine) {
    // The box itself takes Enter as a line break and wraps long lines at its width.
    style |= ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL;
    if (options.verticalScroll) style |= WS_VSCROLL;
  } else {
    style |= ES_AUTOHSCROLL;
  }
  if (options.locked) style |= ES_READONLY;
  createWindow(parent, r, L"EDIT", style, options.border ? WS_EX_CLIENTEDGE : 0, L"");
  impl_->defaultFore = 0x80000008;  // window text
  impl_->defaultBack = 0x80000005;  // window
  // 0 lifts the default limit of the edit control to the largest it takes.
  SendMessageW(hwnd(), EM_SETLIMITTEXT, options.maxLength > 0 ? options.maxLength : 0, 0);
  SetWindowSubclass(hwnd(), &textBoxProc, kTextSubclass, reinterpret_cast<DWORD_PTR>(this));
}

void TextBox::setText(const std::wstring& text) {
  if (!hwnd()) notCreated();
  pending_.clear();
  KillTimer(hwnd(), kSliceTimer);
  SetWindowTextW(hwnd(), text.c_str());
}

void TextBox::setTextInSlices(const std::wstring& text) {
  const std::size_t first = sliceEnd(text, 0);
  setText(text.substr(0, first));
  if (first == text.size()) return;
  pending_ = text.substr(first);
  // A timer's turn comes when the queue holds no input and nothing to paint: the window is up
  // and answers the user between two slices.
  SetTimer(hwnd(), kSliceTimer, USER_TIMER_MINIMUM, nullptr);
}

bool TextBox::appendSlice() {
  if (pending_.empty() || !hwnd()) return false;
  const std::size_t end = sliceEnd(pending_, 0);
  const std::size_t length = static_cast<std::size_t>(GetWindowTextLengthW(hwnd()));
  replaceRange(length, length, pending_.substr(0, end));
  pending_.erase(0, end);
  return !pending_.empty();
}

void TextBox::replaceRange(std::size_t start, std::size_t end, const std::wstring& text) {
  if (!hwnd()) notCreated();
  const HWND h = hwnd();
  DWORD selStart = 0, selEnd = 0;
  SendMessageW(h, EM_GETSEL, reinterpret_cast<WPARAM>(&selStart), reinterpret_cast<LPARAM>(&selEnd));
  const LRESULT firstLine = SendMessageW(h, EM_GETFIRSTVISIBLELINE, 0, 0);
  const std::size_t firstOnView = static_cast<std::size_t>(SendMessageW(h, EM_LINEINDEX, firstLine, 0));
  const LRESULT linesBefore = SendMessageW(h, EM_GETLINECOUNT, 0, 0);
  // Replacing moves the caret to the new text and scrolls it into view; nothing of that may
  // reach the screen before the view is back where the user had it.
  SendMessageW(h, WM_SETREDRAW, FALSE, 0);
  SendMessageW(h, EM_SETSEL, start, end);
  SendMessageW(h, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
  const auto follow = [&](std::size_t p) -> std::size_t {
    if (p >= end) return p - (end - start) + text.size();
    return p > start ? start : p;
  };
  SendMessageW(h, EM_SETSEL, follow(selStart), follow(selEnd));
  LRESULT wantFirst = firstLine;
  if (start < firstOnView) wantFirst += SendMessageW(h, EM_GETLINECOUNT, 0, 0) - linesBefore;
  SendMessageW(h, EM_LINESCROLL, 0, wantFirst - SendMessageW(h, EM_GETFIRSTVISIBLELINE, 0, 0));
  SendMessageW(h, WM_SETREDRAW, TRUE, 0);
  RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

void TextBox::scrollToTop() {
  if (!hwnd()) notCreated();
  SendMessageW(hwnd(), EM_SETSEL, 0, 0);
  SendMessageW(hwnd(), EM_SCROLLCARET, 0, 0);
}

std::wstring TextBox::text() const { return detail::windowText(hwnd()); }

bool TextBox::reflect(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (msg == WM_COMMAND) {
    result = 0;
    return true;
  }
  // Locked and disabled boxes ask with WM_CTLCOLORSTATIC, editable ones with WM_CTLCOLOREDIT:
  // both get the box's own colours.
  return Control::reflect(msg, wParam, lParam, result);
}

}  // namespace tk
