// The tray icon hookup: the sink of the tray object's events, its picture, its subscription,
// and the startup window's tray icon from step 4 of the startup until the unload, with its
// tooltip saying what is due next.
#include "resident/TrayHookup.h"

#include <olectl.h>

#include <iterator>
#include <optional>

#include "base/Clock.h"
#include "base/ResourceIds.h"
#include "base/RunError.h"
#include "base/Win32Errors.h"
#include "resident/StartupState.h"
#include "resident/core/NextReminder.h"
#include "resident/core/QuietTime.h"
#include "store/General.h"
#include "toolkit/App.h"
#include "toolkit/Errors.h"
#include "toolkit/Forms.h"
#include "tray/Perchlight.h"
#include "windows/manager/ReminderChanges.h"
#include "windows/manager/frmReminders.h"
#include "windows/notify/AlertSound.h"
#include "windows/notify/frmDaywiesReminder.h"
#include "windows/notify/frmShowAlert.h"

namespace nw::resident {

ComPtr<TrayEventSink> TrayEventSink::create(std::function<void()> onLeftDblClick,
                                            std::function<void()> onRightBtnUp) {
  ComPtr<TrayEventSink> sink;
  sink.attach(new TrayEventSink(std::move(onLeftDblClick), std::move(onRightBtnUp)));
  return sink;
}

std::span<const TrayEventSink::Entry> TrayEventSink::interfaceTable() {
  static constexpr Entry table[] = {answers<IDispatch>(IID_IDispatch),
                                    answers<IDispatch>(nw::tray::DIID___Perchlight)};
  return table;
}

HRESULT STDMETHODCALLTYPE TrayEventSink::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TrayEventSink::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE TrayEventSink::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE TrayEventSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*,
                                                VARIANT* result, EXCEPINFO*, UINT*) {
  if (result) VariantInit(result);
  // A copy: the handler may end the subscription (and with it this function object).
  std::function<void()> handler;
  if (id == nw::tray::DISPID_leftBtnDblClick) handler = onLeftDblClick_;
  else if (id == nw::tray::DISPID_rigthBtnUp) handler = onRightBtnUp_;
  if (handler) tk::dispatch(handler);
  return S_OK;
}

namespace {
[[noreturn]] void noMenu() { throw RunError(errOutOfMemory, L"Out of memory: the tray icon's menu cannot be made."); }
}  // namespace

UniqueMenu makeTrayMenu() {
  UniqueMenu menu(CreatePopupMenu());
  if (!menu) noMenu();
  const struct {
    TrayCommand command;
    const wchar_t* text;
  } items[] = {{TrayCommand::Open, L"&Open Nudgewell"},
               {TrayCommand::AddReminder, L"&Add a Reminder..."},
               {TrayCommand::TodaysReminders, L"&Today's Reminders"},
               {TrayCommand::None, nullptr},
               {TrayCommand::Exit, L"E&xit Nudgewell"}};
  for (const auto& item : items) {
    if (!item.text) {
      // Before the line: the sound choices.
      UniqueMenu sound(CreatePopupMenu());
      if (!sound) noMenu();
      for (const nw::notify::AlertSoundChoice& c : nw::notify::kAlertSoundChoices)
        if (!AppendMenuW(sound.get(), MF_STRING | MFT_RADIOCHECK, kFirstSoundCommand + static_cast<UINT>(c.sound), c.menuText)) noMenu();
      const UINT last = kFirstSoundCommand + static_cast<UINT>(std::size(nw::notify::kAlertSoundChoices)) - 1;
      CheckMenuRadioItem(sound.get(), kFirstSoundCommand, last,
                         kFirstSoundCommand + static_cast<UINT>(FrmShowAlert::soundChoice()), MF_BYCOMMAND);
      if (!AppendMenuW(menu.get(), MF_POPUP, reinterpret_cast<UINT_PTR>(sound.get()), L"&Sound")) noMenu();
      sound.detach();  // the menu owns it now
    }
    const BOOL added = item.text ? AppendMenuW(menu.get(), MF_STRING, static_cast<UINT>(item.command), item.text)
                                 : AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
    if (!added) noMenu();
  }
  // Bold, and what Enter chooses as soon as the menu is up.
  SetMenuDefaultItem(menu.get(), static_cast<UINT>(TrayCommand::Open), FALSE);
  return menu;
}

TrayCommand trayCommandOf(BOOL answer) {
  const auto command = static_cast<TrayCommand>(static_cast<UINT>(answer));
  switch (command) {
    case TrayCommand::Open:
    case TrayCommand::AddReminder:
    case TrayCommand::TodaysReminders:
    case TrayCommand::Exit:
    case TrayCommand::ChimeForAMinute:
    case TrayCommand::ChimeUntilOk:
    case TrayCommand::ChimeOnce:
    case TrayCommand::NoSound: return command;
    case TrayCommand::None: break;
  }
  return TrayCommand::None;
}

void TrayPicture::create(HINSTANCE module, int iconResource) {
  reset();
  // The notification area draws small icons; asking for exactly that size lets the icon file's
  // own small image be used instead of a shrunken large one, at any DPI.
  UniqueIcon loaded = tk::loadIconResource(iconResource, GetSystemMetrics(SM_CXSMICON),
                                              GetSystemMetrics(SM_CYSMICON), module);
  if (!loaded) {
    DWORD err = GetLastError();
    throw RunError(errInvalidPicture, L"Invalid picture: the program's icon cannot be loaded. " + win32Message(err));
  }
  icon_ = std::move(loaded);
  HICON icon = icon_.get();
  PICTDESC desc{};
  desc.cbSizeofstruct = sizeof(desc);
  desc.picType = PICTYPE_ICON;
  desc.icon.hicon = icon;
  HRESULT hr = OleCreatePictureIndirect(&desc, IID_IPictureDisp, FALSE, picture_.putVoid());
  if (FAILED(hr)) {
    icon_.reset();
    raiseComError(hr, L"Invalid picture");
  }
}

void TrayPicture::reset() {
  picture_.reset();
  icon_.reset();
}

void TrayEventConnection::connect(IUnknown* source, IDispatch* sink) {
  disconnect();
  ComPtr<IConnectionPointContainer> container;
  HRESULT hr = source->QueryInterface(IID_IConnectionPointContainer, container.putVoid());
  if (FAILED(hr)) raiseComError(hr, L"The tray icon object offers no events");
  ComPtr<IConnectionPoint> point;
  hr = container->FindConnectionPoint(nw::tray::DIID___Perchlight, point.put());
  if (FAILED(hr)) raiseComError(hr, L"The tray icon object offers no mouse events");
  DWORD cookie = 0;
  hr = point->Advise(sink, &cookie);
  if (FAILED(hr)) raiseComError(hr, L"The tray icon object refused its event handler");
  point_ = std::move(point);
  cookie_ = cookie;
}

void TrayEventConnection::disconnect() noexcept {
  if (point_ && cookie_) point_->Unadvise(cookie_);
  cookie_ = 0;
  point_.reset();
}

}  // namespace nw::resident

// ---- the startup window's tray icon, from step 4 of the startup until the unload ----------

namespace {

// Until the database is known (step 5) and the tooltip can say what is next.
constexpr const wchar_t* kFirstToolTip = tk::kProgramTitle;

HINSTANCE programModule() { return GetModuleHandleW(nullptr); }

void bringToFront(HWND w) {
  if (IsIconic(w)) ShowWindow(w, SW_RESTORE);
  BringWindowToTop(w);
  SetForegroundWindow(w);
}

// The window the icon's menu belongs to, from before the menu comes up until the command chosen
// from it has run. A menu takes its keys through the keyboard focus of its window, and a window
// system that hands the keyboard to a window on the screen (Wine's, over X) cannot hand it to
// the startup window, which is never shown: that window becomes the foreground window, but the
// keys stay with the taskbar, which was clicked, and its thread, no longer active, drops them
// (so they do, in Wine, whenever no window of this program had the keyboard before the click).
// This window is shown, with no
// size (nothing to see or to click) and no taskbar button, so that it can hold the keyboard. It
// goes only after the chosen command has run, so that the command's window takes the activation
// from it, rather than from whatever the system activates when it goes.
class TrayMenuOwner {
 public:
  TrayMenuOwner(POINT at, HWND fallback) : fallback_(fallback) {
    static constexpr wchar_t kClass[] = L"NudgewellMenuOwner";
    static const bool registered = [] {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = DefWindowProcW;
      wc.hInstance = programModule();
      wc.lpszClassName = kClass;
      return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    if (registered)
      // Owned by the startup window: a taskbar that lists every shown window without an owner
      // (Wine's does, tool window or not) shows no button for it.
      window_.attach(CreateWindowExW(WS_EX_TOOLWINDOW, kClass, L"", WS_POPUP, at.x, at.y, 0, 0, fallback, nullptr,
                                     programModule(), nullptr));
    // Without it the menu still comes up, on the startup window, as it always can.
    if (!window_) return;
    ShowWindow(window_.get(), SW_SHOWNA);
    // Wine asks X for the keyboard as of the time of the last message this thread took from its
    // queue, and X refuses a request dated before the click that gave the keyboard to the
    // taskbar. The icon's reports come as sent messages, which leave that time where it was; a
    // message taken now dates the request now.
    PostMessageW(window_.get(), WM_NULL, 0, 0);
    MSG taken;
    PeekMessageW(&taken, window_.get(), WM_NULL, WM_NULL, PM_REMOVE);
  }
  HWND hwnd() const { return window_ ? window_.get() : fallback_; }

 private:
  HWND fallback_;
  UniqueWindow window_;
};

}  // namespace

void FrmStartup::createTrayIcon() {
  _Perchlight* raw = nullptr;
  HRESULT hr = CoCreateInstance(nw::tray::CLSID_Perchlight, nullptr, CLSCTX_INPROC_SERVER,
                                nw::tray::IID__Perchlight, reinterpret_cast<void**>(&raw));
  if (FAILED(hr)) raiseComError(hr, L"ActiveX component can't create object Tray.Perchlight");
  trayIcon.attach(raw);

  state_->sink = nw::resident::TrayEventSink::create([this] { trayIcon_leftBtnDblClick(); },
                                                     [this] { trayIcon_rigthBtnUp(); });
  state_->events.connect(trayIcon.get(), state_->sink.get());

  state_->picture.create(programModule(), kRingsIconId);
  Variant icon;
  icon.setObject(state_->picture.picture());  // the object keeps the icon's handle, not this
  hr = trayIcon->put_Icon(*icon.get());
  if (FAILED(hr)) raiseComError(hr, L"Icon");

  Variant text;
  text.setText(kFirstToolTip);
  hr = trayIcon->put_ShowToolTip(*text.get());
  if (FAILED(hr)) raiseComError(hr, L"ShowToolTip");

  short shown = 0;  // whether the shell took it is not looked at
  hr = trayIcon->Show(&shown);
  if (FAILED(hr)) raiseComError(hr, L"Show");
}

void FrmStartup::startTrayTip() {
  // The windows tell of their deletes and saves; the minute scheduler refreshes the tip after
  // each check it runs.
  nw::manager::provideChangeListener([this] { refreshTrayTip(); });
  refreshTrayTip();
}

void FrmStartup::refreshTrayTip(const std::vector<nw::resident::UpcomingReminder>* found) noexcept {
  try {
    if (!trayIcon || sConnString.empty()) return;
    State& s = *state_;
    const LocalDateTime now = clockRead().local;
    // What the last check looked at has fired; before the first check, the minute now is to come.
    const std::optional<LocalDateTime> checked = s.tracker.lastChecked();
    const long long lastChecked = checked ? nw::resident::minuteNumber(*checked) : nw::resident::minuteNumber(now) - 1;
    std::wstring tip;
    if (s.alert.waitingCount() != 0) {
      // Reminders wait for a presentation to end: that is what the user would want to know,
      // after a check too.
      tip = nw::resident::waitingTip(s.alert.waitingCount());
    } else if (found) {
      tip = nw::resident::nextReminderTip(*found);
    } else {
      try {
        // Snoozed alerts come back at their minute beside the rows.
        const std::vector<nw::resident::UpcomingReminder> snoozed = nw::resident::snoozesToComeBack(sConnString);
        tip = nw::resident::readNextReminderTip(sConnString, nw::resident::lookAheadAfter(lastChecked, now), snoozed);
      } catch (...) {
        return;  // the file cannot be read: the tip stays; the tick tells the user of such trouble
      }
    }
    if (tip == s.tipShown) return;
    Variant text;
    text.setText(tip.c_str());
    if (FAILED(trayIcon->put_ShowToolTip(*text.get()))) return;
    short shown = 0;
    // Show again to change a shown icon's tooltip. Not taken (no notification area yet): the next
    // refresh tries again.
    if (SUCCEEDED(trayIcon->Show(&shown)) && shown) s.tipShown = std::move(tip);
  } catch (...) {
    // Out of memory for a text: the tip stays as it is.
  }
}

void FrmStartup::removeTrayIcon() noexcept {
  try {
    nw::manager::provideChangeListener({});
  } catch (...) {
  }
  if (trayIcon) {
    short hidden = 0;
    trayIcon->Hide(&hidden);  // result ignored: the program ends either way
  }
  if (state_->sink) state_->sink->detach();
  state_->events.disconnect();
  trayIcon.reset();
  state_->sink.reset();
  // Only now that the icon has left the notification area may its picture go.
  state_->picture.reset();
}

void FrmStartup::trayIcon_leftBtnDblClick() { runTrayCommand(nw::resident::TrayCommand::Open); }

void FrmStartup::trayIcon_rigthBtnUp() {
  if (!trayIcon) return;
  const UniqueMenu menu = nw::resident::makeTrayMenu();
  POINT at{};
  GetCursorPos(&at);
  const TrayMenuOwner owner(at, hwnd());
  // A menu closes when the user clicks elsewhere, and takes the keys, only while its window is
  // the foreground window.
  trayIcon->setforegrnd(static_cast<long>(reinterpret_cast<LONG_PTR>(owner.hwnd())));
  const UINT align = GetSystemMetrics(SM_MENUDROPALIGNMENT) ? TPM_RIGHTALIGN : TPM_LEFTALIGN;
  // The menu opens with its first item, the default, highlighted, so that Enter chooses it at
  // once, as it does in a menu opened from the keyboard; the menu's own loop takes this key.
  PostMessageW(owner.hwnd(), WM_KEYDOWN, VK_DOWN, 0);
  const auto chosen = nw::resident::trayCommandOf(TrackPopupMenuEx(
      menu.get(), TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON | TPM_BOTTOMALIGN | align, at.x, at.y,
      owner.hwnd(), nullptr));
  // Without a message of its own after the menu, the next right click would not open it again.
  PostMessageW(hwnd(), WM_NULL, 0, 0);
  runTrayCommand(chosen);
}

void FrmStartup::runTrayCommand(nw::resident::TrayCommand command) {
  using nw::resident::TrayCommand;
  if (command == TrayCommand::None) return;
  const UINT id = static_cast<UINT>(command);
  if (id >= nw::resident::kFirstSoundCommand &&
      id < nw::resident::kFirstSoundCommand + std::size(nw::notify::kAlertSoundChoices)) {
    // Also while the alert is up, on which it takes effect at once.
    frmShowAlert.chooseSound(static_cast<nw::notify::AlertSound>(id - nw::resident::kFirstSoundCommand));
    return;
  }
  if (command == TrayCommand::Exit) {
    // As a close from outside: the icon goes, the timer stops, every window is unloaded (an
    // alert that is up goes unacknowledged) and the process ends. The reminders are in the
    // database already; nothing is held that could be lost.
    Unload();
    return;
  }
  // While a window waits modally for the user (an alert, the edit window, a message box), that
  // window keeps the input: bring it forward instead of opening another one under it.
  if (HWND modal = tk::frontModalWindow()) {
    bringToFront(modal);
    return;
  }
  tk::Form& window = command == TrayCommand::TodaysReminders ? static_cast<tk::Form&>(frmDaywiesReminder)
                                                             : static_cast<tk::Form&>(frmReminders);
  const bool wasLoaded = window.isLoaded();
  window.Show();  // loads and fills it when it is not loaded
  if (wasLoaded) bringToFront(window.hwnd());
  if (command == TrayCommand::AddReminder) frmReminders.showAddNew();
}
