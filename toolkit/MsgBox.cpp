// Message boxes, and the seam that lets tests answer and record them.
#include "toolkit/App.h"
#include "toolkit/Internal.h"

namespace tk {

namespace {

// Seams. Held on the heap and never freed: a form's unload at the very end of the program may
// still show a box after the statics of this file would have been destroyed.
MsgBoxHandler& msgBoxHandler() {
  static auto* h = new MsgBoxHandler();
  return *h;
}

}  // namespace

int MsgBox(const std::wstring& text, UINT flags, const std::wstring& title) {
  // A copy: the handler may replace itself while it runs.
  if (MsgBoxHandler handler = msgBoxHandler()) return handler(text, flags, title);
  detail::ensureInitialised();
  return MessageBoxW(GetActiveWindow(), text.c_str(), title.c_str(), flags);
}

void setMsgBoxHandler(MsgBoxHandler handler) { msgBoxHandler() = std::move(handler); }

}  // namespace tk
