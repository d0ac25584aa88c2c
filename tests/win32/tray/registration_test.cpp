// DllRegisterServer and DllUnregisterServer of the real Perchlight.dll. These are the only
// tray tests that touch the registry; every test leaves the class unregistered.
#include <gtest/gtest.h>
#include <windows.h>
#include <olectl.h>

#include <string>
#include <vector>

#include "Server.h"
#include "TraySupport.h"

using namespace traytest;
using namespace nw::tray;
using nw::tray::RegistrationChoices;

namespace {

std::wstring guidText(REFGUID g) {
  wchar_t t[40] = {};
  StringFromGUID2(g, t, 40);
  return t;
}

bool keyExists(HKEY root, const std::wstring& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// The string value, or "<missing>".
std::wstring readString(HKEY root, const std::wstring& path, const wchar_t* name = nullptr) {
  wchar_t buffer[1024] = {};
  DWORD size = sizeof buffer - sizeof(wchar_t);
  if (RegGetValueW(root, path.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
    return L"<missing>";
  return buffer;
}

std::vector<std::wstring> subkeys(HKEY root, const std::wstring& path) {
  std::vector<std::wstring> names;
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
  wchar_t name[256];
  for (DWORD i = 0;; ++i) {
    DWORD len = 256;
    if (RegEnumKeyExW(key, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.push_back(name);
  }
  RegCloseKey(key);
  return names;
}

bool machineClassesWritable() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Classes", 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// Written out, not made from the program's constants: the registry must name these values.
const std::wstring kClsidText = L"{8EAD24E7-C1DD-11D4-B23E-0050BA89392C}";
const std::wstring kLibIdText = L"{8EAD24E2-C1DD-11D4-B23E-0050BA89392C}";
const std::wstring kClsidKey = L"Software\\Classes\\CLSID\\" + kClsidText;

std::wstring lower(std::wstring s) {
  CharLowerBuffW(s.data(), static_cast<DWORD>(s.size()));
  return s;
}

class RegistrationTest : public ::testing::Test {
 protected:
  ComApartment com;
  Library dll{distDllPath()};
  NoArgsFn registerServer = nullptr;
  NoArgsFn unregisterServer = nullptr;
  std::wstring path;

  void SetUp() override {
    ASSERT_NE(dll.get(), nullptr);
    registerServer = dll.entry<NoArgsFn>("DllRegisterServer");
    unregisterServer = dll.entry<NoArgsFn>("DllUnregisterServer");
    ASSERT_NE(registerServer, nullptr);
    ASSERT_NE(unregisterServer, nullptr);
    wchar_t buffer[MAX_PATH] = {};
    GetModuleFileNameW(dll.get(), buffer, MAX_PATH);
    path = buffer;
  }
  void TearDown() override {
    if (unregisterServer) unregisterServer();
  }

  // Every hive this library registers into here.
  std::vector<HKEY> hives() const {
    std::vector<HKEY> h{HKEY_CURRENT_USER};
    if (machineClassesWritable()) h.push_back(HKEY_LOCAL_MACHINE);
    return h;
  }

  void expectClassRegistered(HKEY hive) {
    EXPECT_EQ(lower(readString(hive, kClsidKey + L"\\InprocServer32")), lower(path));
    EXPECT_EQ(readString(hive, kClsidKey + L"\\InprocServer32", L"ThreadingModel"), L"Apartment");
    EXPECT_EQ(readString(hive, kClsidKey + L"\\ProgID"), L"Tray.Perchlight");
    EXPECT_EQ(readString(hive, kClsidKey + L"\\TypeLib"), kLibIdText);
    EXPECT_EQ(readString(hive, kClsidKey + L"\\Version"), L"1.0");
    EXPECT_EQ(readString(hive, L"Software\\Classes\\Tray.Perchlight\\CLSID"), kClsidText);
  }

  // The entries RegisterTypeLib records for this library, read from one hive.
  void expectTypeLibRegistered(HKEY hive) {
    const std::wstring lib = L"Software\\Classes\\TypeLib\\" + guidText(LIBID_Tray);
    const std::wstring folder = path.substr(0, path.find_last_of(L"\\/"));
    const std::wstring iface = L"Software\\Classes\\Interface\\" + guidText(IID__Perchlight);
    const std::wstring events = L"Software\\Classes\\Interface\\" + guidText(DIID___Perchlight);
    struct Value { std::wstring key; const wchar_t* name; std::wstring value; };
    const Value values[] = {
        {lib + L"\\1.0", nullptr, L"Perchlight notification-area icon"},
        {lib + L"\\1.0\\FLAGS", nullptr, L"0"},
        {lib + L"\\1.0\\0\\win32", nullptr, lower(path)},
        {lib + L"\\1.0\\HELPDIR", nullptr, lower(folder)},
        {iface, nullptr, L"_Perchlight"},
        {iface + L"\\ProxyStubClsid32", nullptr, L"{00020424-0000-0000-C000-000000000046}"},
        {iface + L"\\TypeLib", nullptr, guidText(LIBID_Tray)},
        {iface + L"\\TypeLib", L"Version", L"1.0"},
        {events, nullptr, L"__Perchlight"},
        {events + L"\\ProxyStubClsid32", nullptr, L"{00020420-0000-0000-C000-000000000046}"},
        {events + L"\\TypeLib", nullptr, guidText(LIBID_Tray)},
    };
    for (const Value& v : values) {
      SCOPED_TRACE(std::string(v.key.begin(), v.key.end()));
      std::wstring got = readString(hive, v.key, v.name);
      // Paths may come back in another case than the loader gave them.
      if (v.value == lower(path) || v.value == lower(folder)) got = lower(got);
      EXPECT_EQ(got, v.value);
    }
  }
};

TEST_F(RegistrationTest, RegisterTwiceLeavesOneRegistration) {
  ASSERT_EQ(registerServer(), S_OK);
  ASSERT_EQ(registerServer(), S_OK);
  for (HKEY hive : hives()) {
    SCOPED_TRACE(hive == HKEY_CURRENT_USER ? "current user" : "machine");
    expectClassRegistered(hive);
  }
  // One version of the library, pointing at this file.
  BSTR registered = nullptr;
  ASSERT_EQ(QueryPathOfRegTypeLib(LIBID_Tray, 1, 0, 0, &registered), S_OK);
  EXPECT_EQ(lower(registered), lower(path));
  SysFreeString(registered);
  HKEY libRoot = keyExists(HKEY_CLASSES_ROOT, L"TypeLib\\" + guidText(LIBID_Tray)) ? HKEY_CLASSES_ROOT : HKEY_CURRENT_USER;
  std::wstring libKey = (libRoot == HKEY_CLASSES_ROOT ? L"" : L"Software\\Classes\\") + std::wstring(L"TypeLib\\") + guidText(LIBID_Tray);
  EXPECT_EQ(subkeys(libRoot, libKey), std::vector<std::wstring>{L"1.0"});
  EXPECT_EQ(lower(readString(libRoot, libKey + L"\\1.0\\0\\win32")), lower(path));
}

TEST_F(RegistrationTest, RegisteredClassIsCreatableByClsidAndProgId) {
  ASSERT_EQ(registerServer(), S_OK);
  CLSID fromProgId{};
  ASSERT_EQ(CLSIDFromProgID(L"Tray.Perchlight", &fromProgId), S_OK);
  EXPECT_TRUE(IsEqualGUID(fromProgId, CLSID_Perchlight));
  ComPtr<_Perchlight> tray;
  ASSERT_EQ(CoCreateInstance(CLSID_Perchlight, nullptr, CLSCTX_INPROC_SERVER, IID__Perchlight, tray.putVoid()), S_OK);
  Variant tip;
  ASSERT_EQ(tray->get_ShowToolTip(tip.get()), S_OK);
  EXPECT_STREQ(V_BSTR(tip.get()), L"Tooltip");
  // The registered type library describes the interface to those who look it up.
  ComPtr<ITypeLib> lib;
  ASSERT_EQ(LoadRegTypeLib(LIBID_Tray, 1, 0, 0, lib.put()), S_OK);
  ComPtr<ITypeInfo> info;
  EXPECT_EQ(lib->GetTypeInfoOfGuid(IID__Perchlight, info.put()), S_OK);
}

DWORD WINAPI callRegisterAndCheckCom(LPVOID param) {
  auto fn = reinterpret_cast<NoArgsFn>(param);
  HRESULT hr = fn();
  // COM must be as the thread found it: not initialised.
  HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (SUCCEEDED(init)) CoUninitialize();
  return init == S_OK ? static_cast<DWORD>(hr) : 0xDEADBEEFu;
}

TEST_F(RegistrationTest, RegistersOnAFreshThreadWithoutCom) {
  // The way the program starts it: the export itself is the thread's only work.
  HANDLE thread = CreateThread(nullptr, 0, reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(registerServer)),
                               nullptr, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  DWORD code = 1;
  GetExitCodeThread(thread, &code);
  CloseHandle(thread);
  EXPECT_EQ(code, static_cast<DWORD>(S_OK));
  expectClassRegistered(HKEY_CURRENT_USER);

  thread = CreateThread(nullptr, 0, callRegisterAndCheckCom, reinterpret_cast<void*>(registerServer), 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  GetExitCodeThread(thread, &code);
  CloseHandle(thread);
  EXPECT_EQ(code, static_cast<DWORD>(S_OK));

  thread = CreateThread(nullptr, 0, callRegisterAndCheckCom, reinterpret_cast<void*>(unregisterServer), 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  GetExitCodeThread(thread, &code);
  CloseHandle(thread);
  EXPECT_EQ(code, static_cast<DWORD>(S_OK));
  EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, kClsidKey));
}

TEST_F(RegistrationTest, UnregisterRemovesExactlyOurKeys) {
  const std::wstring marshaler = L"Software\\Classes\\CLSID\\{00020424-0000-0000-C000-000000000046}";
  const bool marshalerBefore = keyExists(HKEY_LOCAL_MACHINE, marshaler);
  ASSERT_EQ(registerServer(), S_OK);
  ASSERT_EQ(unregisterServer(), S_OK);

  ComPtr<IUnknown> object;
  EXPECT_EQ(CoCreateInstance(CLSID_Perchlight, nullptr, CLSCTX_INPROC_SERVER, IID__Perchlight, object.putVoid()),
            REGDB_E_CLASSNOTREG);
  const std::wstring ours[] = {
      L"Software\\Classes\\CLSID\\" + guidText(CLSID_Perchlight),
      L"Software\\Classes\\Tray.Perchlight",
      L"Software\\Classes\\TypeLib\\" + guidText(LIBID_Tray),
      L"Software\\Classes\\Interface\\" + guidText(IID__Perchlight),
      L"Software\\Classes\\Interface\\" + guidText(DIID___Perchlight),
  };
  for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    for (const std::wstring& key : ours) {
      EXPECT_FALSE(keyExists(hive, key)) << std::string(key.begin(), key.end());
    }
  }
  BSTR registered = nullptr;
  EXPECT_TRUE(FAILED(QueryPathOfRegTypeLib(LIBID_Tray, 1, 0, 0, &registered)));
  SysFreeString(registered);
  // Neighbours stay: the classes roots and the automation marshaler our interfaces named.
  EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, L"Software\\Classes"));
  EXPECT_TRUE(keyExists(HKEY_LOCAL_MACHINE, L"Software\\Classes\\CLSID"));
  EXPECT_EQ(keyExists(HKEY_LOCAL_MACHINE, marshaler), marshalerBefore);
}

TEST_F(RegistrationTest, UnregisterWithoutRegistrationSucceeds) {
  EXPECT_EQ(unregisterServer(), S_OK);
  EXPECT_EQ(unregisterServer(), S_OK);
  EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, kClsidKey));
}

// On Windows, HKEY_CLASSES_ROOT merges the current user's classes over the machine's, and a
// write through it to a key the current user already has lands in the current user's hive.
// Pointing it at the current user's classes for a scope gives every write through it that fate,
// as on Windows once the per-user entries exist; this Wine's view writes to the machine's.
class ClassesRootAsCurrentUser {
 public:
  ClassesRootAsCurrentUser() {
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Classes", 0, KEY_ALL_ACCESS, &key_) == ERROR_SUCCESS)
      ok_ = RegOverridePredefKey(HKEY_CLASSES_ROOT, key_) == ERROR_SUCCESS;
  }
  ~ClassesRootAsCurrentUser() {
    if (ok_) RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
    if (key_) RegCloseKey(key_);
  }
  ClassesRootAsCurrentUser(const ClassesRootAsCurrentUser&) = delete;
  ClassesRootAsCurrentUser& operator=(const ClassesRootAsCurrentUser&) = delete;
  bool ok() const { return ok_; }

 private:
  HKEY key_ = nullptr;
  bool ok_ = false;
};

TEST_F(RegistrationTest, MachineWideRegistrationWritesTheTypeLibraryToTheMachineHive) {
  // Other users look the type library up in the machine hive: a registration that may write
  // there must leave it complete, not only the class, whatever the current user's hive holds.
  if (!machineClassesWritable()) GTEST_SKIP() << "this process may not write machine-wide classes";
  for (const RegistrationChoices& choices : {RegistrationChoices{}, RegistrationChoices{false, true}}) {
    SCOPED_TRACE(choices.perUserTypeLibCall ? "with the per-user call" : "with per-user entries by hand");
    {
      ClassesRootAsCurrentUser mergedView;
      ASSERT_TRUE(mergedView.ok());
      ASSERT_EQ(nw::tray::registerServer(path, choices), S_OK);
    }
    expectClassRegistered(HKEY_LOCAL_MACHINE);
    expectTypeLibRegistered(HKEY_LOCAL_MACHINE);
    ASSERT_EQ(nw::tray::unregisterServer(choices), S_OK);
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, L"Software\\Classes\\TypeLib\\" + guidText(LIBID_Tray)));
  }
}

TEST_F(RegistrationTest, UnregisterFailsWhileMachineWideEntriesItCannotRemoveRemain) {
  // A process that may not write the machine hive removes the current user's entries and
  // reports what it had to leave behind; only a registration with nothing left succeeds.
  if (!machineClassesWritable()) GTEST_SKIP() << "the test writes machine-wide entries to leave behind";
  const RegistrationChoices mayNotWriteMachine{false, false};
  const std::wstring machineClassKeys[] = {kClsidKey, L"Software\\Classes\\Tray.Perchlight"};
  const std::wstring machineTypeLibKeys[] = {L"Software\\Classes\\TypeLib\\" + guidText(LIBID_Tray),
                                             L"Software\\Classes\\Interface\\" + guidText(IID__Perchlight),
                                             L"Software\\Classes\\Interface\\" + guidText(DIID___Perchlight)};
  struct Case { const char* name; bool classLeft; bool typeLibLeft; HRESULT expected; };
  const Case cases[] = {
      {"class and type library left machine-wide", true, true, SELFREG_E_CLASS},
      {"only the class left machine-wide", true, false, SELFREG_E_CLASS},
      {"only the type library left machine-wide", false, true, SELFREG_E_TYPELIB},
      {"nothing of it machine-wide", false, false, S_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(registerServer(), S_OK);
    if (!c.classLeft)
      for (const std::wstring& key : machineClassKeys) RegDeleteTreeW(HKEY_LOCAL_MACHINE, key.c_str());
    if (!c.typeLibLeft)
      for (const std::wstring& key : machineTypeLibKeys) RegDeleteTreeW(HKEY_LOCAL_MACHINE, key.c_str());

    EXPECT_EQ(nw::tray::unregisterServer(mayNotWriteMachine), c.expected);
    // What it could remove is gone; what it could not is left as it was.
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, kClsidKey));
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, L"Software\\Classes\\Tray.Perchlight"));
    EXPECT_EQ(keyExists(HKEY_LOCAL_MACHINE, kClsidKey), c.classLeft);
    EXPECT_EQ(keyExists(HKEY_LOCAL_MACHINE, machineTypeLibKeys[0]), c.typeLibLeft);

    ASSERT_EQ(unregisterServer(), S_OK);  // with the right to write there, all of it goes
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, kClsidKey));
  }
}

TEST_F(RegistrationTest, HandWrittenTypeLibEntriesForTheCurrentUser) {
  // Where RegisterTypeLibForUser is missing or fails, the library records the type library
  // itself, the way the system call would.
  const RegistrationChoices userOnly{false, false};
  ASSERT_EQ(nw::tray::registerServer(path, userOnly), S_OK);
  expectClassRegistered(HKEY_CURRENT_USER);
  expectTypeLibRegistered(HKEY_CURRENT_USER);
  ASSERT_EQ(nw::tray::unregisterServer(userOnly), S_OK);
  const std::wstring lib = L"Software\\Classes\\TypeLib\\" + guidText(LIBID_Tray);
  const std::wstring iface = L"Software\\Classes\\Interface\\" + guidText(IID__Perchlight);
  const std::wstring events = L"Software\\Classes\\Interface\\" + guidText(DIID___Perchlight);
  for (const std::wstring& key : {kClsidKey, lib, iface, events, std::wstring(L"Software\\Classes\\Tray.Perchlight")})
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, key)) << std::string(key.begin(), key.end());
}

}  // namespace
