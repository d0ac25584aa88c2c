#pragma once
// What the toolkit's own files share: handle owners, the font and brush caches, colour
// translation, and the insides of Form and Control. Nothing outside toolkit/ includes this.
#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/Owners.h"
#include "toolkit/Controls.h"
#include "toolkit/Forms.h"

namespace tk::detail {

// ---- handle owners ----------------------------------------------------------------------

// The windows of a form are owned as every other handle is (base/Owners.h).
using ::UniqueWindow;

// Counts the GDI objects the toolkit itself holds, so a test can see that a form's load and
// unload give back everything they took (GetGuiResources is not available everywhere).
int liveGdiObjects();

// One font or brush the toolkit uses, deleted with its last user. What the toolkit made is held
// by its owner; what the system keeps (a system colour's brush, the stock font) is only borrowed.
struct GdiObject {
  UniqueGdiObject made;
  HGDIOBJ borrowed = nullptr;
  HGDIOBJ get() const { return made ? made.get() : borrowed; }
};
using FontRef = std::shared_ptr<const GdiObject>;
using BrushRef = std::shared_ptr<const GdiObject>;

inline HFONT fontOf(const FontRef& f) { return f ? static_cast<HFONT>(f->get()) : nullptr; }
inline HBRUSH brushOf(const BrushRef& b) { return b ? static_cast<HBRUSH>(b->get()) : nullptr; }

// Fonts asked for by face, size in points and weight; one HFONT per distinct font.
FontRef fontFor(const Font& font);
// A solid brush for a colour as the designs give it (system colours &H800000nn included).
BrushRef brushFor(COLORREF designColor);

// &H800000nn is system colour nn; anything else is &H00BBGGRR.
bool isSystemColor(COLORREF c);
COLORREF resolveColor(COLORREF designColor);

// ---- process-wide ---------------------------------------------------------------------------

HINSTANCE moduleInstance();
void ensureInitialised();
bool isFormWindow(HWND h);
HWND hiddenOwner();                    // keeps forms that stay out of the taskbar out of it
bool fatalInProgress();
// The standard report has begun: from now on no event runs (Errors.cpp).
void markFatal();
// True once End or the error report has begun to end the process: destructors that run after
// that leave the windows to the system.
bool processEnding();

// The standard report for the exception being handled, then the end; call in a catch block.
[[noreturn]] void reportUntrapped() noexcept;

// Runs a window procedure's body: an exception that escapes it gets the standard report, so
// none crosses into the system's code.
template <class Body>
LRESULT guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    reportUntrapped();
  }
}

// Routes a message that a child sends its parent (WM_COMMAND, WM_NOTIFY, WM_CTLCOLOR*,
// WM_DRAWITEM) to the toolkit control of that child.
bool reflectToChild(Form& form, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

// The window class of the containers inside a form (tab pages).
const wchar_t* pageClassName();
// The window class of every form; the setup finds the running program by it.
const wchar_t* formClassName();

// The text of a window (a caption, a box's contents); empty for no window.
std::wstring windowText(HWND h);

// What a control's members raise when the control has no window yet.
[[noreturn]] void notCreated();
// The click notification a control sends its parent: runs the control's Click handler
// through the dispatch boundary. Every other WM_COMMAND of the control is taken and ignored.
bool reflectClick(UINT msg, WPARAM wParam, UINT clickCode, const std::function<void()>& onClick,
                  LRESULT& result);

// Posts keystrokes as the keyboard would leave them in the queue of the focused window.
void postKey(HWND target, UINT vk);

// The keys of a form that the toolkit answers itself, before the system's dialog navigation
// (Keyboard.cpp): Tab and Shift+Tab in the form's own round, Ctrl+Tab and Ctrl+Shift+Tab
// between the tabs, the arrows between buttons. True when the key was taken.
bool handleFormKey(HWND root, const MSG& msg);
// The first control of the form's round that can take the focus now, if any.
Control* firstTabStop(Form& form);
// Gives a control the focus as Tab does: a text box's text is selected, focus cues show.
void focusByKeyboard(Control& control);

}  // namespace tk::detail

namespace tk {

struct Form::Impl {
  Form* self = nullptr;
  detail::UniqueWindow window;
  FormDesign design;
  detail::BrushRef background;
  detail::UniqueWindow tooltip;
  bool loaded = false;
  bool controlsReady = false;         // createControls has returned for this load
  bool unloading = false;
  bool dying = false;                 // the Form object itself is going
  unsigned generation = 0;            // counts loads, so a modal loop knows its own load
  int nextControlId = 1000;
  std::vector<Control*> controls;     // in creation order
  std::unordered_map<HWND, Control*> byWindow;
  std::vector<Timer::Impl*> timers;
  UINT nextTimerId = 1;
  HWND lastFocus = nullptr;
  std::vector<Control*> tabOrder;     // the round's head, as the form set it
  CommandButton* cancelButton = nullptr;
  ULONGLONG keysDroppedUntil = 0;     // GetTickCount64: keys reaching it until then are dropped

  // The modal show that runs for this form, if any.
  struct Modal {
    std::vector<HWND> disabled;       // the windows this show disabled, to enable again
    HWND previousActive = nullptr;
    bool ended = false;
    void end();
  };
  Modal* modal = nullptr;

  static LRESULT CALLBACK windowProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT handle(UINT msg, WPARAM wParam, LPARAM lParam);
  bool onDialogCommand(WORD command); // Enter (IDOK) and Escape (IDCANCEL); true when taken
  void onTimer(UINT_PTR id);
  bool onActivate(WPARAM wParam);     // true when it set the focus itself
  void unloadDestroyedWindow();       // the window was destroyed from outside the toolkit
  void teardown();                    // destroys the window and everything of this load
  void endModal();
  HWND tooltipWindow();
};

struct Control::Impl {
  Control* self = nullptr;
  HWND hwnd = nullptr;
  Form* form = nullptr;
  Parent* parent = nullptr;
  int id = 0;
  COLORREF fore = CLR_INVALID;        // as set; CLR_INVALID: the kind's own default
  COLORREF back = CLR_INVALID;
  COLORREF defaultFore = 0x80000012;  // button text
  COLORREF defaultBack = CLR_INVALID; // CLR_INVALID: the colour of what it stands on
  Font font;
  detail::FontRef fontRef;
  detail::BrushRef brush;
  std::wstring toolTip;

  COLORREF effectiveFore() const { return fore != CLR_INVALID ? fore : defaultFore; }
  COLORREF effectiveBack() const;
  HBRUSH backBrush();
};

struct Timer::Impl {
  Timer* self = nullptr;
  Form* form = nullptr;
  UINT id = 0;
  UINT interval = 0;
  bool enabled = false;
  bool running = false;
  void apply(bool restart);           // starts or stops the system timer to match the state
  void stop();
};

}  // namespace tk
