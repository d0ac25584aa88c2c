#include "windows/notify/frmShowAlert.h"

#include <iterator>

#include "base/Clock.h"
#include "base/Owners.h"
#include "toolkit/App.h"
#include "toolkit/UserSettings.h"
#include "windows/notify/SnoozeChoices.h"

FrmShowAlert frmShowAlert;

namespace {
constexpr COLORREF kHeadingRed = 0x000000C0;
constexpr COLORREF kWhite = 0x00FFFFFF;
constexpr COLORREF kWindowPink = 0x00C0C0FF;
constexpr COLORREF kBoxPeach = 0x00C0E0FF;
constexpr COLORREF kRuleColor = 0x008080FF;
constexpr const wchar_t* kSnoozeValue = L"SnoozeMinutes";
constexpr const wchar_t* kSoundValue = L"AlertSound";
// Keys that reach it this soon after it came up were meant for what was in front before.
constexpr int kKeysDroppedMs = 1000;

long long nowMs() { return clockRead().utcMs; }
}  // namespace

FrmShowAlert::FrmShowAlert() = default;
FrmShowAlert::~FrmShowAlert() = default;

tk::FormDesign FrmShowAlert::design() {
  tk::FormDesign d;
  d.caption = L"";
  d.width = 8445;
  d.height = 5820;
  d.border = tk::FormDesign::Border::FixedDialog;
  d.controlBox = false;
  d.minButton = false;
  d.maxButton = false;
  d.showInTaskbar = false;
  d.startUp = tk::FormDesign::StartUp::CenterScreen;
  d.backColor = kWindowPink;
  // It comes up by itself, while the user may be typing elsewhere.
  d.showWithoutActivation = true;
  d.keysDroppedAfterShowMs = kKeysDroppedMs;
  return d;
}

void FrmShowAlert::createControls() {
  lblTop.create(*this, {1050, 120, 6075, 495}, L"Your Reminder !", tk::Label::Align::Center);
  lblTop.setFont({L"Times New Roman", 20.25, true});
  lblTop.setForeColor(kHeadingRed);
  lblTop.setBackColor(kWindowPink);

  Line1.create(*this, 0, 720, 8400, 720, 5, kRuleColor);

  tk::TextBox::Options box;
  box.multiLine = true;
  box.verticalScroll = true;
  box.locked = true;
  box.border = false;
  txtReminder.create(*this, {120, 840, 8295, 4215}, box);
  txtReminder.setFont({L"Verdana", 9.75, true});
  txtReminder.setForeColor(kHeadingRed);
  txtReminder.setBackColor(kBoxPeach);

  lblOK.create(*this, {3600, 5280, 1455, 375}, L"OK", tk::Label::Align::Center, true);
  lblOK.setFont({L"MS Sans Serif", 13.5, true});
  lblOK.setForeColor(kHeadingRed);
  lblOK.setBackColor(kBoxPeach);
  lblOK.onClick = [this] { lblOK_Click(); };
  // From the keyboard too, but only on purpose: the focus starts on the text, so a stray Enter,
  // Space or Escape meant for another program leaves the alert up; Tab to OK, then Enter or
  // Space, closes it.
  lblOK.actAsButton();

  // Right of OK on its line, in its look, and after it in the Tab round.
  snoozeMinutes_ = nw::notify::snoozeMinutesFrom(tk::readUserDword(kSnoozeValue));
  lblSnooze.create(*this, {5160, 5280, 2700, 375}, nw::notify::snoozeButtonCaption(snoozeMinutes_),
                   tk::Label::Align::Center, true);
  lblSnoozeMenu.create(*this, {7860, 5280, 345, 375}, L"...", tk::Label::Align::Center, true);
  for (tk::Label* l : {&lblSnooze, &lblSnoozeMenu}) {
    l->setFont({L"MS Sans Serif", 13.5, true});
    l->setForeColor(kHeadingRed);
    l->setBackColor(kBoxPeach);
    l->actAsButton();
  }
  lblSnooze.onClick = [this] { lblSnooze_Click(); };
  lblSnoozeMenu.onClick = [this] { lblSnoozeMenu_Click(); };

  Label1.create(*this, {150, 5220, 2625, 405}, L"Click OK when you have seen it.");
  Label1.setForeColor(kHeadingRed);
  Label1.setBackColor(kWindowPink);

  Timer1.onTimer = [this] { Timer1_Timer(); };
  Timer1.create(*this, 400, true);
}

void FrmShowAlert::Form_Load() {
  // The window is already where its design puts it, in the centre of the screen; it only has
  // to rise above everything else, so neither its size nor its place changes here.
  SetWindowPos(hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
  sound_ = soundChoice();
  ringing_ = {};
  ringing_.ringFrom(nowMs());
}

void FrmShowAlert::Form_Unload() { tk::StopChime(); }

void FrmShowAlert::showNew(const std::wstring& text, bool inSlices) {
  Load();
  if (inSlices)
    txtReminder.setTextInSlices(text);
  else
    txtReminder.setText(text);
  Show(1);
}

void FrmShowAlert::putAbove(const std::wstring& text) {
  // Only the new part goes in, so an alert left up for days with a long list costs no more.
  txtReminder.replaceRange(0, 0, text);
  txtReminder.scrollToTop();
}

void FrmShowAlert::replaceText(const std::wstring& text) {
  txtReminder.setText(text);
  txtReminder.scrollToTop();
}

void FrmShowAlert::ringAgain() {
  if (isLoaded()) ringing_.ringFrom(nowMs());
}

nw::notify::AlertSound FrmShowAlert::soundChoice() {
  return nw::notify::alertSoundFrom(tk::readUserDword(kSoundValue));
}

void FrmShowAlert::chooseSound(nw::notify::AlertSound sound) {
  // Kept for the next alerts; one that cannot be written still holds for this one.
  tk::writeUserDword(kSoundValue, static_cast<DWORD>(sound));
  sound_ = sound;
  if (isLoaded() && !ringing_.chimeDue(sound_, nowMs())) tk::StopChime();
}

void FrmShowAlert::Timer1_Timer() {
  if (lblTop.foreColor() != kWhite) {
    lblTop.setForeColor(kWhite);
    return;
  }
  lblTop.setForeColor(kHeadingRed);
  if (!ringing_.chimeDue(sound_, nowMs())) return;
  // The chime is a nicety: whatever goes wrong while playing it must not stop the flashing.
  try {
    if (tk::PlayChime(tk::AppPath() + L"\\chimes.wav")) ringing_.chimed();
  } catch (...) {
  }
}

void FrmShowAlert::lblOK_Click() {
  // Gone first, then told: whatever the acknowledgement has to say (a box about a file it could
  // not write) comes with no alert under it that later minutes could join and then lose.
  std::function<void()> acknowledged = onAcknowledged;
  Unload();
  if (acknowledged) acknowledged();
}

void FrmShowAlert::lblSnooze_Click() { snooze(snoozeMinutes_); }

void FrmShowAlert::lblSnoozeMenu_Click() {
  UniqueMenu menu(CreatePopupMenu());
  if (!menu) return;
  UINT id = 1;
  for (const nw::notify::SnoozeChoice& c : nw::notify::kSnoozeChoices) {
    const UINT checked = c.minutes == snoozeMinutes_ ? MF_CHECKED : MF_UNCHECKED;
    if (!AppendMenuW(menu.get(), MF_STRING | checked, id++, c.menuText)) return;
  }
  // Under the button, as a drop-down opens.
  RECT r{};
  GetWindowRect(lblSnoozeMenu.hwnd(), &r);
  const UINT align = GetSystemMetrics(SM_MENUDROPALIGNMENT) ? TPM_RIGHTALIGN : TPM_LEFTALIGN;
  const int x = align == TPM_RIGHTALIGN ? r.right : r.left;
  const UINT chosen = static_cast<UINT>(TrackPopupMenuEx(
      menu.get(), TPM_RETURNCMD | TPM_NONOTIFY | TPM_TOPALIGN | align, x, r.bottom, hwnd(), nullptr));
  if (chosen == 0 || chosen > std::size(nw::notify::kSnoozeChoices) || !isLoaded()) return;
  const int minutes = nw::notify::kSnoozeChoices[chosen - 1].minutes;
  // Remembered for the next alert; a setting that cannot be written is no reason not to snooze.
  tk::writeUserDword(kSnoozeValue, static_cast<DWORD>(minutes));
  snooze(minutes);
}

void FrmShowAlert::snooze(int minutes) {
  // As OK: gone first, then told.
  std::function<void(int)> snoozed = onSnoozed;
  Unload();
  if (snoozed) snoozed(minutes);
}

void FrmShowAlert::Form_QueryClose() {}
