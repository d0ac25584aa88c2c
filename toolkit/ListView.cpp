// The report-view list: items counted from 1, sub-items, check boxes, and per-item bold text
// and text colour drawn through custom draw.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>

#include "base/RunError.h"
#include "toolkit/Controls.h"
#include "toolkit/Errors.h"
#include "toolkit/Internal.h"

namespace tk {

// Drives a system list window and keeps beside it what that window does not store, each row's bold
// flag and text colour. Callers count items from 1 while the window and `styles` count from 0, so
// the methods shift the index on the way in and out. Text, ticks and selection stay in the window
// and are asked for by message. addItem and clear change window and `styles` together, since
// count() reads only `styles`. When the window paints, its custom draw notifications reach
// reflect, which looks the row up in `styles`.
struct ListView::ListImpl {
  // The list never sorts and items are only appended or cleared all at once, so item i's
  // style is entry i.
  struct Style {
    bool bold = false;
    // CLR_INVALID means the row has no colour of its own and follows the list's.
    COLORREF fore = CLR_INVALID;
  };
  std::vector<Style> styles;
  // The list's font in bold, renewed by fontChanged; reflect selects it while a bold row is drawn.
  detail::FontRef boldFont;
  // Columns inserted so far, which is also the index the next one gets.
  int columns = 0;
  // Open beginUpdate calls; above zero, the style setters skip their own redraw.
  int updateDepth = 0;
};

namespace {

[[noreturn]] void indexOutOfBounds() { throw RunError(errIndexOutOfBounds, L"Index out of bounds"); }

// The items this list holds, known without asking the window (a bulk fill asks thousands of
// times).
int itemsOf(const std::shared_ptr<ListView::ListImpl>& list, HWND h) {
  // Without a window the count is 0, so the index checks built on count() reject every item index
  // from 1 up before a message is sent.
  return h && list ? static_cast<int>(list->styles.size()) : 0;
}

}  // namespace

void ListView::create(Parent& parent, const TwipsRect& r, const Options& options) {
  DWORD style = LVS_REPORT | LVS_SINGLESEL | LVS_NOSORTHEADER | WS_TABSTOP;
  if (options.showSelectionAlways) style |= LVS_SHOWSELALWAYS;
  // Fresh state for a fresh window: no styles, no columns, no open update.
  list_ = std::make_shared<ListImpl>();
  createWindow(parent, r, WC_LISTVIEWW, style, WS_EX_CLIENTEDGE, L"");
  DWORD ex = LVS_EX_LABELTIP;
  if (options.checkBoxes) ex |= LVS_EX_CHECKBOXES;
  if (options.fullRowSelect) ex |= LVS_EX_FULLROWSELECT;
  if (options.gridLines) ex |= LVS_EX_GRIDLINES;
  // The first `ex` is the mask, so just the bits being switched on are touched.
  SendMessageW(hwnd(), LVM_SETEXTENDEDLISTVIEWSTYLE, ex, ex);
  // System colours 8 and 5, window text and window background. They must be set before
  // colorsChanged below, which sends the effective colours to the window.
  impl_->defaultFore = 0x80000008;
  impl_->defaultBack = 0x80000005;
  fontChanged();
  colorsChanged();
}

void ListView::colorsChanged() {
  if (!hwnd()) return;
  const COLORREF back = detail::resolveColor(impl_->effectiveBack());
  SendMessageW(hwnd(), LVM_SETBKCOLOR, 0, back);
  // The text background is separate from the list's background; without the same colour here, the
  // cells would stand out as blocks.
  SendMessageW(hwnd(), LVM_SETTEXTBKCOLOR, 0, back);
  SendMessageW(hwnd(), LVM_SETTEXTCOLOR, 0, detail::resolveColor(impl_->effectiveFore()));
  InvalidateRect(hwnd(), nullptr, TRUE);
}

void ListView::fontChanged() {
  if (!list_) return;
  Font bold = impl_->font;
  // Works on a copy, so the control's own font keeps its weight.
  bold.bold = true;
  list_->boldFont = detail::fontFor(bold);
  if (hwnd()) InvalidateRect(hwnd(), nullptr, TRUE);
}

void ListView::windowDestroyed() {
  if (!list_) return;
  // The items went with the window, so their styles go too, and the bold font is given up so that
  // its last user can free it.
  list_->styles.clear();
  list_->boldFont.reset();
  list_->columns = 0;
  list_->updateDepth = 0;
}

void ListView::addColumn(const std::wstring& caption, int widthTwips) {
  if (!hwnd()) throw RunError(errObjectNotSet, L"Object variable or With block variable not set");
  LVCOLUMNW col = {};
  col.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
  col.fmt = LVCFMT_LEFT;
  col.cx = twipsToPixelsX(widthTwips);
  std::wstring text = caption;
  col.pszText = text.data();
  col.iSubItem = list_->columns;
  // Counted only on success, so a failed insert leaves no gap in the column indexes.
  if (SendMessageW(hwnd(), LVM_INSERTCOLUMNW, list_->columns, reinterpret_cast<LPARAM>(&col)) >= 0)
    ++list_->columns;
}

void ListView::clear() {
  if (!hwnd()) return;
  SendMessageW(hwnd(), LVM_DELETEALLITEMS, 0, 0);
  // Must go with the deletion above: leftover entries would keep count() up and give old styles to
  // new rows.
  list_->styles.clear();
}

int ListView::count() const { return itemsOf(list_, hwnd()); }

int ListView::addItem(const std::wstring& text) {
  if (!hwnd()) throw RunError(errObjectNotSet, L"Object variable or With block variable not set");
  LVITEMW item = {};
  item.mask = LVIF_TEXT;
  item.iItem = count();
  // The list copies the text; it never writes through the pointer it is given.
  item.pszText = const_cast<wchar_t*>(text.c_str());
  const int at = static_cast<int>(SendMessageW(hwnd(), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  if (at < 0) throw RunError(errOutOfMemory, L"Out of memory");
  auto& styles = list_->styles;
  // The new entry goes in at the position the window reported, keeping entry and row in step. With
  // three items, `at` is 3, the style becomes entry 3 and the caller gets 4.
  styles.insert(styles.begin() + std::min<std::size_t>(static_cast<std::size_t>(at), styles.size()), ListImpl::Style{});
  return at + 1;
}

void ListView::setSubItem(int index, int column, const std::wstring& text) {
  // Column 0 is the item's own text, set by addItem, so sub-items start at 1.
  if (index < 1 || index > count() || column < 1) indexOutOfBounds();
  LVITEMW item = {};
  item.iSubItem = column;
  item.pszText = const_cast<wchar_t*>(text.c_str());
  SendMessageW(hwnd(), LVM_SETITEMTEXTW, index - 1, reinterpret_cast<LPARAM>(&item));
}

std::wstring ListView::itemText(int index, int column) const {
  if (index < 1 || index > count() || column < 0) indexOutOfBounds();
  std::wstring buffer(256, L'\0');
  for (;;) {
    LVITEMW item = {};
    item.iSubItem = column;
    item.pszText = buffer.data();
    item.cchTextMax = static_cast<int>(buffer.size());
    const int n = static_cast<int>(SendMessageW(hwnd(), LVM_GETITEMTEXTW, index - 1, reinterpret_cast<LPARAM>(&item)));
    // A result that fills the buffer may have been cut off, so it is read again at twice the size.
    // With 256 characters, up to 254 are accepted at once; 255 leads to another pass with 512.
    if (n < static_cast<int>(buffer.size()) - 1) {
      buffer.resize(static_cast<std::size_t>(n));
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}

void ListView::setItemBold(int index, bool bold) {
  if (index < 1 || index > count()) indexOutOfBounds();
  list_->styles[static_cast<std::size_t>(index - 1)].bold = bold;
  // The message takes a first and a last row, both included. Inside an update it is skipped,
  // because endUpdate repaints the whole list.
  if (!list_->updateDepth) SendMessageW(hwnd(), LVM_REDRAWITEMS, index - 1, index - 1);
}

bool ListView::itemBold(int index) const {
  if (index < 1 || index > count()) indexOutOfBounds();
  return list_->styles[static_cast<std::size_t>(index - 1)].bold;
}

void ListView::setItemForeColor(int index, COLORREF color) {
  if (index < 1 || index > count()) indexOutOfBounds();
  list_->styles[static_cast<std::size_t>(index - 1)].fore = color;
  if (!list_->updateDepth) SendMessageW(hwnd(), LVM_REDRAWITEMS, index - 1, index - 1);
}

COLORREF ListView::itemForeColor(int index) const {
  if (index < 1 || index > count()) indexOutOfBounds();
  const COLORREF own = list_->styles[static_cast<std::size_t>(index - 1)].fore;
  // A row without its own colour reports the list's, so the result does not tell whether one was
  // set.
  return own != CLR_INVALID ? own : foreColor();
}

bool ListView::checked(int index) const {
  if (index < 1 || index > count()) indexOutOfBounds();
  // The tick is kept as a state image number in bits 12 to 15: a ticked row gives 0x2000, and
  // shifting by 12 gives 2.
  const auto state = static_cast<UINT>(SendMessageW(hwnd(), LVM_GETITEMSTATE, index - 1, LVIS_STATEIMAGEMASK));
  // State image 2 is the ticked box, 1 the empty one.
  return ((state & LVIS_STATEIMAGEMASK) >> 12) == 2;
}

void ListView::setChecked(int index, bool isChecked) {
  if (index < 1 || index > count()) indexOutOfBounds();
  LVITEMW item = {};
  item.stateMask = LVIS_STATEIMAGEMASK;
  // The macro shifts the image number into those same bits, and the mask above leaves selection
  // and focus alone.
  item.state = INDEXTOSTATEIMAGEMASK(isChecked ? 2 : 1);
  SendMessageW(hwnd(), LVM_SETITEMSTATE, index - 1, reinterpret_cast<LPARAM>(&item));
}

int ListView::selectedIndex() const {
  if (!hwnd()) return 0;
  // The search starts before the first row and gives -1 when nothing is selected, which the added
  // 1 turns into 0.
  return static_cast<int>(SendMessageW(hwnd(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED)) + 1;
}

void ListView::select(int index) {
  if (index < 0 || index > count()) indexOutOfBounds();
  LVITEMW none = {};
  none.stateMask = LVIS_SELECTED;
  // Item -1 addresses all rows; with `state` left at 0 this clears the selection everywhere. An
  // index of 0 stops after this step.
  SendMessageW(hwnd(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
  if (index == 0) return;
  LVITEMW item = {};
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(hwnd(), LVM_SETITEMSTATE, index - 1, reinterpret_cast<LPARAM>(&item));
}

int ListView::topIndex() const {
  if (count() == 0) return 0;
  return static_cast<int>(SendMessageW(hwnd(), LVM_GETTOPINDEX, 0, 0)) + 1;
}

void ListView::scrollToTop(int index) {
  if (index < 1 || index > count()) indexOutOfBounds();
  const int now = topIndex();
  if (now == index) return;
  RECT item = {};
  item.left = LVIR_BOUNDS;
  // Row 0 serves for measuring because the index check has proved that there is at least one row.
  if (!SendMessageW(hwnd(), LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item))) return;
  // A report view scrolls by whole rows of this height.
  const int rowHeight = item.bottom - item.top;
  // The distance is in pixels and signed. From top row 3 to row 10 with rows 17 high it is 7 * 17
  // = 119 down; the other way round it is negative and scrolls up. Near the end the list stops at
  // its last page, so the row may not reach the top.
  if (rowHeight > 0) SendMessageW(hwnd(), LVM_SCROLL, 0, (index - now) * rowHeight);
}

void ListView::fitLastColumn() {
  if (!hwnd() || list_->columns == 0) return;
  RECT client;
  GetClientRect(hwnd(), &client);
  const int last = list_->columns - 1;
  int others = 0;
  for (int c = 0; c < last; ++c) others += static_cast<int>(SendMessageW(hwnd(), LVM_GETCOLUMNWIDTH, c, 0));
  wchar_t caption[128] = {};
  LVCOLUMNW col = {};
  col.mask = LVCF_TEXT;
  col.pszText = caption;
  col.cchTextMax = 128;
  SendMessageW(hwnd(), LVM_GETCOLUMNW, last, reinterpret_cast<LPARAM>(&col));
  // The header draws its text with some room on either side.
  const int needed = static_cast<int>(SendMessageW(hwnd(), LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(caption))) +
                     2 * GetSystemMetrics(SM_CXEDGE) * 6;
  // The last column takes what the others leave, but never less than its caption needs. With a
  // client width of 400 and others of 250 it gets 150; if the others take 350 and the caption
  // needs 84, it gets 84 and the columns run past the edge.
  const int width = std::max<int>(needed, client.right - client.left - others);
  // Setting an unchanged width would only cause needless repainting.
  if (width != static_cast<int>(SendMessageW(hwnd(), LVM_GETCOLUMNWIDTH, last, 0)))
    SendMessageW(hwnd(), LVM_SETCOLUMNWIDTH, last, MAKELPARAM(width, 0));
}

void ListView::ensureVisible(int index) {
  if (index < 1 || index > count()) indexOutOfBounds();
  SendMessageW(hwnd(), LVM_ENSUREVISIBLE, index - 1, FALSE);
}

void ListView::refresh() {
  if (!hwnd()) return;
  InvalidateRect(hwnd(), nullptr, TRUE);
  UpdateWindow(hwnd());
}

void ListView::beginUpdate() {
  if (!hwnd()) return;
  // Calls may nest: only the outermost one turns drawing off, and only its matching endUpdate
  // turns it on again.
  if (list_->updateDepth++ == 0) SendMessageW(hwnd(), WM_SETREDRAW, FALSE, 0);
}

void ListView::endUpdate() {
  // An endUpdate without a beginUpdate is ignored, so the depth cannot go below zero.
  if (!hwnd() || list_->updateDepth == 0) return;
  if (--list_->updateDepth == 0) {
    SendMessageW(hwnd(), WM_SETREDRAW, TRUE, 0);
    // Nothing was painted while drawing was off, so the whole list is due now.
    InvalidateRect(hwnd(), nullptr, TRUE);
  }
}

void ListView::BulkFill::setNewCell(int index, int column, const std::wstring& text) {
  // A new cell is already empty, so sending nothing saves a message. This holds for new cells
  // only: an empty text does not erase one filled earlier. The index and column are not checked
  // here, so the caller must pass an item that exists.
  if (text.empty()) return;
  LVITEMW item = {};
  item.iSubItem = column;
  item.pszText = const_cast<wchar_t*>(text.c_str());
  SendMessageW(list_.hwnd(), LVM_SETITEMTEXTW, static_cast<WPARAM>(index - 1), reinterpret_cast<LPARAM>(&item));
}

void ListView::reserve(int n) {
  if (!hwnd() || n <= count()) return;
  // For a list that holds its own items this only sets aside room; nothing is added.
  SendMessageW(hwnd(), LVM_SETITEMCOUNT, n, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
  // Makes room for the styles as well, so filling up to `n` rows does not move them again and
  // again.
  list_->styles.reserve(static_cast<std::size_t>(n));
}

bool ListView::activate() {
  // Enter opens the selected item as a double-click does; with nothing selected there is
  // nothing to open.
  if (selectedIndex() < 1) return false;
  std::function<void()> handler = onDblClick;
  if (handler) handler();
  return true;
}

// Returning true means the message was taken and `result` is the answer to the window.
bool ListView::reflect(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (msg != WM_NOTIFY) return Control::reflect(msg, wParam, lParam, result);
  const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
  switch (hdr->code) {
    case NM_DBLCLK: {
      // Runs a copy, so the handler may replace or clear onDblClick without destroying the
      // function it is running in.
      std::function<void()> handler = onDblClick;
      dispatch(handler);
      result = 0;
      return true;
    }
    case LVN_DELETEALLITEMS:
      result = TRUE;  // no LVN_DELETEITEM for each of them: a refill empties thousands at once
      return true;
    case LVN_COLUMNCLICK:
      result = 0;  // the list keeps the order its items were added in
      return true;
    case NM_CUSTOMDRAW: {
      auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(lParam);
      switch (cd->nmcd.dwDrawStage) {
        case CDDS_PREPAINT:
          // Each drawing stage is reported only if the one before asked for it: list, then row,
          // then cell. The default answer here would mean no styles are drawn.
          result = CDRF_NOTIFYITEMDRAW;
          return true;
        case CDDS_ITEMPREPAINT:
          result = CDRF_NOTIFYSUBITEMDRAW;
          return true;
        case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
          // An item's own style is for its own column; the sub-items keep the list's style.
          const std::size_t i = static_cast<std::size_t>(cd->nmcd.dwItemSpec);
          const ListImpl::Style* style =
              cd->iSubItem == 0 && list_ && i < list_->styles.size() ? &list_->styles[i] : nullptr;
          // Colour and font are set for every cell, plain ones included, because what column 0
          // chose would otherwise carry over to the cells drawn after it.
          const COLORREF fore = style && style->fore != CLR_INVALID ? style->fore : impl_->effectiveFore();
          cd->clrText = detail::resolveColor(fore);
          HFONT font = style && style->bold ? detail::fontOf(list_->boldFont) : detail::fontOf(impl_->fontRef);
          if (font) SelectObject(cd->nmcd.hdc, font);
          // Tells the list that the font in the device context was changed, so that it draws the
          // cell with it.
          result = CDRF_NEWFONT;
          return true;
        }
        default:
          result = CDRF_DODEFAULT;
          return true;
      }
    }
    default:
      return false;
  }
}

}  // namespace tk
