// A small reader for the end-to-end tests: it lists another process's windows and reads their
// texts, list views and the notification area, so the tests can check what the user would see.
// Output is UTF-8, one record a line, to stdout or to the file named by --out.
#include <windows.h>
#include <commctrl.h>

#include <sqlite3.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/Text.h"

namespace {

// Every record goes here. main may point it at the --out file before a command runs, and flushes
// it, closing it if it is not stdout, once the command is done.
FILE* out = stdout;

// Line breaks and tabs shown as \r \n \t so one record stays on one line.
std::string escaped(const std::wstring& w) {
  // Converting first lets the loop work byte by byte: the bytes of a multi-byte UTF-8 character
  // are all 0x80 or above, so none can be taken for a line break, tab or backslash.
  std::string s = toUtf8(w), r;
  // The backslash is doubled so that the output can be turned back: a real line break becomes \n,
  // while a text that holds a backslash and an n becomes \\n.
  for (char c : s) {
    if (c == '\r') r += "\\r";
    else if (c == '\n') r += "\\n";
    else if (c == '\t') r += "\\t";
    else if (c == '\\') r += "\\\\";
    else r += c;
  }
  return r;
}

// Sends WM_GETTEXT itself because GetWindowTextW does not fetch the text of a control in another
// process. The system carries this message's buffer across, so no RemoteBuffer is needed.
std::wstring windowText(HWND w) {
  wchar_t buf[4096] = {};
  DWORD_PTR n = 0;
  // A window that hangs or takes over two seconds reads as empty, and so also passes for untitled
  // in Filter. The 4096 includes the terminator, so longer texts are cut at 4095 characters.
  if (!SendMessageTimeoutW(w, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG, 2000, &n))
    return L"";
  return buf;
}

// The buffer starts zeroed, so a window that has gone in the meantime gives an empty name rather
// than an error.
std::wstring className(HWND w) {
  wchar_t buf[256] = {};
  GetClassNameW(w, buf, 256);
  return buf;
}

DWORD processOf(HWND w) {
  // Stays 0 if the window no longer exists, and Filter reads a pid of 0 as no condition.
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  return pid;
}

// The handle is printed in decimal, a form parseHwnd reads back, so a test can pass it to the next
// command. The text comes last because it may hold spaces.
void printWindow(HWND w, const char* kind) {
  RECT r{};
  GetWindowRect(w, &r);
  std::fprintf(out, "%s %lu pid=%lu class=%s visible=%d enabled=%d rect=%ld,%ld,%ld,%ld owner=%lu text=%s\n",
               kind, static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(w)),
               static_cast<unsigned long>(processOf(w)), escaped(className(w)).c_str(),
               IsWindowVisible(w) ? 1 : 0, IsWindowEnabled(w) ? 1 : 0, r.left, r.top, r.right, r.bottom,
               static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(GetWindow(w, GW_OWNER))),
               escaped(windowText(w)).c_str());
}

// Shared by topLevel and children, which pass their own local vector as p. That works because the
// enumeration ends before they return. Returning TRUE keeps it going to the last window.
BOOL CALLBACK collect(HWND w, LPARAM p) {
  reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
  return TRUE;
}

// EnumWindows sees the desktop of the calling thread, so --desktop must have taken effect before
// this runs. Hidden windows are included.
std::vector<HWND> topLevel() {
  std::vector<HWND> all;
  EnumWindows(collect, reinterpret_cast<LPARAM>(&all));
  return all;
}

// EnumChildWindows goes down through all levels, so controls nested inside panels are in the list
// too, not just the direct children.
std::vector<HWND> children(HWND parent) {
  std::vector<HWND> all;
  EnumChildWindows(parent, collect, reinterpret_cast<LPARAM>(&all));
  return all;
}

// Base 0 takes decimal as well as 0x-prefixed hex. Text that is no number gives a null handle.
HWND parseHwnd(const char* s) { return reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::strtoul(s, nullptr, 0))); }

// The conditions are joined by "and", and a field left at its default is no condition, so an empty
// filter matches every window.
struct Filter {
  std::wstring title, titlePart, cls;
  DWORD pid = 0;
  bool visibleOnly = false, hiddenOnly = false, untitled = false;
  bool matches(HWND w) const {
    // The cheap tests come first. Reading the text sends a message that can wait two seconds on a
    // hung window, so windows of other processes are dropped before that.
    if (pid && processOf(w) != pid) return false;
    if (visibleOnly && !IsWindowVisible(w)) return false;
    if (hiddenOnly && IsWindowVisible(w)) return false;
    if (!cls.empty() && className(w) != cls) return false;
    // Fetched once and used for all three text conditions, so they judge the same text even if the
    // title changes meanwhile.
    std::wstring t = windowText(w);
    if (!title.empty() && t != title) return false;
    if (untitled && !t.empty()) return false;
    if (!titlePart.empty() && t.find(titlePart) == std::wstring::npos) {
      // A message box carries its text in a child; look there too.
      bool inChild = false;
      for (HWND c : children(w))
        if (windowText(c).find(titlePart) != std::wstring::npos) inChild = true;
      if (!inChild) return false;
    }
    return true;
  }
};

std::wstring wide(const char* s) {
  // With length -1 the count includes the terminator: "abc" gives n = 4, hence a string of 3. An
  // empty or unconvertible text gives an empty string.
  int n = MultiByteToWideChar(CP_UTF8, 0, s, -1, nullptr, 0);
  std::wstring w(static_cast<size_t>(n > 0 ? n - 1 : 0), L'\0');
  // Writes all n units. The last is the terminator, which falls on the string's own closing null.
  if (n > 1) MultiByteToWideChar(CP_UTF8, 0, s, -1, w.data(), n);
  return w;
}

// Reads --title/--contains/--class/--pid/--visible options from argv[i..].
Filter parseFilter(int argc, char** argv, int i, DWORD* timeout, bool* gone) {
  // Null for timeout or gone means that the command does not take that option. Otherwise they keep
  // the caller's defaults unless the option is given.
  Filter f;
  // Unknown words are skipped without an error. With a null timeout, "--timeout 500" is two such
  // words.
  for (; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the following argument and moves i past it, so a value is not read again as an option.
    // An option at the very end gets "", which for a text condition means no condition.
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--title") f.title = wide(next());
    else if (a == "--contains") f.titlePart = wide(next());
    else if (a == "--class") f.cls = wide(next());
    else if (a == "--pid") f.pid = std::strtoul(next(), nullptr, 0);
    else if (a == "--visible") f.visibleOnly = true;
    else if (a == "--hidden") f.hiddenOnly = true;
    else if (a == "--untitled") f.untitled = true;
    else if (a == "--timeout" && timeout) *timeout = std::strtoul(next(), nullptr, 0);
    else if (a == "--gone" && gone) *gone = true;
  }
  return f;
}

// Takes a fresh look at the desktop on each call, which is what lets the wait command poll with
// it.
std::vector<HWND> matching(const Filter& f) {
  std::vector<HWND> r;
  for (HWND w : topLevel())
    if (f.matches(w)) r.push_back(w);
  return r;
}

// ---- list views of another process -----------------------------------------------------

class RemoteBuffer {
 public:
  // Memory inside the process that owns w. The system does not translate pointers in common
  // control messages, so the structures they point to must lie there. Structures with pointers in
  // them also need the probe to have the same bitness as that process.
  RemoteBuffer(HWND w, SIZE_T size) : size_(size) {
    // If opening or allocating fails, mem_ stays null and ok() is false. Callers check that before
    // using the buffer.
    process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processOf(w));
    if (process_) mem_ = VirtualAllocEx(process_, nullptr, size, MEM_COMMIT, PAGE_READWRITE);
  }
  // The memory goes first, since freeing it needs the process handle. MEM_RELEASE requires a size
  // of 0 and frees the whole block.
  ~RemoteBuffer() {
    if (mem_) VirtualFreeEx(process_, mem_, 0, MEM_RELEASE);
    if (process_) CloseHandle(process_);
  }
  bool ok() const { return mem_ != nullptr; }
  // An address in the other process: it may be put into messages and structures, but must not be
  // dereferenced here.
  char* remote() const { return static_cast<char*>(mem_); }
  // Offsets count from the start of the block. Neither write nor read checks them against the
  // size, so the caller must stay inside what it asked for.
  bool write(SIZE_T offset, const void* data, SIZE_T n) {
    return WriteProcessMemory(process_, remote() + offset, data, n, nullptr) != 0;
  }
  bool read(SIZE_T offset, void* data, SIZE_T n) {
    return ReadProcessMemory(process_, remote() + offset, data, n, nullptr) != 0;
  }

 private:
  HANDLE process_ = nullptr;
  void* mem_ = nullptr;
  SIZE_T size_;
};

int listView(HWND lv) {
  // Plain SendMessageW throughout, so this waits as long as the list view's thread takes to
  // answer.
  int rows = static_cast<int>(SendMessageW(lv, LVM_GETITEMCOUNT, 0, 0));
  HWND header = reinterpret_cast<HWND>(SendMessageW(lv, LVM_GETHEADER, 0, 0));
  // Without a header, or with an empty one, the list is read as a single column, so its labels
  // still come out.
  int columns = header ? static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 1;
  if (columns < 1) columns = 1;
  constexpr SIZE_T textChars = 1024;
  // One block for the whole list: the LVITEMW at offset 0 and the text buffer right behind it,
  // reused for each cell.
  RemoteBuffer buf(lv, sizeof(LVITEMW) + textChars * sizeof(wchar_t));
  if (!buf.ok()) {
    std::fprintf(out, "ERROR cannot reach the list view's process\n");
    return 1;
  }
  std::fprintf(out, "ROWS %d\n", rows);
  for (int i = 0; i < rows; ++i) {
    std::string line = "ROW";
    // The state image index sits in bits 12 to 15; for check boxes 1 is unchecked and 2 checked. A
    // state of 0x2002 gives 0x2000 >> 12 = 2, so checked=1, and its LVIS_SELECTED bit gives
    // selected=1.
    UINT state = static_cast<UINT>(SendMessageW(lv, LVM_GETITEMSTATE, i, LVIS_STATEIMAGEMASK | LVIS_SELECTED));
    char flags[64];
    std::snprintf(flags, sizeof flags, " checked=%d selected=%d",
                  ((state & LVIS_STATEIMAGEMASK) >> 12) == 2 ? 1 : 0, (state & LVIS_SELECTED) ? 1 : 0);
    line += flags;
    for (int c = 0; c < columns; ++c) {
      LVITEMW item{};
      item.mask = LVIF_TEXT;
      item.iItem = i;
      item.iSubItem = c;
      // Must be the address as the list view's process sees it, because the control writes the
      // text there itself.
      item.pszText = reinterpret_cast<wchar_t*>(buf.remote() + sizeof(LVITEMW));
      item.cchTextMax = textChars;
      wchar_t text[textChars] = {};
      buf.write(0, &item, sizeof(item));
      // One null character empties the remote text, so a cell that the control leaves unanswered
      // prints as empty instead of repeating the cell before.
      buf.write(sizeof(LVITEMW), text, sizeof(wchar_t));
      SendMessageW(lv, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(buf.remote()));
      // Reads one character less than the buffer holds, so the last one of the zeroed local array
      // stays null and ends the text.
      buf.read(sizeof(LVITEMW), text, (textChars - 1) * sizeof(wchar_t));
      // The tab is an unambiguous separator, because escaped turns tabs inside a cell into \t.
      line += '\t';
      line += escaped(text);
    }
    std::fprintf(out, "%s\n", line.c_str());
  }
  return 0;
}

// ---- the notification area ---------------------------------------------------------------

HWND trayWindow() { return FindWindowW(L"Shell_TrayWnd", nullptr); }

// The rings are red and yellow on the grey taskbar: the icon is where those pixels are, in the
// right-hand part of the taskbar where the notification area keeps its icons.
bool findRings(RECT* found) {
  HWND tray = trayWindow();
  // A missing or hidden taskbar counts as no icon, which is also what waitIcon sees when it waits
  // for the icon to go.
  if (!tray || !IsWindowVisible(tray)) return false;
  RECT tr{};
  GetWindowRect(tray, &tr);
  HDC screen = GetDC(nullptr);
  if (!screen) return false;
  // Starting values beyond any real pixel, so the first hit sets all four bounds.
  int minX = INT_MAX, minY = INT_MAX, maxX = -1, maxY = -1, hits = 0;
  // Scans the right half only: a taskbar from 0 to 1920 is read from 960 on, which keeps red or
  // yellow buttons on the left out of the box.
  const int left = tr.left + (tr.right - tr.left) / 2;
  for (int y = tr.top; y < tr.bottom; ++y) {
    for (int x = left; x < tr.right; ++x) {
      // Reads what is on the screen, so anything drawn over the taskbar is what gets judged.
      COLORREF c = GetPixel(screen, x, y);
      if (c == CLR_INVALID) continue;
      int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
      // The two ranges cannot overlap, as red needs green below 90 and yellow above 180. A grey
      // such as 128,128,128 fails both on blue.
      bool red = r > 160 && g < 90 && b < 90;
      bool yellow = r > 180 && g > 180 && b < 90;
      if (red || yellow) {
        ++hits;
        if (x < minX) minX = x;
        if (y < minY) minY = y;
        if (x > maxX) maxX = x;
        if (y > maxY) maxY = y;
      }
    }
  }
  ReleaseDC(nullptr, screen);
  // A few stray pixels do not make an icon. *found is written only on success, with right and
  // bottom one past the last hit: hits from x 1000 to 1015 give 1000 and 1016, centre 1008.
  if (hits < 8) return false;
  *found = RECT{minX, minY, maxX + 1, maxY + 1};
  return true;
}

// Fails only when there is no taskbar. A missing icon is an answer, NOICON, and still returns 0,
// so callers must read the output.
int tray() {
  HWND t = trayWindow();
  if (!t) {
    std::fprintf(out, "NOTRAY\n");
    return 1;
  }
  printWindow(t, "TRAY");
  RECT icon{};
  if (findRings(&icon))
    std::fprintf(out, "ICON %ld %ld %ld %ld center=%ld,%ld\n", icon.left, icon.top, icon.right, icon.bottom,
                 (icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2);
  else
    std::fprintf(out, "NOICON\n");
  return 0;
}

int waitIcon(bool gone, DWORD timeout) {
  DWORD start = GetTickCount();
  for (;;) {
    RECT icon{};
    bool there = findRings(&icon);
    // Done when the icon is there and was waited for, or is absent and gone was asked. tray()
    // scans again for its output, so it reports the state a moment later.
    if (there != gone) return tray();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 is
    // 512 ms. Testing after the look means that a timeout of 0 still looks once.
    if (GetTickCount() - start > timeout) {
      std::fprintf(out, "TIMEOUT\n");
      tray();
      return 1;
    }
    Sleep(200);
  }
}

// The tooltips of the notification area's icons as the taskbar keeps them: a tooltip control
// for each icon, owned by the taskbar window, whose tool is the taskbar window itself. The
// control writes a tool's text where TTTOOLINFOW.lpszText points, so both lie in memory of the
// taskbar's process.
std::vector<std::wstring> trayTips() {
  std::vector<std::wstring> tips;
  HWND t = trayWindow();
  if (!t) return tips;
  for (HWND w : topLevel()) {
    // Tooltip controls of other programs are top-level windows too. The owner tells the taskbar's
    // own from those.
    if (className(w) != TOOLTIPS_CLASSW || GetWindow(w, GW_OWNER) != t) continue;
    constexpr SIZE_T textChars = 1024;  // INFOTIPSIZE, the most a tool's text can be
    RemoteBuffer buf(w, sizeof(TTTOOLINFOW) + textChars * sizeof(wchar_t));
    // One unreachable control is passed over, so the others are still reported.
    if (!buf.ok()) continue;
    const int tools = static_cast<int>(SendMessageW(w, TTM_GETTOOLCOUNT, 0, 0));
    for (int k = 0; k < tools; ++k) {
      TTTOOLINFOW ti{};
      // The control goes by cbSize to know which form of the structure it has been given, so it
      // must be set before the copy.
      ti.cbSize = sizeof ti;
      ti.lpszText = reinterpret_cast<wchar_t*>(buf.remote() + sizeof ti);
      const wchar_t none = 0;
      buf.write(0, &ti, sizeof ti);
      // Empties the text behind the structure, so a tool without text yields an empty tip rather
      // than the previous tool's.
      buf.write(sizeof ti, &none, sizeof none);
      if (!SendMessageW(w, TTM_ENUMTOOLSW, k, reinterpret_cast<LPARAM>(buf.remote()))) continue;
      std::vector<wchar_t> text(textChars, L'\0');
      buf.read(sizeof ti, text.data(), (textChars - 1) * sizeof(wchar_t));
      tips.emplace_back(text.data());
    }
  }
  return tips;
}

// Returns 0 even with no tips. The word NOTIPS, not the exit code, tells an empty list.
int printTrayTips(const std::vector<std::wstring>& tips) {
  if (tips.empty()) std::fprintf(out, "NOTIPS\n");
  for (const std::wstring& tip : tips) std::fprintf(out, "TIP %s\n", escaped(tip).c_str());
  return 0;
}

// Until an icon's tooltip is exactly `want`; then every tooltip, as tray-tips prints them.
int waitTrayTip(const std::wstring& want, DWORD timeout) {
  DWORD start = GetTickCount();
  for (;;) {
    // Matching and printing use the same snapshot, so the wanted tip is sure to be among the
    // printed ones. The comparison is with the raw text, before escaping.
    const std::vector<std::wstring> tips = trayTips();
    for (const std::wstring& tip : tips)
      if (tip == want) return printTrayTips(tips);
    if (GetTickCount() - start > timeout) {
      std::fprintf(out, "TIMEOUT\n");
      printTrayTips(tips);
      return 1;
    }
    Sleep(100);
  }
}

// ---- the database beside the program ----------------------------------------------------

int sql(const char* path, const char* statement) {
  sqlite3* db = nullptr;
  // Without SQLITE_OPEN_CREATE a missing file is an error instead of a new, empty database.
  if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    // A failed open usually still hands back a connection that holds the message and must be
    // closed. Closing a null one does nothing.
    std::fprintf(out, "ERROR %s\n", db ? sqlite3_errmsg(db) : "cannot open");
    sqlite3_close(db);
    return 1;
  }
  // The program may hold a lock on the database, so SQLite retries for up to five seconds before
  // it reports busy.
  sqlite3_busy_timeout(db, 5000);
  sqlite3_stmt* st = nullptr;
  // Compiles only the first statement in the text. Anything after its semicolon is ignored.
  int rc = sqlite3_prepare_v2(db, statement, -1, &st, nullptr);
  if (rc == SQLITE_OK) {
    // rc leaves the loop as SQLITE_DONE or as an error. If preparing failed it still holds that
    // error, so one test below covers both cases.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      std::string line;
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        if (c) line += "\t";
        // A null pointer means SQL NULL. The text belongs to SQLite and lasts until the next step,
        // so it is copied into the line at once.
        const unsigned char* t = sqlite3_column_text(st, c);
        line += t ? reinterpret_cast<const char*>(t) : "NULL";
      }
      std::fprintf(out, "%s\n", line.c_str());
    }
  }
  int result = (rc == SQLITE_DONE) ? 0 : 1;
  // The message is read before finalize and close, while the connection still holds it. Finalize
  // must then come before close, which refuses while a statement is open.
  if (result) std::fprintf(out, "ERROR %s\n", sqlite3_errmsg(db));
  sqlite3_finalize(st);
  sqlite3_close(db);
  return result;
}

// ---- tabs and pickers of another process -------------------------------------------------

int tabRect(HWND tab, int index) {
  RemoteBuffer buf(tab, sizeof(RECT));
  if (!buf.ok()) return 1;
  // An index with no tab makes the control answer FALSE, so nothing is printed and the result is
  // 1.
  if (!SendMessageW(tab, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(buf.remote()))) return 1;
  RECT r{};
  buf.read(0, &r, sizeof(r));
  // The control answers in its own client coordinates. A RECT is laid out as two points, so one
  // call with a count of 2 moves both corners to the screen.
  MapWindowPoints(tab, nullptr, reinterpret_cast<POINT*>(&r), 2);
  std::fprintf(out, "RECT %ld %ld %ld %ld center=%ld,%ld\n", r.left, r.top, r.right, r.bottom,
               (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  return 0;
}

int setPicker(HWND picker, const char* value) {
  // Zeroed, so the seconds and milliseconds that the text does not give are 0.
  SYSTEMTIME st{};
  // All five numbers must be read: "2024-03-05 14:30" passes, a date alone yields 3. The result 2
  // marks bad arguments, as in usage, and 1 a picker that refused or could not be reached.
  if (std::sscanf(value, "%hu-%hu-%hu %hu:%hu", &st.wYear, &st.wMonth, &st.wDay, &st.wHour, &st.wMinute) != 5)
    return 2;
  RemoteBuffer buf(picker, sizeof(st));
  if (!buf.ok()) return 1;
  buf.write(0, &st, sizeof(st));
  return SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(buf.remote())) ? 0 : 1;
}

// A list view item's whole row and its check box, in screen coordinates. The check box is the
// item's state image, at the left end of the row before the label.
int itemRect(HWND lv, int index) {
  RemoteBuffer buf(lv, sizeof(RECT));
  if (!buf.ok()) return 1;
  RECT rects[2] = {};
  const int kinds[2] = {LVIR_BOUNDS, LVIR_LABEL};
  for (int k = 0; k < 2; ++k) {
    RECT r{};
    // LVM_GETITEMRECT reads from left which rectangle is wanted, then overwrites all four fields
    // with the answer. So the request is written anew for each kind.
    r.left = kinds[k];
    buf.write(0, &r, sizeof(r));
    if (!SendMessageW(lv, LVM_GETITEMRECT, index, reinterpret_cast<LPARAM>(buf.remote()))) return 1;
    buf.read(0, &rects[k], sizeof(RECT));
    MapWindowPoints(lv, nullptr, reinterpret_cast<POINT*>(&rects[k]), 2);
  }
  const RECT& row = rects[0];
  const RECT& label = rects[1];
  // The centre given is the label's, a place to click that misses the check box. The check point
  // is halfway from the row's left edge to the label: 10 and 30 give x = 20.
  const long middle = (row.top + row.bottom) / 2;
  std::fprintf(out, "ITEM %ld %ld %ld %ld center=%ld,%ld check=%ld,%ld\n", row.left, row.top, row.right,
               row.bottom, (label.left + label.right) / 2, middle, (row.left + label.left) / 2, middle);
  return 0;
}

// Waits for a process to end: "EXITED code" when it has (or is gone already), "TIMEOUT" when
// it is still running after the timeout.
int waitExit(DWORD pid, DWORD timeout) {
  // SYNCHRONIZE is for the wait, the query right for the exit code.
  HANDLE p = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!p) {
    if (GetLastError() == ERROR_INVALID_PARAMETER) {  // no such process any more
      std::fprintf(out, "EXITED gone\n");
      return 0;
    }
    std::fprintf(out, "ERROR cannot open process %lu (%lu)\n", pid, GetLastError());
    // Differs from the timeout's 1: the process could not be opened, so nothing is known about its
    // end.
    return 2;
  }
  const DWORD waited = WaitForSingleObject(p, timeout);
  DWORD code = 0;
  // While the process runs this yields the "still active" code, so the code is printed only after
  // the wait has succeeded.
  GetExitCodeProcess(p, &code);
  CloseHandle(p);
  if (waited != WAIT_OBJECT_0) {
    std::fprintf(out, "TIMEOUT\n");
    return 1;
  }
  std::fprintf(out, "EXITED %lu\n", code);
  return 0;
}

int terminate(DWORD pid) {
  HANDLE p = OpenProcess(PROCESS_TERMINATE, FALSE, pid);
  if (!p) return 1;
  // 99 becomes the process's exit code, so a following wait-exit prints EXITED 99. The call only
  // starts the ending, hence a test that needs the process gone must wait for it.
  BOOL ok = TerminateProcess(p, 99);
  CloseHandle(p);
  return ok ? 0 : 1;
}

// What the system does when the user logs off: every top-level window of the process is asked
// whether the session may end, then told that it ends. Prints each answer to the question.
int endSession(DWORD pid) {
  Filter f;
  f.pid = pid;
  // Listed once, so both rounds go to the same windows, hidden ones included, even if some close
  // in between.
  const std::vector<HWND> windows = matching(f);
  if (windows.empty()) return 1;
  for (HWND w : windows) {
    DWORD_PTR answer = 0;
    // A window that hangs or does not answer in five seconds leaves answer at 0, which prints the
    // same as a refusal.
    SendMessageTimeoutW(w, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 5000, &answer);
    std::fprintf(out, "QUERY %p %lu\n", static_cast<void*>(w), static_cast<unsigned long>(answer));
  }
  // Starts only after every window has been asked, and goes ahead whatever they answered.
  for (HWND w : windows) {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(w, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 5000, &ignored);
  }
  return 0;
}

// Milliseconds since 1970 UTC, as the program's clock reads them.
long long utcNowMs() {
  FILETIME ft{};
  GetSystemTimeAsFileTime(&ft);
  // The high half is widened before the shift, since shifting it as 32 bits would lose it.
  // FILETIME counts 100 ns steps from 1601, so the difference to 1970 is subtracted and 10000
  // steps make a millisecond.
  const long long ticks = (static_cast<long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return (ticks - 116444736000000000LL) / 10000;
}

// Goes to stderr, which keeps the help out of the records that a test parses.
int usage() {
  std::fprintf(stderr,
               "nwprobe [--out FILE] [--desktop NAME] COMMAND\n"
               "  windows [filter]            top-level windows\n"
               "  wait [filter] [--gone] [--timeout MS]   prints AT <ms since 1970 UTC> when seen\n"
               "  children HWND               child windows with their texts\n"
               "  listview HWND               rows of a list view (tab-separated cells)\n"
               "  tray | wait-icon [--gone] [--timeout MS]\n"
               "  tray-tips | wait-tip TEXT [--timeout MS]   the icons' tooltips: TIP <text>\n"
               "  close HWND | command HWND ID | activate HWND | foreground\n"
               "  wait-foreground HWND [--timeout MS]\n"
               "  tabrect HWND INDEX | setpicker HWND 'YYYY-MM-DD HH:MM' | terminate PID\n"
               "  itemrect HWND INDEX          a list view row and its check box\n"
               "  wait-exit PID [--timeout MS] until the process has ended\n"
               "  endsession PID              the end of the session, as at logoff\n"
               "  at X Y                      the top-level window seen at a point of the screen\n"
               "  selection HWND              an edit box's selection: SELECTION START END LENGTH\n"
               "  sql FILE STATEMENT          rows of a statement on a database file\n"
               "filter: --title T --untitled --contains T --class C --pid P --visible --hidden\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int i = 1;
  // Global options must stand before the command; the first other word ends the loop. An option
  // that lacks its value also ends it, is then taken as the command, and leads to usage.
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--out" && i + 1 < argc) {
      // Binary mode keeps \n as it is, without a carriage return. If the file cannot be opened,
      // the records go to stdout.
      FILE* f = std::fopen(argv[++i], "wb");
      if (f) out = f;
    } else if (a == "--desktop" && i + 1 < argc) {
      // Must happen before any window is looked up, as the lookups work on the thread's desktop.
      // The handle stays open because the thread goes on using that desktop.
      HDESK desk = OpenDesktopW(wide(argv[++i]).c_str(), 0, FALSE, GENERIC_ALL);
      if (!desk || !SetThreadDesktop(desk)) {
        std::fprintf(stderr, "cannot join desktop %s (%lu)\n", argv[i], GetLastError());
        return 3;
      }
    } else {
      break;
    }
  }
  if (i >= argc) return usage();
  // From here i is the command's first own argument. Each branch checks that its arguments exist,
  // so a command with too few falls through to usage at the end.
  std::string cmd = argv[i++];
  int rc = 0;
  if (cmd == "windows") {
    Filter f = parseFilter(argc, argv, i, nullptr, nullptr);
    for (HWND w : matching(f)) printWindow(w, "WINDOW");
  } else if (cmd == "wait") {
    DWORD timeout = 30000;
    bool gone = false;
    Filter f = parseFilter(argc, argv, i, &timeout, &gone);
    DWORD start = GetTickCount();
    for (;;) {
      std::vector<HWND> found = matching(f);
      if (gone ? found.empty() : !found.empty()) {
        // Taken before printing, since printWindow may wait seconds for a slow window's text and
        // would make the time late.
        const long long seenAt = utcNowMs();
        // Prints nothing in the gone case, where found is empty.
        for (HWND w : found) printWindow(w, "WINDOW");
        std::fprintf(out, "AT %lld\n", seenAt);  // when the wait saw it, ms since 1970 UTC
        if (gone) std::fprintf(out, "GONE\n");
        break;
      }
      if (GetTickCount() - start > timeout) {
        std::fprintf(out, "TIMEOUT\n");
        rc = 1;
        break;
      }
      Sleep(100);
    }
  } else if (cmd == "children" && i < argc) {
    for (HWND c : children(parseHwnd(argv[i]))) printWindow(c, "CHILD");
  } else if (cmd == "listview" && i < argc) {
    rc = listView(parseHwnd(argv[i]));
  } else if (cmd == "tray") {
    rc = tray();
  } else if (cmd == "wait-icon") {
    DWORD timeout = 30000;
    bool gone = false;
    // Called for the timeout and gone only; the filter it returns is dropped.
    parseFilter(argc, argv, i, &timeout, &gone);
    rc = waitIcon(gone, timeout);
  } else if (cmd == "tray-tips") {
    rc = printTrayTips(trayTips());
  } else if (cmd == "wait-tip" && i < argc) {
    DWORD timeout = 30000;
    // Starts after the text, so that a tip which looks like an option is not read as one.
    parseFilter(argc, argv, i + 1, &timeout, nullptr);
    rc = waitTrayTip(wide(argv[i]), timeout);
  } else if (cmd == "close" && i < argc) {
    // Posted, not sent: the probe does not wait for the window, which may open a question on
    // closing. 0 means only that the message was queued.
    rc = PostMessageW(parseHwnd(argv[i]), WM_CLOSE, 0, 0) ? 0 : 1;
  } else if (cmd == "command" && i + 1 < argc) {
    // The number becomes the whole wParam. For an ID up to 65535 the high word is 0, so with
    // lParam 0 it looks like a menu choice.
    rc = PostMessageW(parseHwnd(argv[i]), WM_COMMAND, std::strtoul(argv[i + 1], nullptr, 0), 0) ? 0 : 1;
  } else if (cmd == "foreground") {
    HWND f = GetForegroundWindow();
    if (f) printWindow(f, "FOREGROUND");
    else std::fprintf(out, "NONE\n");
  } else if (cmd == "wait-foreground" && i < argc) {
    HWND want = parseHwnd(argv[i]);
    DWORD timeout = 30000;
    parseFilter(argc, argv, i + 1, &timeout, nullptr);
    DWORD start = GetTickCount();
    // Success prints nothing and leaves rc at 0.
    while (GetForegroundWindow() != want) {
      if (GetTickCount() - start > timeout) {
        std::fprintf(out, "TIMEOUT\n");
        rc = 1;
        break;
      }
      Sleep(100);
    }
  } else if (cmd == "tabrect" && i + 1 < argc) {
    rc = tabRect(parseHwnd(argv[i]), std::atoi(argv[i + 1]));
  } else if (cmd == "setpicker" && i + 1 < argc) {
    rc = setPicker(parseHwnd(argv[i]), argv[i + 1]);
  } else if (cmd == "itemrect" && i + 1 < argc) {
    rc = itemRect(parseHwnd(argv[i]), std::atoi(argv[i + 1]));
  } else if (cmd == "wait-exit" && i < argc) {
    DWORD timeout = 30000;
    parseFilter(argc, argv, i + 1, &timeout, nullptr);
    rc = waitExit(std::strtoul(argv[i], nullptr, 0), timeout);
  } else if (cmd == "at" && i + 1 < argc) {
    // The top-level window the user sees at a point of the screen: what a click there hits.
    const POINT p{std::atoi(argv[i]), std::atoi(argv[i + 1])};
    HWND w = WindowFromPoint(p);
    // The point may lie on a child control, so this climbs to its top-level window.
    if (w) w = GetAncestor(w, GA_ROOT);
    if (w) printWindow(w, "AT");
    else std::fprintf(out, "NONE\n");
  } else if (cmd == "endsession" && i < argc) {
    rc = endSession(std::strtoul(argv[i], nullptr, 0));
  } else if (cmd == "terminate" && i < argc) {
    rc = terminate(std::strtoul(argv[i], nullptr, 0));
  } else if (cmd == "sql" && i + 1 < argc) {
    rc = sql(argv[i], argv[i + 1]);
  } else if (cmd == "selection" && i < argc) {
    // An edit box's selection and the length of its text: "SELECTION START END LENGTH".
    const HWND box = parseHwnd(argv[i]);
    if (!IsWindow(box)) {
      std::fprintf(out, "NOWINDOW\n");
      rc = 1;
    } else {
      // From the answer rather than through pointers, which would name the probe's memory.
      const DWORD_PTR both = static_cast<DWORD_PTR>(SendMessageW(box, EM_GETSEL, 0, 0));
      // Start and end are packed as 16 bits each: 0x00050002 is a selection from 2 to 5. Positions
      // above 65535 cannot be told this way.
      const DWORD start = LOWORD(both), end = HIWORD(both);
      std::fprintf(out, "SELECTION %lu %lu %ld\n", static_cast<unsigned long>(start), static_cast<unsigned long>(end),
                   static_cast<long>(SendMessageW(box, WM_GETTEXTLENGTH, 0, 0)));
    }
  } else if (cmd == "activate" && i < argc) {
    // Windows limits which process may change the foreground, so a refusal is a normal result,
    // returned as 1.
    rc = SetForegroundWindow(parseHwnd(argv[i])) ? 0 : 1;
  } else {
    rc = usage();
  }
  std::fflush(out);
  if (out != stdout) std::fclose(out);
  return rc;
}
