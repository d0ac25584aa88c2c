// Self-registration of Perchlight.dll. It needs no administrator: the class, its ProgID and the
// type library always go to the current user's classes. Where the machine-wide classes can be
// written too (an elevated process, or Wine, whose class lookup reads only those), the same
// entries go there as well, written to that hive by name: the merged classes view would send
// writes to keys the current user already has to the current user's hive instead.
#include <windows.h>
#include <oleauto.h>
#include <olectl.h>

#include <string>
#include <vector>

#include "ErrorInfo.h"
#include "Perchlight.h"
#include "Server.h"
#include "TrayLibrary.h"
#include "base/Owners.h"

namespace nw::tray {

namespace {

constexpr wchar_t kClasses[] = L"Software\\Classes";
// The automation marshalers for dual interfaces and for dispinterfaces.
constexpr wchar_t kDualMarshaler[] = L"{00020424-0000-0000-C000-000000000046}";
constexpr wchar_t kDispatchMarshaler[] = L"{00020420-0000-0000-C000-000000000046}";

std::wstring guidText(REFGUID guid) {
  wchar_t text[40] = {};
  StringFromGUID2(guid, text, 40);
  return text;
}

struct Entry {
  std::wstring key;    // under the classes root
  std::wstring name;   // empty: the key's default value
  std::wstring value;
};

std::wstring clsidKey() { return L"CLSID\\" + guidText(CLSID_Perchlight); }
std::wstring libidKey() { return L"TypeLib\\" + guidText(LIBID_Tray); }
std::wstring interfaceKey(REFIID iid) { return L"Interface\\" + guidText(iid); }

std::vector<Entry> classEntries(const std::wstring& path) {
  const std::wstring clsid = clsidKey();
  return {
      {clsid, L"", kProgId},
      {clsid + L"\\InprocServer32", L"", path},
      {clsid + L"\\InprocServer32", L"ThreadingModel", L"Apartment"},
      {clsid + L"\\ProgID", L"", kProgId},
      {clsid + L"\\TypeLib", L"", guidText(LIBID_Tray)},
      {clsid + L"\\Version", L"", L"1.0"},
      {kProgId, L"", kProgId},
      {std::wstring(kProgId) + L"\\CLSID", L"", guidText(CLSID_Perchlight)},
  };
}

// What RegisterTypeLib records, for when it cannot be used.
std::vector<Entry> typeLibEntries(const std::wstring& path, const std::wstring& helpDir) {
  const std::wstring version = libidKey() + L"\\1.0";
  std::vector<Entry> entries = {
      {version, L"", typelib::kLibraryDoc},
      {version + L"\\FLAGS", L"", L"0"},
      {version + L"\\0\\win32", L"", path},
      {version + L"\\HELPDIR", L"", helpDir},
  };
  struct Iface {
    REFIID iid;
    const wchar_t* name;
    const wchar_t* marshaler;
  };
  const Iface ifaces[] = {{IID__Perchlight, typelib::kInterfaceName, kDualMarshaler},
                          {DIID___Perchlight, typelib::kEventsName, kDispatchMarshaler}};
  for (const Iface& i : ifaces) {
    const std::wstring key = interfaceKey(i.iid);
    entries.push_back({key, L"", i.name});
    entries.push_back({key + L"\\ProxyStubClsid", L"", i.marshaler});
    entries.push_back({key + L"\\ProxyStubClsid32", L"", i.marshaler});
    entries.push_back({key + L"\\TypeLib", L"", guidText(LIBID_Tray)});
    entries.push_back({key + L"\\TypeLib", L"Version", L"1.0"});
  }
  return entries;
}

LONG write(HKEY classes, const std::vector<Entry>& entries) {
  for (const Entry& e : entries) {
    UniqueRegKey key;
    LONG rc = RegCreateKeyExW(classes, e.key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(), nullptr);
    if (rc != ERROR_SUCCESS) return rc;
    rc = RegSetValueExW(key.get(), e.name.empty() ? nullptr : e.name.c_str(), 0, REG_SZ,
                        reinterpret_cast<const BYTE*>(e.value.c_str()),
                        static_cast<DWORD>((e.value.size() + 1) * sizeof(wchar_t)));
    if (rc != ERROR_SUCCESS) return rc;
  }
  return ERROR_SUCCESS;
}

// Every key this library ever writes, and nothing else: the class's keys, then the type
// library's.
std::vector<std::wstring> classKeys() { return {clsidKey(), kProgId}; }
std::vector<std::wstring> typeLibKeys() {
  return {libidKey(), interfaceKey(IID__Perchlight), interfaceKey(DIID___Perchlight)};
}

void removeOwned(HKEY classes) {
  for (const auto& keys : {classKeys(), typeLibKeys()}) {
    for (const std::wstring& key : keys) RegDeleteTreeW(classes, key.c_str());
  }
}

bool anyExists(HKEY root, const std::wstring& classesPath, const std::vector<std::wstring>& keys) {
  for (const std::wstring& key : keys) {
    UniqueRegKey found;
    if (RegOpenKeyExW(root, (classesPath + L"\\" + key).c_str(), 0, KEY_QUERY_VALUE, found.put()) == ERROR_SUCCESS)
      return true;
  }
  return false;
}

// What is left of this library in either hive after an unregistration: S_OK when nothing, a
// failure naming what an unregistered class would still have.
HRESULT whatRemains() {
  HRESULT result = S_OK;
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    if (anyExists(root, kClasses, classKeys())) return SELFREG_E_CLASS;
    if (anyExists(root, kClasses, typeLibKeys())) result = SELFREG_E_TYPELIB;
  }
  return result;
}

bool openUserClasses(UniqueRegKey& key) {
  return RegCreateKeyExW(HKEY_CURRENT_USER, kClasses, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr) ==
         ERROR_SUCCESS;
}

// Succeeds only where this process may write machine-wide classes.
bool openMachineClasses(UniqueRegKey& key) {
  return RegOpenKeyExW(HKEY_LOCAL_MACHINE, kClasses, 0, KEY_ALL_ACCESS, key.put()) == ERROR_SUCCESS;
}

using RegisterForUserFn = HRESULT(WINAPI*)(ITypeLib*, OLECHAR*, OLECHAR*);
using UnregisterForUserFn = HRESULT(WINAPI*)(REFGUID, WORD, WORD, LCID, SYSKIND);

// Older systems lack the per-user type-library calls; they are looked up rather than linked.
template <class Fn>
Fn oleautFunction(const char* name) {
  HMODULE oleaut = GetModuleHandleW(L"oleaut32.dll");
  return oleaut ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(oleaut, name))) : nullptr;
}

std::wstring folderOf(const std::wstring& path) {
  std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

HRESULT registerAll(const std::wstring& path, const RegistrationChoices& choices) {
  if (path.empty()) return SELFREG_E_CLASS;
  const std::wstring helpDir = folderOf(path);
  std::wstring pathBuffer = path, helpBuffer = helpDir;  // the OLE calls take non-const strings

  ComPtr<ITypeLib> lib;
  HRESULT libLoaded = LoadTypeLibEx(path.c_str(), REGKIND_NONE, lib.put());
  if (FAILED(libLoaded)) return SELFREG_E_TYPELIB;

  UniqueRegKey user;
  if (!openUserClasses(user)) return SELFREG_E_CLASS;
  if (write(user.get(), classEntries(path)) != ERROR_SUCCESS) return SELFREG_E_CLASS;
  HRESULT hr = E_NOTIMPL;
  auto forUser = choices.perUserTypeLibCall ? oleautFunction<RegisterForUserFn>("RegisterTypeLibForUser") : nullptr;
  if (forUser) hr = forUser(lib.get(), pathBuffer.data(), helpBuffer.data());
  if (FAILED(hr) && write(user.get(), typeLibEntries(path, helpDir)) != ERROR_SUCCESS) return SELFREG_E_TYPELIB;

  UniqueRegKey machine;
  if (choices.machineWhereWritable && openMachineClasses(machine)) {
    // By hand rather than through RegisterTypeLib, which writes through the merged view.
    if (write(machine.get(), classEntries(path)) != ERROR_SUCCESS) return SELFREG_E_CLASS;
    if (write(machine.get(), typeLibEntries(path, helpDir)) != ERROR_SUCCESS) return SELFREG_E_TYPELIB;
  }
  return S_OK;
}

HRESULT unregisterAll(const RegistrationChoices& choices) {
  // Let the per-user type-library call take away what it recorded, then remove whatever of
  // ours is left in each hive this process may write (entries written by hand, or a library
  // that was registered from a file now gone).
  auto forUser = choices.perUserTypeLibCall ? oleautFunction<UnregisterForUserFn>("UnRegisterTypeLibForUser") : nullptr;
  if (forUser) forUser(LIBID_Tray, typelib::kMajor, typelib::kMinor, typelib::kLcid, SYS_WIN32);
  UniqueRegKey machine;
  if (choices.machineWhereWritable && openMachineClasses(machine)) removeOwned(machine.get());
  UniqueRegKey user;
  if (openUserClasses(user)) removeOwned(user.get());
  // Whatever could not be removed (machine-wide entries without the right to write there)
  // leaves the class registered: say so rather than report success.
  return whatRemains();
}

}  // namespace

HRESULT registerServer(const std::wstring& modulePath, const RegistrationChoices& choices) {
  return guarded([&] {
    ComScope com;  // the caller may run us on a bare thread
    return registerAll(modulePath, choices);
  });
}

HRESULT unregisterServer(const RegistrationChoices& choices) {
  return guarded([&] {
    ComScope com;
    return unregisterAll(choices);
  });
}

}  // namespace nw::tray
