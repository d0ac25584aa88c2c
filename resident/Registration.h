#pragma once
#include <windows.h>

// How long the program waits for a COM server's registration entry point. A fixed limit: a
// server that hangs in its registration must not keep the program from starting.
namespace nw::resident {
inline constexpr DWORD kRegistrationWaitMs = 10000;
}
