#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/Controls.h"

namespace tk {

// A drop-down list (a combo box whose text is always one of its items). Its design height is
// the closed box's; the list that drops from it shows every item. From the keyboard it is a
// Windows dialog's: the arrows change the choice, Alt+Down, Alt+Up or F4 drop and close the
// list, and Enter or Escape while the list is down close the list, not the window. The list's
// height is set at create() and by the font: move() would cut it to the design's height.
class ComboBox : public Control {
 public:
  void create(Parent& parent, const TwipsRect& r, const std::vector<std::wstring>& items);
  void addItem(const std::wstring& text);
  void clear();
  int listCount() const;
  std::wstring list(int index) const;          // the item's text (from 0)
  int listIndex() const;                       // the choice, from 0; -1 for none
  void setListIndex(int index);                // -1 for none; does not raise onClick
  std::wstring text() const;                   // the choice's text; empty for none
  bool droppedDown() const;
  // After the user changed the choice (with the mouse or the keyboard), once the list is up
  // again: a choice tried with the arrows while the list is down and given up with Escape
  // raises nothing.
  std::function<void()> onClick;
  bool reflect(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  struct ComboImpl;

 protected:
  void fontChanged() override;

 private:
  void fitList();
  std::shared_ptr<ComboImpl> combo_;
};

}  // namespace tk
