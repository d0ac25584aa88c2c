#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Dates.h"
#include "base/Twips.h"
#include "toolkit/Forms.h"

// The controls the windows are built from. Each is a member of its form; create() makes its
// window from the design when the form loads (in tab order: controls created later come later
// in the tab order), and the form's unload destroys it. Setters work only after create().
// Event callbacks run through tk::dispatch (no exception crosses the window procedure).
namespace tk {

struct Font {
  std::wstring face = L"MS Sans Serif";
  double points = 8.25;
  bool bold = false;
};

class Control {
 public:
  Control();
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  HWND hwnd() const;
  bool isCreated() const;
  void setVisible(bool visible);
  bool visible() const;
  void setEnabled(bool enabled);
  bool enabled() const;
  void setFont(const Font& font);
  void setForeColor(COLORREF color);        // &H00BBGGRR; system colours &H800000nn are accepted
  COLORREF foreColor() const;
  void setBackColor(COLORREF color);
  COLORREF backColor() const;
  void setFocus();
  void setToolTip(const std::wstring& text);
  void move(const TwipsRect& r);

  // For the toolkit: messages reflected from the parent window (WM_COMMAND, WM_NOTIFY,
  // WM_CTLCOLOR*, WM_DRAWITEM). Return true when handled.
  virtual bool reflect(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

  // For the toolkit: the form's unload destroys the control's window through this.
  void destroyWindow();

  // For the toolkit: Enter pressed while this control has the focus (a button is clicked, a
  // list opens its selected item). False when Enter means nothing here.
  virtual bool activate() { return false; }

  struct Impl;
  Impl& impl() const { return *impl_; }

 protected:
  void createWindow(Parent& parent, const TwipsRect& r, const wchar_t* className, DWORD style,
                    DWORD exStyle, const std::wstring& text);
  // Hooks for the kinds whose window keeps colours or fonts in its own way.
  virtual void colorsChanged();
  virtual void fontChanged();
  virtual void windowDestroyed() {}
  std::unique_ptr<Impl> impl_;
};

class Label : public Control {
 public:
  enum class Align { Left, Center, Right };
  void create(Parent& parent, const TwipsRect& r, const std::wstring& caption,
              Align align = Align::Left, bool border = false, bool autoSize = false);
  void setCaption(const std::wstring& caption);
  std::wstring caption() const;
  // A label that serves as a button: Tab stops on it, it shows the focus, and Enter or Space
  // on it clicks it. Call after create.
  void actAsButton();
  std::function<void()> onClick;
  bool reflect(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  bool activate() override;

 protected:
  void fontChanged() override;

 private:
  bool autoSize_ = false;
  bool border_ = false;
  bool button_ = false;
};

class CommandButton : public Control {
 public:
  void create(Parent& parent, const TwipsRect& r, const std::wstring& caption);
  void setCaption(const std::wstring& caption);
  std::wstring caption() const;
  void click();                              // as if the user clicked it (runs onClick)
  std::function<void()> onClick;
  bool reflect(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  bool activate() override;
};

class CheckBox : public Control {
 public:
  // captionLeft: the caption stands on the left of the box (right-aligned check box).
  void create(Parent& parent, const TwipsRect& r, const std::wstring& caption, bool captionLeft = false);
  void setCaption(const std::wstring& caption);
  std::wstring caption() const;
  int value() const;                         // 0 unchecked, 1 checked
  void setValue(int value);                  // does not raise onClick
  // From now on the box is as wide as its caption needs in its font, with room for the box
  // and the focus rectangle around the text; it keeps the edge on the box's side (the right
  // edge when the caption stands on the left). Call after create; setCaption and setFont
  // fit it again.
  void fitToCaption();
  void click();                              // toggles as a user click does and runs onClick
  std::function<void()> onClick;
  bool reflect(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 protected:
  void colorsChanged() override;
  void fontChanged() override;

 private:
  void fit();
  bool fit_ = false;
  bool captionLeft_ = false;
};

class TextBox : public Control {
 public:
  struct Options {
    bool multiLine = false;
    bool verticalScroll = false;
    bool locked = false;                     // selectable and scrollable, not changeable
    bool border = true;
    int maxLength = 0;                       // 0: no limit of its own
  };
  void create(Parent& parent, const TwipsRect& r, const Options& options);
  void setText(const std::wstring& text);
  std::wstring text() const;
  // A multi-line box lays out its whole text again whenever it is set, which for megabytes
  // takes seconds. This puts the first lines in at once and the rest a slice at a time from the
  // message loop, so the window can come up and take input meanwhile; the view and the
  // selection stay where they are. setText drops what is still to come.
  void setTextInSlices(const std::wstring& text);
  bool filling() const { return !pending_.empty(); }
  // Puts text in place of the UTF-16 units [start, end) of what the box holds, laying out only
  // what changed. The selection and the view stay on the text they showed.
  void replaceRange(std::size_t start, std::size_t end, const std::wstring& text);
  void scrollToTop();
  // Each typed character; the handler may change it (0 swallows it). Pasted text does not pass.
  std::function<void(wchar_t& ch)> onKeyPress;
  bool reflect(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  // The next slice of setTextInSlices (the box's timer calls it); false when all are in.
  bool appendSlice();

 private:
  std::wstring pending_;  // what setTextInSlices still has to put in
};

// A captioned frame (group box). Controls created with the frame as parent are positioned
// relative to the frame's top-left corner.
class Frame : public Control, public Parent {
 public:
  void create(Parent& parent, const TwipsRect& r, const std::wstring& caption);
  HWND containerHwnd() const override;
  POINT originPixels() const override;
  Form& form() override;
  COLORREF backgroundColor() const override;
  struct FrameImpl;
 private:
  std::shared_ptr<FrameImpl> frame_;
};

// A horizontal or vertical line of a given width (pixels) and colour.
class Line : public Control {
 public:
  void create(Parent& parent, int x1, int y1, int x2, int y2, int borderWidth, COLORREF color);
};

// A picture showing an icon (not owned; it must outlive the control).
class Image : public Control {
 public:
  void create(Parent& parent, const TwipsRect& r, HICON icon);
};

class ListView : public Control {
 public:
  struct Options {
    bool checkBoxes = false;
    bool fullRowSelect = true;
    bool gridLines = false;
    bool showSelectionAlways = true;
  };
  void create(Parent& parent, const TwipsRect& r, const Options& options);
  void addColumn(const std::wstring& caption, int widthTwips);   // left-aligned
  void clear();
  int count() const;
  int addItem(const std::wstring& text);       // appends; returns its index, from 1
  void setSubItem(int index, int column, const std::wstring& text);  // column 1 = first sub-item
  std::wstring itemText(int index, int column = 0) const;
  void setItemBold(int index, bool bold);
  bool itemBold(int index) const;
  void setItemForeColor(int index, COLORREF color);               // CLR_INVALID: the list's own
  COLORREF itemForeColor(int index) const;
  bool checked(int index) const;
  void setChecked(int index, bool checked);
  int selectedIndex() const;                   // from 1; 0 when nothing is selected
  // Selects the item and puts the focus rectangle on it, where the arrows and Space start
  // from (0: nothing selected).
  void select(int index);
  int topIndex() const;                        // the first item in view, from 1; 0 when empty
  // Scrolls so that the item is the first in view, as far as the list can scroll.
  void scrollToTop(int index);
  // The last column takes the room the others leave in the list's client area, and at least
  // what its caption needs: no horizontal scroll bar for a few pixels.
  void fitLastColumn();
  void ensureVisible(int index);
  void refresh();                              // repaint
  void beginUpdate();                          // no repaint until endUpdate (fast bulk fill)
  void endUpdate();
  void reserve(int count);                     // room for that many items (a bulk fill)

  // A bulk fill: the list draws nothing from its start until it goes, also when an error stops
  // the fill in the middle.
  class BulkFill {
   public:
    explicit BulkFill(ListView& list) : list_(list) { list_.beginUpdate(); }
    ~BulkFill() { list_.endUpdate(); }
    BulkFill(const BulkFill&) = delete;
    BulkFill& operator=(const BulkFill&) = delete;
    // The sub-item text of an item just added (the index addItem gave; column 1 = first
    // sub-item). An empty text is left out, the new cell being empty already; the list's own
    // bounds check, which asks the list for its count every time, is not needed.
    void setNewCell(int index, int column, const std::wstring& text);

   private:
    ListView& list_;
  };

  // A double-click on an item, and Enter while an item is selected (the list's activation).
  std::function<void()> onDblClick;
  bool reflect(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  bool activate() override;
  struct ListImpl;

 protected:
  void colorsChanged() override;
  void fontChanged() override;
  void windowDestroyed() override;

 private:
  std::shared_ptr<ListImpl> list_;
};

// A date picker (SysDateTimePick32) with a custom format; timeOnly shows an up-down picker.
class DTPicker : public Control {
 public:
  void create(Parent& parent, const TwipsRect& r, const std::wstring& customFormat, bool timeOnly = false);
  void setValue(const LocalDateTime& value);
  LocalDateTime value() const;
  int hour() const;
  int minute() const;
  bool reflect(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  struct PickerImpl;

 private:
  std::shared_ptr<PickerImpl> picker_;
};

// A tab control with one page per tab; controls go onto a page with page(i) as parent, their
// positions relative to the tab control's top-left corner.
class TabControl : public Control {
 public:
  void create(Parent& parent, const TwipsRect& r, const std::vector<std::wstring>& captions);
  Parent& page(int tab);
  int tab() const;                             // the front tab, from 0
  void setTab(int tab);                        // brings the tab and its page to the front
  // Moves and sizes the tab control; the pages take its new display area and keep their
  // controls where they stood.
  void move(const TwipsRect& r);
  // Ctrl+Tab (Ctrl+Shift+Tab backwards): the next tab comes to the front, going round, as if
  // the user had clicked it.
  void nextTab(bool backwards);
  std::function<void()> onClick;               // after the user changed the tab
  bool reflect(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  struct TabImpl;

 protected:
  void windowDestroyed() override;

 private:
  std::shared_ptr<TabImpl> tabs_;
};

// A timer on a form. Switching Enabled off and on starts a full new interval. Ticks come
// through the message loop (also inside a modal show's loop) and run through tk::dispatch.
// The form's unload stops it. Interval and Enabled can be set and read before create() and
// while the form is not loaded (the state is kept and takes effect when the timer runs).
class Timer {
 public:
  Timer();
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  void create(Form& form, UINT intervalMs, bool enabled);
  void setInterval(UINT ms);
  UINT interval() const;
  // The next tick comes ms from now, and then every ms, also when ms is the interval it had:
  // for a timer aimed anew at every tick. A timer that is off only keeps the interval.
  void restartWith(UINT ms);
  void setEnabled(bool enabled);
  bool enabled() const;
  std::function<void()> onTimer;
  struct Impl;
 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tk
