#pragma once
#include <windows.h>

#include <iterator>

#include "base/ResourceIds.h"
#include "toolkit/App.h"
#include "toolkit/ComboBox.h"
#include "toolkit/Controls.h"
#include "toolkit/Forms.h"
#include "toolkit/Icons.h"
#include "windows/manager/ReminderEntry.h"

namespace nw::manager {

// The title of both windows and of their message boxes.
inline constexpr const wchar_t* kTitle = tk::kProgramTitle;

// What both windows are drawn with: the red of disabled reminders and of "Disable this
// Reminder", and their fonts.
inline constexpr COLORREF kRed = 0x000000FF;
inline const tk::Font kVerdana9{L"Verdana", 9, false};
inline const tk::Font kVerdana975Bold{L"Verdana", 9.75, true};

// What tells the manager window and the edit window apart; the rest of their designs is the same.
struct NotepadWindow {
  tk::FormDesign::Border border;
  bool minButton;
  bool showInTaskbar;
  tk::FormDesign::StartUp startUp;
  int clientWidth, clientHeight;  // twips
};

// The design of a window of the manager: the program's title, a control box without a maximise
// button, the notepad icon (loaded into icons on first use; the window only borrows it) and a
// client area of the given size. (The designs of both windows measure the inside of the
// window: their controls reach to within a small margin of the given size, the manager's Hide
// Me button ending at 5775 of 5865 twips.)
inline tk::FormDesign notepadWindowDesign(tk::WindowIcons& icons, const NotepadWindow& w) {
  icons.loadOnce(kNotepadIconId);
  tk::FormDesign d;
  d.caption = kTitle;
  d.border = w.border;
  d.controlBox = true;
  d.minButton = w.minButton;
  d.maxButton = false;
  d.showInTaskbar = w.showInTaskbar;
  d.startUp = w.startUp;
  d.iconBig = icons.bigIcon.get();
  d.iconSmall = icons.smallIcon.get();
  tk::setClientSize(d, w.clientWidth, w.clientHeight);
  return d;
}

// The Repeat choice beside "Remind Me Daily": the label "Repeat" (sized to its text) at its
// place, and the drop-down list of kRepeatChoices, both in the font of their neighbours.
// "Remind Me Daily" and "Every day" are one choice: ticking the box chooses "Every day",
// unticking it goes back to "Does not repeat" from "Every day"; choosing "Every day" ticks the
// box, any other choice unticks it. The choice starts at "Does not repeat".
struct RepeatLabel {
  tk::Label& label;
  POINT at;  // twips
};
struct RepeatList {
  tk::ComboBox& list;
  TwipsRect place;
};
inline void createRepeatChoice(tk::Parent& frame, RepeatLabel label, RepeatList repeatList, const tk::Font& font,
                               tk::CheckBox& daily) {
  label.label.create(frame, {label.at.x, label.at.y, 700, 240}, L"Repeat", tk::Label::Align::Left, false, true);
  label.label.setFont(font);
  tk::ComboBox& repeat = repeatList.list;
  repeat.create(frame, repeatList.place, {std::begin(kRepeatChoices), std::end(kRepeatChoices)});
  repeat.setFont(font);
  repeat.setListIndex(repeatChoiceIndex(Repeat::None));
  daily.onClick = [&daily, &repeat] {
    const int everyDay = repeatChoiceIndex(Repeat::Daily);
    if (daily.value() == 1) repeat.setListIndex(everyDay);
    else if (repeat.listIndex() == everyDay) repeat.setListIndex(repeatChoiceIndex(Repeat::None));
  };
  repeat.onClick = [&daily, &repeat] {
    daily.setValue(repeat.listIndex() == repeatChoiceIndex(Repeat::Daily) ? 1 : 0);
  };
}

}  // namespace nw::manager
