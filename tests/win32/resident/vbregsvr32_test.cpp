// VBRegSvr32: loads a COM server by its (Unicode) path, runs its registration entry point on a
// worker thread with a fixed time limit, and reports "Error: <path>" for every way that fails.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ResidentTestKit.h"
#include "resident/frmStartup.h"
#include "toolkit/App.h"

namespace {

struct Box {
  std::wstring text, title;
  UINT flags = 0;
  int pointerAtBox = -1;         // the mouse pointer while the box was up
  bool libraryLoadedAtBox = true;
  bool workerRunningAtBox = true;
};

enum class Library { Missing, NotALibrary, WithoutEntryPoints, Server };
enum class Flag { True, False, Null };

struct RegCase {
  const char* name;
  Library library;
  const wchar_t* mode;  // what the server's entry point does (see regtest_server.cpp)
  Flag flag;
  bool expected;
  const wchar_t* entryCalled;  // which entry point ran; empty: none
};

std::wstring env(const wchar_t* name) {
  wchar_t buf[64] = {};
  return GetEnvironmentVariableW(name, buf, 64) ? buf : L"";
}

bool threadStillRuns(const std::wstring& id) {
  if (id.empty()) return false;
  HANDLE t = OpenThread(SYNCHRONIZE, FALSE, std::wcstoul(id.c_str(), nullptr, 10));
  if (!t) return false;
  bool running = WaitForSingleObject(t, 0) == WAIT_TIMEOUT;
  CloseHandle(t);
  return running;
}

class Registration : public ::testing::Test {
 protected:
  // The libraries are copied into a folder whose name needs the Unicode path functions.
  restest::ScratchFolder folder{L"Perch T\u00e9st \u00c5"};

  void SetUp() override {
    SetEnvironmentVariableW(L"NW_REGTEST_CALLED", nullptr);
    SetEnvironmentVariableW(L"NW_REGTEST_THREAD", nullptr);
    tk::setMsgBoxHandler([this](const std::wstring& text, UINT flags, const std::wstring& title) {
      Box b{text, title, flags, tk::mousePointer(), GetModuleHandleW(path_.c_str()) != nullptr,
            threadStillRuns(env(L"NW_REGTEST_THREAD"))};
      boxes.push_back(b);
      return IDOK;
    });
  }
  void TearDown() override {
    tk::setMsgBoxHandler({});
    SetEnvironmentVariableW(L"NW_REGTEST_MODE", nullptr);
  }

  std::wstring prepare(Library library, const wchar_t* mode) {
    switch (library) {
      case Library::Missing:
        path_ = folder / L"Perchlight.dll";
        break;
      case Library::NotALibrary: {
        path_ = folder / L"Perchlight.dll";
        HANDLE f = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        DWORD n = 0;
        WriteFile(f, "not a library", 13, &n, nullptr);
        CloseHandle(f);
        break;
      }
      case Library::WithoutEntryPoints:
        path_ = folder / L"Plain \u00e9 library.dll";
        restest::copyFileOrFail(restest::buildPath(NW_PLAIN_LIBRARY), path_);
        break;
      case Library::Server:
        path_ = folder / L"Server \u00e9.dll";
        restest::copyFileOrFail(restest::buildPath(NW_REGTEST_SERVER), path_);
        break;
    }
    SetEnvironmentVariableW(L"NW_REGTEST_MODE", mode);
    return path_;
  }

  static VARIANT flagVariant(Flag f) {
    VARIANT v;
    VariantInit(&v);
    if (f == Flag::Null) {
      V_VT(&v) = VT_NULL;
    } else {
      V_VT(&v) = VT_BOOL;
      V_BOOL(&v) = f == Flag::True ? VARIANT_TRUE : VARIANT_FALSE;
    }
    return v;
  }

  // The checks every case shares: the library is not left loaded, no worker is left running,
  // the pointer is back, and a failure was reported once, the way the program reports it.
  void expectOutcome(bool result, bool expected, const std::wstring& path) {
    EXPECT_EQ(result, expected);
    EXPECT_EQ(GetModuleHandleW(path.c_str()), nullptr) << "the library stayed loaded";
    EXPECT_FALSE(threadStillRuns(env(L"NW_REGTEST_THREAD"))) << "the worker still runs";
    EXPECT_EQ(tk::mousePointer(), 0);
    if (expected) {
      EXPECT_TRUE(boxes.empty());
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, L"Error: " + path);
      EXPECT_EQ(boxes[0].title, L"Nudgewell");
      EXPECT_EQ(boxes[0].flags, 0u);
      EXPECT_EQ(boxes[0].pointerAtBox, 0) << "the hourglass was still on while the message showed";
      EXPECT_FALSE(boxes[0].libraryLoadedAtBox);
      EXPECT_FALSE(boxes[0].workerRunningAtBox);
    }
  }

  std::vector<Box> boxes;
  std::wstring path_;
};

class RegistrationCases : public Registration, public ::testing::WithParamInterface<RegCase> {};

TEST_P(RegistrationCases, ResultMessageAndCleanUp) {
  const RegCase& c = GetParam();
  std::wstring path = prepare(c.library, c.mode);
  VARIANT flag = flagVariant(c.flag);
  bool result = frmStartup.VBRegSvr32(path, flag);
  expectOutcome(result, c.expected, path);
  EXPECT_EQ(env(L"NW_REGTEST_CALLED"), c.entryCalled);
  if (*c.entryCalled) {
    EXPECT_NE(env(L"NW_REGTEST_THREAD"), std::to_wstring(GetCurrentThreadId()))
        << "the entry point ran on the caller's thread";
  }
}

const RegCase kCases[] = {
    {"MissingFile", Library::Missing, L"ok", Flag::True, false, L""},
    {"NotALibrary", Library::NotALibrary, L"ok", Flag::True, false, L""},
    {"NoRegisterExport", Library::WithoutEntryPoints, L"ok", Flag::True, false, L""},
    {"NoUnregisterExport", Library::WithoutEntryPoints, L"ok", Flag::False, false, L""},
    {"RegisterInTime", Library::Server, L"ok", Flag::True, true, L"DllRegisterServer"},
    {"RegisterAnswersFailureInTime", Library::Server, L"fail", Flag::True, true, L"DllRegisterServer"},
    {"FalseUnregisters", Library::Server, L"ok", Flag::False, true, L"DllUnregisterServer"},
    {"NullUnregisters", Library::Server, L"ok", Flag::Null, true, L"DllUnregisterServer"},
};

INSTANTIATE_TEST_SUITE_P(VBRegSvr32, RegistrationCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RegCase>& info) { return std::string(info.param.name); });

TEST_F(Registration, BooleanOverloadRegisters) {
  std::wstring path = prepare(Library::Server, L"ok");
  EXPECT_TRUE(frmStartup.VBRegSvr32(path, true));
  EXPECT_EQ(env(L"NW_REGTEST_CALLED"), L"DllRegisterServer");
  EXPECT_TRUE(frmStartup.VBRegSvr32(path, false));
  EXPECT_EQ(env(L"NW_REGTEST_CALLED"), L"DllUnregisterServer");
  EXPECT_TRUE(boxes.empty());
}

// Runs for the full limit (10 s): its own test entry so it runs beside the others.
TEST_F(Registration, SlowEntryPointIsEndedAfterTheLimit) {
  std::wstring path = prepare(Library::Server, L"slow");
  VARIANT flag = flagVariant(Flag::True);
  bool result = frmStartup.VBRegSvr32(path, flag);
  EXPECT_EQ(env(L"NW_REGTEST_CALLED"), L"DllRegisterServer");
  expectOutcome(result, false, path);
}

}  // namespace
