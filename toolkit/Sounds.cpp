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
SoundPlayer& soundPlayer() {
  static auto* p = new SoundPlayer();
  return *p;
}

using PlaySoundFn = BOOL(WINAPI*)(LPCWSTR, HMODULE, DWORD);
bool systemChimeStarted = false;

// The sound library is loaded at the first chime, not at the start: a resident program that
// may never chime should not carry it (and what it brings along) all day. Once loaded it
// stays, as the alert chimes again at its next beat.
PlaySoundFn systemPlaySound() {
  static const PlaySoundFn playSound = [] {
    // From the system folder by its full path: never a winmm.dll that lies beside the program.
    wchar_t system[MAX_PATH];
    const UINT n = GetSystemDirectoryW(system, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return PlaySoundFn(nullptr);
    HMODULE winmm = LoadLibraryW((std::wstring(system, n) + L"\\winmm.dll").c_str());
    return winmm ? reinterpret_cast<PlaySoundFn>(GetProcAddress(winmm, "PlaySoundW")) : nullptr;
  }();
  return playSound;
}

}  // namespace

void Beep() {
  if (auto handler = beepHandler()) return handler();
  MessageBeep(MB_OK);
}

void setBeepHandler(std::function<void()> handler) { beepHandler() = std::move(handler); }

bool PlayChime(const std::wstring& path) {
  if (auto handler = chimeHandler()) {
    handler(path);
    return true;
  }
  // Asynchronous: the window and its timers go on while it plays. No SND_NODEFAULT: a missing
  // or unplayable file plays the system's default sound instead.
  constexpr DWORD flags = SND_FILENAME | SND_ASYNC | SND_NOSTOP;
  if (auto player = soundPlayer()) return player(path.c_str(), flags) != FALSE;
  if (PlaySoundFn playSound = systemPlaySound()) {
    systemChimeStarted = true;
    return playSound(path.c_str(), nullptr, flags) != FALSE;
  }
  MessageBeep(MB_OK);
  return true;
}

void StopChime() {
  if (chimeHandler()) return;
  if (auto player = soundPlayer()) {
    player(nullptr, 0);
    return;
  }
  // Only once a chime was started: a program that never chimed does not load the library to
  // stop nothing.
  if (!systemChimeStarted) return;
  if (PlaySoundFn playSound = systemPlaySound()) playSound(nullptr, nullptr, 0);
}

void setChimeHandler(std::function<void(const std::wstring& path)> handler) {
  chimeHandler() = std::move(handler);
}

void setSoundPlayer(SoundPlayer player) { soundPlayer() = std::move(player); }

}  // namespace tk
