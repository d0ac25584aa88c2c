#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Twips.h"

namespace tk {

class CommandButton;
class Control;
class Form;

// Something controls are placed on: a form, a tab page or a frame. Design positions of the
// controls are in twips relative to the parent's own origin.
class Parent {
 public:
  virtual ~Parent() = default;
  virtual HWND containerHwnd() const = 0;   // the real window the control's window goes into
  virtual POINT originPixels() const = 0;   // where the parent's (0,0) lies in that window
  virtual Form& form() = 0;
  // The colour the parent is filled with (a design colour: &H00BBGGRR or &H800000nn); labels
  // that have no back colour of their own take it.
  virtual COLORREF backgroundColor() const { return 0x8000000F; }
};

// How a form looks when it is loaded. Sizes are the outer size, in twips.
struct FormDesign {
  std::wstring caption;
  int width = 4800, height = 3600;          // outer size, twips
  enum class Border { None, FixedSingle, Sizable, FixedDialog, FixedToolWindow } border = Border::Sizable;
  bool controlBox = true;                   // system menu and close box
  bool minButton = true, maxButton = true;
  bool showInTaskbar = true;
  enum class StartUp { Manual, CenterOwner, CenterScreen, WindowsDefault } startUp = StartUp::WindowsDefault;
  int left = 0, top = 0;                    // for StartUp::Manual, twips
  COLORREF backColor = CLR_INVALID;         // CLR_INVALID: the system button face colour
  HICON iconBig = nullptr, iconSmall = nullptr;  // not owned; nullptr: no icon
  // Shown (also modally) without taking the activation and the keyboard from another program
  // the user is working in: for a window that comes up by itself. A click activates it. When
  // this program is in front, it is activated as usual.
  bool showWithoutActivation = false;
  // With showWithoutActivation: when it comes up over another window of this program, and so
  // takes the keyboard from it, the keys that reach it for this many milliseconds are dropped,
  // unseen by its controls (a click works at once): they were typed for that window.
  int keysDroppedAfterShowMs = 0;
  bool noSmallerThanDesign = false;         // a sizable border stops at the designed size
};

// What the frame and the title bar of a window of this design take on this system, in twips
// (the outer size less the client area).
SIZE frameTwips(const FormDesign& design);
// Sets the design's outer size so that its client area is widthTwips by heightTwips: for the
// designs that measure the inside of the window.
void setClientSize(FormDesign& design, int widthTwips, int heightTwips);

// The window of this thread that takes the input right now because it is shown modally: a
// message box, or a form shown with Show(1). The front-most one when several are stacked (an
// alert over the edit window); nullptr when nothing is modal.
HWND frontModalWindow();

// A form: one top-level window with its controls. An instance lives for the whole program
// (the forms are program-wide objects); Load creates the window and its controls afresh from
// the design, Unload destroys them, so nothing of a window survives its unload.
class Form : public Parent {
 public:
  Form();
  ~Form() override;
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  void Load();                 // nothing when loaded; else creates it unseen, then Form_Load
  void Show(int modal = 0);    // loads first when needed; modal 1 returns when this form unloads
  void Hide();
  void Unload();               // Form_Unload, then the window is destroyed
  bool isLoaded() const;
  bool isVisible() const;
  bool isShownModal() const;
  HWND hwnd() const;

  void setCaption(const std::wstring& caption);
  std::wstring caption() const;
  // The client area of the loaded window in twips (ScaleWidth, ScaleHeight); 0 when unloaded.
  int scaleWidth() const;
  int scaleHeight() const;

  // Parent
  HWND containerHwnd() const override;
  POINT originPixels() const override;
  Form& form() override { return *this; }
  COLORREF backgroundColor() const override;

  // The keyboard's round through the controls (Tab, Shift+Tab): these first, in this order,
  // then the others in creation order. A control that cannot take the focus now (hidden,
  // disabled, or on a tab that is not in front) is passed over. Set after the controls exist;
  // each load starts with creation order.
  void setTabOrder(const std::vector<Control*>& order);
  // The button that Escape clicks, as a dialog's Cancel button (nullptr: none). Each load
  // starts without one.
  void setCancelButton(CommandButton* button);

  // Forms of this thread that are loaded; when the count falls to 0 the message loop ends.
  static int loadedCount();

  // For the toolkit's controls.
  void registerControl(Control* c);
  void unregisterControl(Control* c);
  Control* controlFor(HWND child) const;
  struct Impl;
  Impl* impl() const { return impl_.get(); }

 protected:
  virtual FormDesign design() = 0;
  virtual void createControls() = 0;       // after the window exists, before Form_Load, unseen
  virtual void Form_Load() {}
  virtual void Form_Unload() {}
  // The client area changed size (the user dragged the border); not while minimised, and
  // only once the controls exist. scaleWidth and scaleHeight give the new size.
  virtual void Form_Resize() {}
  // The close box (WM_CLOSE, Alt+F4): unloads the form unless overridden.
  virtual void Form_QueryClose();
  // Escape, a dialog's Cancel: clicks the cancel button when it is visible and enabled;
  // without one nothing happens.
  virtual void Form_Cancel();
  // Any other message of the form's own window; return true when handled.
  virtual bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

 private:
  friend struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tk
