// The standard beep and the chime, each with its seam for tests.
#include "toolkit/App.h"

#include <mmsystem.h>

#include <string>

namespace tk {

namespace {

// Seams. Held on the heap and never freed: a form's unload at the very end of the program may
// still ring after the statics of this file would have been destroyed.
std::function<void()>& beepHandler() {
  static auto* h = new std::function<void()>();
  return *h;
}
std::function<void(const std::wstring&)>& chimeHandler() {
  static auto* h = new std::function<void(const std::wstring&)>();
  return *h;
}

}  // namespace

void Beep() {
  if (auto handler = beepHandler()) return handler();
  MessageBeep(MB_OK);
}

void setBeepHandler(std::function<void()> handler) { beepHandler() = std::move(handler); }

void PlayChime(const std::wstring& path) {
  if (auto handler = chimeHandler()) return handler(path);
  // The sound library is loaded at the first chime, not at the start: a resident program that
  // may never chime should not carry it (and what it brings along) all day. Once loaded it
  // stays, as the alert chimes again every 800 ms.
  using PlaySoundFn = BOOL(WINAPI*)(LPCWSTR, HMODULE, DWORD);
  static const PlaySoundFn playSound = [] {
    // From the system folder by its full path: never a winmm.dll that lies beside the program.
    wchar_t system[MAX_PATH];
    const UINT n = GetSystemDirectoryW(system, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return PlaySoundFn(nullptr);
    HMODULE winmm = LoadLibraryW((std::wstring(system, n) + L"\\winmm.dll").c_str());
    return winmm ? reinterpret_cast<PlaySoundFn>(GetProcAddress(winmm, "PlaySoundW")) : nullptr;
  }();
  // No SND_NODEFAULT: a missing or unplayable file plays the system's default sound instead.
  if (playSound) playSound(path.c_str(), nullptr, SND_FILENAME | SND_SYNC);
  else MessageBeep(MB_OK);
}

void setChimeHandler(std::function<void(const std::wstring& path)> handler) {
  chimeHandler() = std::move(handler);
}

}  // namespace tk
