/*
 * Checks that the session can create a plain system window, without involving the toolkit.
 */
#include <gtest/gtest.h>
#include <windows.h>
TEST(Smoke, Window) { HWND h = CreateWindowExW(0, L"STATIC", L"x", 0, 0,0,10,10, nullptr, nullptr, nullptr, nullptr); ASSERT_NE(h, nullptr); DestroyWindow(h); }
