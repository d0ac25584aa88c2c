#pragma once
// What a filled report list holds and how big it is, read back from the control after the
// timing: its rows, the non-empty cells of each column, its client size and its column widths.
// Both list-fill programs print it, so that scripts/bench can tell whether the floor's list is
// the manager's list (same rows, same cells, same size) or a different amount of work.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

namespace bench {

struct ListShape {
  int rows = 0;
  std::vector<int> filledCells;  // per column
  std::vector<int> columnWidths;
  int width = 0, height = 0;
};

inline ListShape listShape(HWND list) {
  ListShape shape;
  shape.rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  const HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  const int columns = header ? static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
  shape.filledCells.assign(static_cast<std::size_t>(columns > 0 ? columns : 0), 0);
  for (int c = 0; c < columns; ++c)
    shape.columnWidths.push_back(static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, c, 0)));
  std::wstring buffer(512, L'\0');
  for (int i = 0; i < shape.rows; ++i) {
    for (int c = 0; c < columns; ++c) {
      LVITEMW item = {};
      item.iSubItem = c;
      item.pszText = buffer.data();
      item.cchTextMax = static_cast<int>(buffer.size());
      if (SendMessageW(list, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item)) > 0)
        ++shape.filledCells[static_cast<std::size_t>(c)];
    }
  }
  RECT r = {};
  GetClientRect(list, &r);
  shape.width = r.right - r.left;
  shape.height = r.bottom - r.top;
  return shape;
}

// "NAME list: rows=R cells=A,B,C,D size=WxH columns=W1,W2,W3,W4"
inline void printListShape(const wchar_t* name, const ListShape& s) {
  std::wstring cells, widths;
  for (std::size_t c = 0; c < s.filledCells.size(); ++c)
    cells += (c ? L"," : L"") + std::to_wstring(s.filledCells[c]);
  for (std::size_t c = 0; c < s.columnWidths.size(); ++c)
    widths += (c ? L"," : L"") + std::to_wstring(s.columnWidths[c]);
  std::wprintf(L"%ls list: rows=%d cells=%ls size=%dx%d columns=%ls\n", name, s.rows, cells.c_str(),
               s.width, s.height, widths.c_str());
}

}  // namespace bench
