#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "base/Dates.h"
#include "base/HourClock.h"

// The application object and the runtime services the windows use.
namespace tk {

// Once at the start of a program, before its first window: the common controls (list view,
// date picker, tab control), DPI awareness, and the clock times are shown on (setHourClock with
// userHourClock()). Loading a form does it too when it was missed.
void initApplication();

// Message box. Flags as MessageBox (0 = OK only, 4 = Yes/No with Yes the default).
// Returns the button (1 OK, 6 Yes, 7 No). Owned by the active window of the thread, so a
// box over a modal window stays modal to it.
int MsgBox(const std::wstring& text, UINT flags, const std::wstring& title);

// Test seam: when set, MsgBox calls it instead of showing a box.
using MsgBoxHandler = std::function<int(const std::wstring& text, UINT flags, const std::wstring& title)>;
void setMsgBoxHandler(MsgBoxHandler handler);   // empty handler restores the real box

// Queues keystrokes without waiting for them; only "{TAB}" is needed by the program.
void SendKeys(const std::wstring& keys);

// The standard beep; a seam for tests.
void Beep();
void setBeepHandler(std::function<void()> handler);

// Starts a sound file playing and returns at once (PlaySoundW with SND_FILENAME|SND_ASYNC, the
// system default sound when the file is missing or cannot be played). A chime still playing is
// never cut nor overlapped: the call then plays nothing and returns false (SND_NOSTOP).
bool PlayChime(const std::wstring& path);
// Stops a chime that is playing; nothing when none is.
void StopChime();
// Test seams. The chime handler is called for every chime in place of any sound, as a chime
// that takes no time. The sound player stands in for PlaySoundW itself (sound nullptr: stop),
// so that a test can model a chime that lasts.
void setChimeHandler(std::function<void(const std::wstring& path)> handler);
using SoundPlayer = std::function<BOOL(const wchar_t* sound, DWORD flags)>;
void setSoundPlayer(SoundPlayer player);  // empty: PlaySoundW again

// Screen.MousePointer: 0 default, 11 hourglass.
void setMousePointer(int pointer);
int mousePointer();

// App.PrevInstance: true when another instance runs in this session (a named mutex in the
// session's namespace, held for the life of the process by the first call).
bool PrevInstance();

// App.Path: the folder of the running program file, without a trailing separator.
std::wstring AppPath();

// The system's long-date text for a date (GetDateFormatEx, DATE_LONGDATE, user locale).
std::wstring formatLongDate(const Date& date);

// The clock of the user's regional settings: the 24-hour clock when their short time format
// writes its hours with "H" ("HH:mm", "H:mm"), the 12-hour clock when with "h".
HourClock userHourClock();
// The time pickers' display format on the clock times are shown on (hourClock()): "hh:mm tt"
// ("02:05 PM") or "HH:mm" ("14:05"), as the lists write the same time.
std::wstring timeOfDayFormat();

// Ends the program at once: no form's Unload runs.
[[noreturn]] void End();

// Runs the thread's message loop until no form is loaded; returns the exit code.
int RunMessageLoop();

// One message as the toolkit's loops handle it: keyboard navigation between the controls of a
// form (Tab, Shift+Tab), then translation and dispatch. For loops of one's own (test pumps).
void dispatchMessage(MSG& msg);

// The program's name, as its windows and its message boxes are titled.
inline constexpr const wchar_t* kProgramTitle = L"Nudgewell";

// The standard error report for an error that no handler trapped: a box with the number and
// the description, title "Nudgewell", then the program ends.
[[noreturn]] void reportFatalAndEnd(long number, const std::wstring& description);

}  // namespace tk
