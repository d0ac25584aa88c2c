#pragma once
#include <windows.h>
#include <ocidl.h>
#include <olectl.h>

#include <functional>
#include <span>

#include "base/ComObject.h"
#include "base/Owners.h"
#include "toolkit/Icons.h"

struct _Perchlight;

namespace nw::resident {

// Receives the tray object's events (the dispinterface __Perchlight) as Invoke calls. The left
// double-click and the right button's release do something (the second only with a handler);
// every other event is answered and ignored. The handlers run through the toolkit's dispatch
// boundary, so no error leaves the COM call.
class TrayEventSink final : public nw::com::ComObject<TrayEventSink, IDispatch> {
 public:
  static ComPtr<TrayEventSink> create(std::function<void()> onLeftDblClick,
                                      std::function<void()> onRightBtnUp = {});

  // Drops the handlers: events that still arrive (while the object goes) do nothing.
  void detach() {
    onLeftDblClick_ = nullptr;
    onRightBtnUp_ = nullptr;
  }

  // It answers for the event interface too, which it receives through IDispatch.
  static std::span<const Entry> interfaceTable();

  // IDispatch
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                                          DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags,
                                   DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                                   UINT* argErr) override;

 private:
  TrayEventSink(std::function<void()> onLeftDblClick, std::function<void()> onRightBtnUp)
      : onLeftDblClick_(std::move(onLeftDblClick)), onRightBtnUp_(std::move(onRightBtnUp)) {}
  ~TrayEventSink() override = default;

  std::function<void()> onLeftDblClick_;
  std::function<void()> onRightBtnUp_;
};

// The tray icon's menu, as the right button's release opens it: "Open Nudgewell" in bold (the
// default, as the double-click), "Add a Reminder...", "Today's Reminders", "Sound" (a submenu of
// the alert's sound choices as radio items, the one in force checked), and, under a line,
// "Exit Nudgewell". Each has an access key.
enum class TrayCommand : UINT {
  None = 0, Open = 1, AddReminder, TodaysReminders, Exit,
  // The sound choices: kFirstSoundCommand plus the choice's value.
  ChimeForAMinute = 16, ChimeUntilOk, ChimeOnce, NoSound
};
inline constexpr UINT kFirstSoundCommand = static_cast<UINT>(TrayCommand::ChimeForAMinute);
UniqueMenu makeTrayMenu();
// The command a menu answer names, None for an answer that is no item of makeTrayMenu's: no
// choice gives 0, and a menu whose submenu was opened from the keyboard and then closed may
// give a value that is no item's (Wine answers -2).
TrayCommand trayCommandOf(BOOL answer);

// The picture the notification area shows: the program's rings icon at the system's small-icon
// size, wrapped in a picture object. Both must live while the icon is shown, so they live here.
class TrayPicture {
 public:
  // Raises RunError when the icon or the picture cannot be made.
  void create(HINSTANCE module, int iconResource);
  void reset();
  IPictureDisp* picture() const { return picture_.get(); }
  HICON icon() const { return icon_.get(); }

 private:
  UniqueIcon icon_;
  ComPtr<IPictureDisp> picture_;  // does not own the icon
};

// The subscription of a sink to the object's events.
class TrayEventConnection {
 public:
  ~TrayEventConnection() { disconnect(); }
  // Raises RunError when the object has no such event source or refuses the sink.
  void connect(IUnknown* source, IDispatch* sink);
  void disconnect() noexcept;
  bool connected() const { return cookie_ != 0; }

 private:
  ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
};

}  // namespace nw::resident
