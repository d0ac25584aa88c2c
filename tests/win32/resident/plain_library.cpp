// A library that is no COM server: it has no registration entry points.
#include <windows.h>

extern "C" __declspec(dllexport) int STDAPICALLTYPE nothingToRegister() { return 0; }
