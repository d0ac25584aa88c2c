/*
 * Builds the entry controls for one reminder, keeps the daily box and the repeat list in
 * agreement, and turns a save into a written reminder or a message box. create has to run first,
 * since the other methods work on the controls it makes. On a save the contents pass through input
 * to the write function that the window supplies. The controls hold the only copy of what the user
 * entered.
 */
#include "windows/manager/ReminderFields.h"

#include <iterator>

#include "toolkit/App.h"
#include "toolkit/Errors.h"
#include "windows/manager/WindowDesign.h"

namespace nw::manager {

void ReminderFields::create(tk::Parent& parent, const FieldsDesign& d) {
  const auto caption = [&](tk::Label& label, const TwipsRect& r, const wchar_t* text) {
    label.create(parent, r, text, tk::Label::Align::Left, false, d.labelsSizedToText);
    label.setFont(d.font);
  };

  caption(Label1, d.dateLabel, L"Reminder Date");
  dtpReminderDate.create(parent, d.date, L"dd-MMM-yyyy");
  dtpReminderDate.setFont(d.font);

  caption(Label2, d.timeLabel, L"Reminder Time");
  dtpReminderTime.create(parent, d.time, tk::timeOfDayFormat(), true);
  dtpReminderTime.setFont(d.font);

  caption(Label3, d.messageLabel, L"Reminder Message");
  tk::TextBox::Options message;
  message.multiLine = true;
  message.verticalScroll = true;
  message.maxLength = d.messageLimit;
  txtReminderText.create(parent, d.message, message);
  txtReminderText.setFont(d.font);
  txtReminderText.onKeyPress = [](wchar_t& ch) { applyMessageKey(ch); };

  chkDaily.create(parent, d.daily, L"Remind Me Daily", true);
  chkDaily.setFont(d.font);

  // How the reminder repeats, on the check box's line.
  lblRepeat.create(parent, {d.repeatLabel.x, d.repeatLabel.y, 700, 240}, L"Repeat", tk::Label::Align::Left, false,
                   true);
  lblRepeat.setFont(d.font);
  cboRepeat.create(parent, d.repeat, {std::begin(kRepeatChoices), std::end(kRepeatChoices)});
  cboRepeat.setFont(d.font);
  // Chosen before either click handler below is attached, so setting the start value runs neither.
  cboRepeat.setListIndex(repeatChoiceIndex(Repeat::None));
  chkDaily.onClick = [this] {
    const int everyDay = repeatChoiceIndex(Repeat::Daily);
    // Unticking resets the list only from the daily choice. If the user picks weekly, the list's
    // handler unticks the box, and weekly stays chosen even if that runs this handler.
    if (chkDaily.value() == 1) cboRepeat.setListIndex(everyDay);
    else if (cboRepeat.listIndex() == everyDay) cboRepeat.setListIndex(repeatChoiceIndex(Repeat::None));
  };
  cboRepeat.onClick = [this] {
    chkDaily.setValue(cboRepeat.listIndex() == repeatChoiceIndex(Repeat::Daily) ? 1 : 0);
  };

  cmdSave.create(parent, d.save, L"Save Reminder");
  cmdSave.setFont(d.saveFont);
}

// The pointers lead to this object's own members, so it must stay in place while a window uses the
// order.
std::vector<tk::Control*> ReminderFields::tabOrder(std::initializer_list<tk::Control*> beforeSave) {
  std::vector<tk::Control*> order{&dtpReminderDate, &dtpReminderTime, &txtReminderText, &chkDaily, &cboRepeat};
  order.insert(order.end(), beforeSave.begin(), beforeSave.end());
  order.push_back(&cmdSave);
  return order;
}

void ReminderFields::setEnabled(bool enabled) {
  dtpReminderDate.setEnabled(enabled);
  dtpReminderTime.setEnabled(enabled);
  txtReminderText.setEnabled(enabled);
  chkDaily.setEnabled(enabled);
  cboRepeat.setEnabled(enabled);
}

// The time picker also carries a date, which is ignored: the day comes from the date picker alone.
ReminderInput ReminderFields::input() const {
  return {dtpReminderDate.value().date, dtpReminderTime.hour(), dtpReminderTime.minute(), txtReminderText.text(),
          chosenRepeat(chkDaily.value() == 1, cboRepeat.listIndex())};
}

bool ReminderFields::save(const Write& write) {
  SchedulerPause pause;  // a failed write keeps it until its error has been shown
  bool saved = false;
  tk::trapAll([&] {
    // A refusal returns early and an error leaves the lambda, so saved becomes true only after
    // write has answered nullopt.
    if (const auto refusal = write(input(), pause)) {
      tk::MsgBox(*refusal, 0, kTitle);
      return;
    }
    saved = true;
  });
  pause.release();
  return saved;
}

}  // namespace nw::manager
