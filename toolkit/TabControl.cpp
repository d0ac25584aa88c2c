// The tab control: SysTabControl32 with one page window per tab; only the front page shows.
#include <windows.h>
#include <commctrl.h>

#include "base/RunError.h"
#include "toolkit/Controls.h"
#include "toolkit/Errors.h"
#include "toolkit/Internal.h"

namespace tk {

struct TabControl::TabImpl {
  // A page is what its tab's controls stand on: a child window of the tab control that covers
  // its display area. Designs put the controls relative to the tab control's corner.
  struct Page : Parent {
    Form* owner = nullptr;
    detail::UniqueWindow window;
    POINT origin = {0, 0};
    HWND containerHwnd() const override { return window.get(); }
    POINT originPixels() const override { return origin; }
    Form& form() override {
      if (!owner) throw RunError(errObjectNotSet, L"Object variable or With block variable not set");
      return *owner;
    }
  };
  std::vector<std::unique_ptr<Page>> pages;  // kept across loads: page(i) stays the same object
  int count = 0;
};

namespace detail {

LRESULT CALLBACK pageWindowProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  auto* page = reinterpret_cast<TabControl::TabImpl::Page*>(GetWindowLongPtrW(h, GWLP_USERDATA));
  if (msg == WM_NCDESTROY) SetWindowLongPtrW(h, GWLP_USERDATA, 0);
  if (!page || !page->owner) return DefWindowProcW(h, msg, wParam, lParam);
  return guarded([&]() -> LRESULT {
    switch (msg) {
      case WM_ERASEBKGND: {
        RECT rc;
        GetClientRect(h, &rc);
        FillRect(reinterpret_cast<HDC>(wParam), &rc, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
      }
      case WM_CLOSE:
        // A page never closes: it goes only with its tab control (an edit control in dialog
        // mode, for one, sends its parent WM_CLOSE on Escape).
        return 0;
      case WM_COMMAND:
      case WM_NOTIFY:
      case WM_DRAWITEM:
      case WM_CTLCOLORSTATIC:
      case WM_CTLCOLOREDIT:
      case WM_CTLCOLORBTN:
      case WM_CTLCOLORLISTBOX: {
        LRESULT result = 0;
        if (reflectToChild(*page->owner, msg, wParam, lParam, result)) return result;
        break;
      }
      default:
        break;
    }
    return DefWindowProcW(h, msg, wParam, lParam);
  });
}

}  // namespace detail

namespace {
[[noreturn]] void badTab() { throw RunError(errInvalidProperty, L"Invalid property value"); }
}  // namespace

void TabControl::create(Parent& parent, const TwipsRect& r, const std::vector<std::wstring>& captions) {
  if (!tabs_) tabs_ = std::make_shared<TabImpl>();
  // The pages hold controls, so the tab control is a container for the keyboard navigation,
  // and it must not paint over them.
  createWindow(parent, r, WC_TABCONTROLW, WS_TABSTOP | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, L"");
  impl_->defaultFore = 0x80000012;
  impl_->defaultBack = 0x8000000F;
  HWND tab = hwnd();
  for (std::size_t i = 0; i < captions.size(); ++i) {
    std::wstring text = captions[i];
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    item.pszText = text.data();
    SendMessageW(tab, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
  }
  RECT display;
  GetClientRect(tab, &display);
  SendMessageW(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
  tabs_->count = static_cast<int>(captions.size());
  while (tabs_->pages.size() < captions.size()) tabs_->pages.push_back(std::make_unique<TabImpl::Page>());
  for (std::size_t i = 0; i < captions.size(); ++i) {
    TabImpl::Page& page = *tabs_->pages[i];
    page.owner = &parent.form();
    page.origin = POINT{-display.left, -display.top};
    HWND h = CreateWindowExW(WS_EX_CONTROLPARENT, detail::pageClassName(), L"",
                             WS_CHILD | WS_CLIPCHILDREN | (i == 0 ? WS_VISIBLE : 0), display.left, display.top,
                             display.right - display.left, display.bottom - display.top, tab, nullptr,
                             detail::moduleInstance(), &page);
    if (!h) throw RunError(errOutOfMemory, L"Out of memory");
    page.window = detail::UniqueWindow(h);
  }
  SendMessageW(tab, TCM_SETCURSEL, 0, 0);
}

void TabControl::windowDestroyed() {
  if (!tabs_) return;
  // The pages went with the tab control's window.
  for (auto& page : tabs_->pages) page->window.detach();
  tabs_->count = 0;
}

Parent& TabControl::page(int tab) {
  if (!tabs_ || tab < 0 || tab >= tabs_->count || !hwnd()) badTab();
  return *tabs_->pages[static_cast<std::size_t>(tab)];
}

int TabControl::tab() const {
  return hwnd() ? static_cast<int>(SendMessageW(hwnd(), TCM_GETCURSEL, 0, 0)) : 0;
}

namespace {
void showPage(HWND tabWindow, const std::vector<std::unique_ptr<TabControl::TabImpl::Page>>& pages, int count,
              int front) {
  HWND focus = GetFocus();
  bool focusHidden = false;
  for (int i = 0; i < count; ++i) {
    if (i == front) continue;
    HWND page = pages[static_cast<std::size_t>(i)]->window.get();
    if (focus && (focus == page || IsChild(page, focus))) focusHidden = true;
    ShowWindow(page, SW_HIDE);
  }
  if (front >= 0 && front < count) {
    HWND page = pages[static_cast<std::size_t>(front)]->window.get();
    ShowWindow(page, SW_SHOWNA);
    // The page comes out from under the one that was in front: all of it is new on the screen.
    RedrawWindow(page, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  }
  // The focus does not stay on a control that can no longer be seen.
  if (focusHidden) SetFocus(tabWindow);
}
}  // namespace

void TabControl::setTab(int tab) {
  if (!tabs_ || tab < 0 || tab >= tabs_->count || !hwnd()) badTab();
  SendMessageW(hwnd(), TCM_SETCURSEL, tab, 0);
  showPage(hwnd(), tabs_->pages, tabs_->count, tab);
}

void TabControl::move(const TwipsRect& r) {
  Control::move(r);
  if (!tabs_ || !hwnd()) return;
  RECT display;
  GetClientRect(hwnd(), &display);
  SendMessageW(hwnd(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
  for (int i = 0; i < tabs_->count; ++i) {
    TabImpl::Page& page = *tabs_->pages[static_cast<std::size_t>(i)];
    // The strip's height does not change with the width, so the pages' origin stays.
    page.origin = POINT{-display.left, -display.top};
    MoveWindow(page.window.get(), display.left, display.top, display.right - display.left,
               display.bottom - display.top, TRUE);
  }
}

void TabControl::nextTab(bool backwards) {
  if (!tabs_ || !hwnd() || tabs_->count < 2) return;
  const int n = tabs_->count;
  setTab((tab() + (backwards ? n - 1 : 1)) % n);
  std::function<void()> handler = onClick;
  dispatch(handler);
}

bool TabControl::reflect(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (msg == WM_NOTIFY) {
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr->code == TCN_SELCHANGE) {
      showPage(hwnd(), tabs_->pages, tabs_->count, tab());
      std::function<void()> handler = onClick;
      dispatch(handler);
      result = 0;
      return true;
    }
    if (hdr->code == TCN_SELCHANGING) {
      result = FALSE;
      return true;
    }
    return false;
  }
  return Control::reflect(msg, wParam, lParam, result);
}

}  // namespace tk
