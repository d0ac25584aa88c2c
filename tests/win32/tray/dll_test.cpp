// Perchlight.dll as a client sees it, loaded by path from the program folder: its exports,
// version resource and type library, the class factory and unload count, the properties and
// methods through the vtable and through IDispatch, and events from its hidden window.
#include <gtest/gtest.h>
#include <windows.h>
#include <olectl.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "TraySupport.h"

using namespace traytest;
using namespace nw::tray;

namespace {

// Fixture for the tests below: each one gets a COM apartment and a loaded library of its own, and
// both outlive the locals of the test body. Interface pointers held in a body are therefore
// released while the DLL's code is still mapped; one kept beyond the body would call into a
// library that may be gone.
class DllTest : public ::testing::Test {
 protected:
  // Declared before the library on purpose: members are built in this order and destroyed in
  // reverse, so the library object goes first and the apartment last.
  ComApartment com;
  Library dll{distDllPath()};
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so the bodies use dll without
    // checking it again.
    ASSERT_TRUE(SUCCEEDED(com.hr()));
    ASSERT_NE(dll.get(), nullptr) << "cannot load the DLL from the dist folder";
  }
};

// ---- exports --------------------------------------------------------------------------------

TEST_F(DllTest, ExportsByNameAndOrdinal) {
  // The ordinals are part of the contract as much as the names, so each pair is looked up both
  // ways and must lead to one address.
  struct Export { WORD ordinal; const char* name; };
  const Export exports[] = {{1, "DllCanUnloadNow"}, {2, "DllGetClassObject"}, {3, "DllRegisterServer"},
                            {4, "DllUnregisterServer"}};
  for (const Export& e : exports) {
    SCOPED_TRACE(e.name);
    FARPROC byName = GetProcAddress(dll.get(), e.name);
    // MAKEINTRESOURCEA puts the ordinal in the low word of the pointer with the rest zero, which
    // is how GetProcAddress tells an ordinal from a name.
    FARPROC byOrdinal = GetProcAddress(dll.get(), MAKEINTRESOURCEA(e.ordinal));
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName, byOrdinal);
  }
  // Nothing else is exported: the PE export directory has exactly these four, from ordinal 1.
  auto* base = reinterpret_cast<const BYTE*>(dll.get());
  // A module handle is the address at which the image is mapped, so its headers can be read in
  // place. The addresses in them are relative to that base and have to be added to it.
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  // An image without exports has 0 here, and the cast below would then read the DOS header as an
  // export directory.
  ASSERT_NE(dir.VirtualAddress, 0u);
  auto* exp = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
  EXPECT_EQ(exp->Base, 1u);
  // This counts slots of the address table, not names, so a function exported by ordinal alone or
  // a gap in the ordinals would raise it above 4 even if the name count stayed right.
  EXPECT_EQ(exp->NumberOfFunctions, 4u);
  EXPECT_EQ(exp->NumberOfNames, 4u);
  // The name stored in the export directory is set when the DLL is built, so renaming the file on
  // disk would not change it.
  EXPECT_STREQ(reinterpret_cast<const char*>(base + exp->Name), "Perchlight.dll");
}

// ---- version resource ---------------------------------------------------------------------

// The fixed block of a file's version resource, empty when it has none.
std::vector<BYTE> versionBlock(const std::wstring& path) {
  // GetFileVersionInfoSizeW only sets this to 0; nothing reads it afterwards.
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  std::vector<BYTE> block(size);
  // With size 0 the first test already decides, and GetFileVersionInfoW is not called on an empty
  // buffer. A failed read also ends as an empty vector, so callers have one condition to check.
  if (size == 0 || !GetFileVersionInfoW(path.c_str(), 0, size, block.data())) block.clear();
  return block;
}

TEST_F(DllTest, VersionResource) {
  std::wstring path = distDllPath();
  // VerQueryValueW returns pointers into this buffer and copies nothing, so the vector must stay
  // alive and unchanged while fixed, translation and value are in use.
  std::vector<BYTE> block = versionBlock(path);
  ASSERT_FALSE(block.empty());

  // The product's version, as the build sets it for every file of the product; the one before
  // 1.1 said 1.0.0.0 in every file.
  const DWORD versionMS = (NW_VERSION_MAJOR << 16) | NW_VERSION_MINOR;
  const DWORD versionLS = (NW_VERSION_PATCH << 16) | NW_VERSION_TWEAK;
  ASSERT_GT(std::make_pair(versionMS, versionLS), std::make_pair(DWORD{0x00010000u}, DWORD{0u}));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT len = 0;
  // The query for the root returns the fixed block, the binary form of the version; the texts
  // checked further down are stored separately and could differ from it.
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &len));
  EXPECT_EQ(fixed->dwFileVersionMS, versionMS);
  EXPECT_EQ(fixed->dwFileVersionLS, versionLS);
  EXPECT_EQ(fixed->dwProductVersionMS, versionMS);
  EXPECT_EQ(fixed->dwProductVersionLS, versionLS);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
  EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));

  WORD* translation = nullptr;
  // The translation table is a list of pairs of 16-bit values, language then code page, and its
  // length is given in bytes. At least 4 bytes are needed before both halves of the first pair may
  // be read.
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &len));
  ASSERT_GE(len, 4u);
  EXPECT_EQ(translation[0], 0x0409);
  EXPECT_EQ(translation[1], 0x04B0);

  // The texts sit under a key made of the translation pair checked above, 0x0409 and 0x04B0
  // written together as 040904B0. If the resource's language changes, the queries here and in the
  // next test must change with it.
  struct Entry { const wchar_t* name; const wchar_t* value; };
  const Entry entries[] = {
      {L"FileVersion", NW_VERSION_TEXT},  {L"ProductVersion", NW_VERSION_TEXT},
      {L"InternalName", L"Perchlight"},   {L"OriginalFilename", L"Perchlight.dll"},
      {L"CompanyName", L"Kestrelby"},     {L"ProductName", L"Perchlight"},
      {L"OLESelfRegister", L""},
  };
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.name);
    std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + e.name;
    wchar_t* value = nullptr;
    UINT chars = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &chars));
    // For string values the length counts characters. A null pointer or a length of 0 is taken as
    // an empty text, so the pointer is not read in that case.
    std::wstring got = value && chars ? std::wstring(value) : std::wstring();
    EXPECT_EQ(got, e.value);
  }
}

// The program beside it carries the same version, in its fixed block and its texts.
TEST_F(DllTest, TheProgramBesideItCarriesTheSameVersion) {
  std::wstring exe = distDllPath();
  // Cuts the file name but keeps the separator: in C:\dist\Perchlight.dll the last one is at index
  // 7, so 8 characters remain. Without a separator npos + 1 wraps to 0 and the bare program name
  // is left.
  exe.resize(exe.find_last_of(L"\\/") + 1);
  exe += L"Nudgewell.exe";
  // Both buffers are named variables because p and l will point into them until the end of the
  // test.
  std::vector<BYTE> program = versionBlock(exe), library = versionBlock(distDllPath());
  ASSERT_FALSE(program.empty());
  ASSERT_FALSE(library.empty());
  VS_FIXEDFILEINFO *p = nullptr, *l = nullptr;
  UINT len = 0;
  ASSERT_TRUE(VerQueryValueW(program.data(), L"\\", reinterpret_cast<void**>(&p), &len));
  ASSERT_TRUE(VerQueryValueW(library.data(), L"\\", reinterpret_cast<void**>(&l), &len));
  // The two files are compared with each other here, so a program and a library from different
  // builds are noticed even when each is consistent in itself.
  EXPECT_EQ(p->dwFileVersionMS, l->dwFileVersionMS);
  EXPECT_EQ(p->dwFileVersionLS, l->dwFileVersionLS);
  EXPECT_EQ(p->dwProductVersionMS, l->dwProductVersionMS);
  EXPECT_EQ(p->dwProductVersionLS, l->dwProductVersionLS);
  for (const wchar_t* name : {L"FileVersion", L"ProductVersion"}) {
    wchar_t* value = nullptr;
    UINT chars = 0;
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    ASSERT_TRUE(VerQueryValueW(program.data(), query.c_str(), reinterpret_cast<void**>(&value), &chars)) << name;
    EXPECT_EQ(std::wstring(value && chars ? value : L""), NW_VERSION_TEXT) << name;
  }
}

// ---- class factory and unloading ----------------------------------------------------------

TEST_F(DllTest, ClassObjectOnlyForPerchlight) {
  auto getClassObject = dll.entry<GetClassObjectFn>("DllGetClassObject");
  ASSERT_NE(getClassObject, nullptr);
  const CLSID foreign = {0x8EAD24E9, 0xC1DD, 0x11D4, {0xB2, 0x3E, 0x00, 0x50, 0xBA, 0x89, 0x39, 0x2C}};
  // An interface id and the type library's id are in the list because all of these are plain GUIDs
  // of one type: the compiler would accept them, so the refusal has to come from the comparison at
  // run time.
  const CLSID* refused[] = {&foreign, &CLSID_NULL, &IID__Perchlight, &LIBID_Tray};
  for (const CLSID* clsid : refused) {
    // Starts as a non-null value so that the null check below proves the call cleared it; a
    // pointer that began as null would pass even if the call never wrote to it.
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(getClassObject(*clsid, IID_IClassFactory, &p), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(p, nullptr);
  }
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(getClassObject(CLSID_Perchlight, IID_IClassFactory, factory.putVoid()), S_OK);
  ComPtr<IUnknown> object;
  ComPtr<IUnknown> outer(factory.get());  // any non-null outer
  // IUnknown is the one interface COM lets an aggregating caller ask for, so the refusal here can
  // only be about the outer object, not about the interface requested.
  EXPECT_EQ(factory->CreateInstance(outer.get(), IID_IUnknown, object.putVoid()), CLASS_E_NOAGGREGATION);
  // Here the class is right and there is no outer object, but the new object does not answer
  // IClassFactory.
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, object.putVoid()), E_NOINTERFACE);
}

// Each stage drops everything except one kind of holder before asking DllCanUnloadNow, so an
// S_FALSE can be traced to that holder. The order of the resets matters: releasing one later would
// hide whether the other counts.
TEST_F(DllTest, CanUnloadNowFollowsObjectsFactoriesAndLocks) {
  auto canUnload = dll.entry<NoArgsFn>("DllCanUnloadNow");
  auto getClassObject = dll.entry<GetClassObjectFn>("DllGetClassObject");
  ASSERT_NE(canUnload, nullptr);
  // Nothing of the DLL is in use yet. Without this starting point a later S_FALSE could come from
  // something the test did not make.
  ASSERT_EQ(canUnload(), S_OK);

  // Most clients keep a class factory without locking the server and create from it later:
  // a factory that is held keeps the code in use by itself.
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(getClassObject(CLSID_Perchlight, IID_IClassFactory, factory.putVoid()), S_OK);
  EXPECT_EQ(canUnload(), S_FALSE);
  ComPtr<_Perchlight> first, second;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID__Perchlight, first.putVoid()), S_OK);
  EXPECT_EQ(canUnload(), S_FALSE);
  ASSERT_EQ(factory->CreateInstance(nullptr, IID__Perchlight, second.putVoid()), S_OK);
  // Two calls to the factory give two separate objects, not one shared object.
  EXPECT_NE(static_cast<void*>(first.get()), static_cast<void*>(second.get()));
  factory.reset();
  first.reset();
  EXPECT_EQ(canUnload(), S_FALSE);  // one object still alive

  // An enumerator handed out by an object keeps the code in use as well.
  ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(second.as(IID_IConnectionPointContainer, container), S_OK);
  ComPtr<IEnumConnectionPoints> points;
  ASSERT_EQ(container->EnumConnectionPoints(points.put()), S_OK);
  // After this and the next line the enumerator is the only pointer the test still holds, which is
  // what makes the S_FALSE below its doing.
  container.reset();
  second.reset();
  EXPECT_EQ(canUnload(), S_FALSE);
  points.reset();
  EXPECT_EQ(canUnload(), S_OK);

  // A lock outlives the factory that took it; every reference the factory hands out counts.
  ASSERT_EQ(getClassObject(CLSID_Perchlight, IID_IClassFactory, factory.putVoid()), S_OK);
  ASSERT_EQ(factory->LockServer(TRUE), S_OK);
  ComPtr<IUnknown> asUnknown;
  ASSERT_EQ(factory.as(IID_IUnknown, asUnknown), S_OK);
  factory.reset();
  EXPECT_EQ(canUnload(), S_FALSE);  // the lock and the factory's other reference
  // A factory pointer is needed again to undo the lock, so it is taken from the remaining IUnknown
  // before that one is released.
  ASSERT_EQ(asUnknown.as(IID_IClassFactory, factory), S_OK);
  asUnknown.reset();
  // The locks must balance: a missing unlock would leave the count raised and the final S_OK could
  // not be reached.
  ASSERT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(canUnload(), S_FALSE);  // the factory itself
  factory.reset();
  EXPECT_EQ(canUnload(), S_OK);
}

// ---- interfaces -----------------------------------------------------------------------------

TEST_F(DllTest, QueryInterfaceAnswersExactlyItsInterfaces) {
  ComPtr<_Perchlight> tray;
  ASSERT_EQ(createFromLibrary(dll, tray), S_OK);
  // COM fixes one pointer per object for IUnknown only. Other interfaces of the same object may
  // sit at other addresses, so identity is compared through this one.
  ComPtr<IUnknown> identity;
  ASSERT_EQ(tray.as(IID_IUnknown, identity), S_OK);

  const IID* answered[] = {&IID_IUnknown, &IID_IDispatch, &IID__Perchlight, &IID_IConnectionPointContainer,
                           &IID_IProvideClassInfo, &IID_ISupportErrorInfo};
  for (const IID* iid : answered) {
    // Holds whichever interface was asked for; typing it as IUnknown works because every COM
    // interface begins with the three IUnknown methods.
    ComPtr<IUnknown> p;
    EXPECT_EQ(tray->QueryInterface(*iid, p.putVoid()), S_OK);
    // Every interface leads back to the same identity.
    ComPtr<IUnknown> back;
    ASSERT_EQ(p.as(IID_IUnknown, back), S_OK);
    EXPECT_EQ(back.get(), identity.get());
  }
  // Some of these are near misses. The events interface is the one the object calls on its
  // subscribers and does not answer itself, the connection point is reached through its container,
  // and IProvideClassInfo2 extends an interface that is answered.
  const IID* refused[] = {&DIID___Perchlight,     &IID_IConnectionPoint, &IID_IClassFactory,
                          &IID_IProvideClassInfo2, &IID_IPersist,         &IID_IOleObject,
                          &IID_IMarshal,          &IID_IEnumVARIANT};
  for (const IID* iid : refused) {
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(tray->QueryInterface(*iid, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
  }
}

TEST_F(DllTest, EveryOtherObjectAnswersExactlyItsOwnInterface) {
  // The class factory, the connection point and the two enumerators each answer IUnknown and
  // their one interface, through the same pointer, and nothing else.
  auto getClassObject = dll.entry<GetClassObjectFn>("DllGetClassObject");
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(getClassObject(CLSID_Perchlight, IID_IClassFactory, factory.putVoid()), S_OK);
  ComPtr<_Perchlight> tray;
  ASSERT_EQ(createFromLibrary(dll, tray), S_OK);
  ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(tray.as(IID_IConnectionPointContainer, container), S_OK);
  ComPtr<IConnectionPoint> point;
  ASSERT_EQ(container->FindConnectionPoint(DIID___Perchlight, point.put()), S_OK);
  ComPtr<IEnumConnectionPoints> points;
  ASSERT_EQ(container->EnumConnectionPoints(points.put()), S_OK);
  ComPtr<IEnumConnections> connections;
  ASSERT_EQ(point->EnumConnections(connections.put()), S_OK);

  // The own field names the one entry of the list below for which this object must say yes.
  struct Case { const char* name; IUnknown* object; const IID* own; };
  const Case cases[] = {{"class factory", factory.get(), &IID_IClassFactory},
                        {"connection point", point.get(), &IID_IConnectionPoint},
                        {"connection point enumerator", points.get(), &IID_IEnumConnectionPoints},
                        {"connection enumerator", connections.get(), &IID_IEnumConnections}};
  // Each of the four objects is asked for all nine ids, so of 36 queries exactly four may succeed.
  const IID* all[] = {&IID_IClassFactory,    &IID_IConnectionPoint,      &IID_IEnumConnectionPoints,
                      &IID_IEnumConnections, &IID_IDispatch,             &IID__Perchlight,
                      &DIID___Perchlight,    &IID_IConnectionPointContainer, &IID_IMarshal};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    void* p = nullptr;
    ASSERT_EQ(c.object->QueryInterface(IID_IUnknown, &p), S_OK);
    EXPECT_EQ(p, static_cast<void*>(c.object));
    // A successful query adds a reference that the caller owns. Keeping it would leave the object
    // alive and, for the connection point, spoil the reference arithmetic at the end of this test.
    static_cast<IUnknown*>(p)->Release();
    for (const IID* iid : all) {
      p = reinterpret_cast<void*>(1);
      HRESULT hr = c.object->QueryInterface(*iid, &p);
      if (IsEqualIID(*iid, *c.own)) {
        ASSERT_EQ(hr, S_OK);
        EXPECT_EQ(p, static_cast<void*>(c.object));
        static_cast<IUnknown*>(p)->Release();
      } else {
        EXPECT_EQ(hr, E_NOINTERFACE);
        EXPECT_EQ(p, nullptr);
      }
    }
  }
  // The connection point has an identity of its own but lives on the object's references.
  ULONG before = tray->AddRef();
  // AddRef followed by Release reads the count without changing it. With n references at the
  // start, before is n + 1; the point's AddRef raises the tray's count to n + 1, so the next
  // AddRef returns n + 2, which is before + 1.
  tray->Release();
  point->AddRef();
  EXPECT_EQ(tray->AddRef(), before + 1);
  tray->Release();
  point->Release();
  EXPECT_EQ(tray->AddRef(), before);
  tray->Release();
}

TEST_F(DllTest, ReferenceCountsBalance) {
  ComPtr<_Perchlight> tray;
  ASSERT_EQ(createFromLibrary(dll, tray), S_OK);
  // The ComPtr holds the only reference of a new object, so the first AddRef must report 2.
  EXPECT_EQ(tray->AddRef(), 2u);
  EXPECT_EQ(tray->Release(), 1u);
  ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(tray.as(IID_IConnectionPointContainer, container), S_OK);
  ComPtr<IConnectionPoint> point;
  ASSERT_EQ(container->FindConnectionPoint(DIID___Perchlight, point.put()), S_OK);
  point.reset();
  container.reset();
  // The container and the point have both been released, so reading 2 again shows that handing out
  // either of them left no reference behind.
  EXPECT_EQ(tray->AddRef(), 2u);
  EXPECT_EQ(tray->Release(), 1u);
}

TEST_F(DllTest, ClassInfoAndErrorInfoSupport) {
  ComPtr<_Perchlight> tray;
  ASSERT_EQ(createFromLibrary(dll, tray), S_OK);
  ComPtr<IProvideClassInfo> provide;
  ASSERT_EQ(tray.as(IID_IProvideClassInfo, provide), S_OK);
  ComPtr<ITypeInfo> info;
  ASSERT_EQ(provide->GetClassInfo(info.put()), S_OK);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->typekind, TKIND_COCLASS);
  EXPECT_TRUE(IsEqualGUID(attr->guid, CLSID_Perchlight));
  // The TYPEATTR belongs to the type information and has to be given back through the same
  // ITypeInfo while that is still held.
  info->ReleaseTypeAttr(attr);

  ComPtr<ISupportErrorInfo> support;
  ASSERT_EQ(tray.as(IID_ISupportErrorInfo, support), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID__Perchlight), S_OK);
  // S_FALSE is a success code, so a SUCCEEDED test could not tell this answer from the one above;
  // both are compared exactly.
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IConnectionPointContainer), S_FALSE);
}

// ---- properties -----------------------------------------------------------------------------

long iconOf(_Perchlight* tray) {
  // The checks are EXPECT because gtest's ASSERT needs a function returning void. A wrong type is
  // therefore reported, but the function still returns whatever the variant holds.
  Variant v;
  EXPECT_EQ(tray->get_Icon(v.get()), S_OK);
  EXPECT_EQ(V_VT(v.get()), VT_I4);
  return V_I4(v.get());
}

std::wstring toolTipOf(_Perchlight* tray) {
  Variant v;
  EXPECT_EQ(tray->get_ShowToolTip(v.get()), S_OK);
  EXPECT_EQ(V_VT(v.get()), VT_BSTR);
  // The length comes from the BSTR itself, so a null character inside the text would not cut it
  // short. Any other type gives a question mark instead of reading the union as a string pointer.
  return V_VT(v.get()) == VT_BSTR ? std::wstring(V_BSTR(v.get()), SysStringLen(V_BSTR(v.get()))) : L"?";
}

std::wstring lastErrorDescription() {
  ComPtr<IErrorInfo> info;
  // GetErrorInfo hands over the thread's error object and clears it, so a second call finds
  // nothing. Callers clear it with SetErrorInfo before the call under test; otherwise an older
  // error could pass for the new one.
  if (GetErrorInfo(0, info.put()) != S_OK || !info) return L"<none>";
  Bstr text;
  info->GetDescription(text.put());
  return text.get() ? text.get() : L"";
}

TEST_F(DllTest, NewObjectDefaults) {
  ComPtr<_Perchlight> tray;
  ASSERT_EQ(createFromLibrary(dll, tray), S_OK);
  // A new object already answers both properties in their final types, a long and a BSTR, before
  // anything has been put.
  EXPECT_EQ(iconOf(tray.get()), 0);
  EXPECT_EQ(toolTipOf(tray.get()), L"Tooltip");
}

TEST_F(DllTest, IconPutByVariantKind) {
  // The number field is a double for every kind of variant; it holds each value in the table
  // exactly, including the ends of the 32-bit range and the halves next to them.
  struct Case {
    const char* name;
    VARTYPE vt;
    const wchar_t* text;
    double number;
    long expected;  // lIcon afterwards, starting from 77
  };
  // An expected 77 means the value was ignored, which is not an error: put_Icon still returns
  // S_OK. The lowest long is written as -2147483647L - 1 because 2147483648 does not fit a 32-bit
  // long before the minus sign is applied.
  const Case cases[] = {
      {"text that reads as a number", VT_BSTR, L"12", 0, 12},
      {"text that does not", VT_BSTR, L"abc", 0, 77},
      {"empty text", VT_BSTR, L"", 0, 77},
      {"empty variant counts as 0", VT_EMPTY, nullptr, 0, 0},
      {"a double rounds", VT_R8, nullptr, 41.6, 42},
      {"a Boolean true", VT_BOOL, nullptr, 0, -1},
      {"Null is not numeric", VT_NULL, nullptr, 0, 77},
      {"a date is not numeric", VT_DATE, nullptr, 40000, 77},
      {"the largest unsigned that fits", VT_UI4, nullptr, 2147483647.0, 2147483647},
      {"a 64-bit integer at the bottom of the range", VT_I8, nullptr, -2147483648.0, -2147483647L - 1},
      {"a half below the range rounds to even, into it", VT_R8, nullptr, -2147483648.5, -2147483647L - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComPtr<_Perchlight> tray;
    ASSERT_EQ(createFromLibrary(dll, tray), S_OK);
    // The starting icon is 77, not the default 0, since an ignored value would otherwise look the
    // same as the empty variant that counts as 0.
    Variant start;
    V_VT(start.get()) = VT_I4;
    V_I4(start.get()) = 77;
    ASSERT_EQ(tray->put_Icon(*start.get()), S_OK);

    Variant v;
    // The type tag decides which member of the union is valid, so only the matching line below
    // writes one. VT_EMPTY and VT_NULL carry no value and match none of them.
    V_VT(v.get()) = c.vt;
    if (c.vt == VT_BSTR) V_BSTR(v.get()) = SysAllocString(c.text);
    if (c.vt == VT_R8) V_R8(v.get()) = c.number;
    if (c.vt == VT_DATE) V_DATE(v.get()) = c.number;
    if (c.vt == VT_BOOL) V_BOOL(v.get()) = VARIANT_TRUE;
    if (c.vt == VT_UI4) V_UI4(v.get()) = static_cast<ULONG>(c.number);
    if (c.vt == VT_I8) V_I8(v.get()) = static_cast<LONGLONG>(c.number);
    EXPECT_EQ(tray->put_Icon(*v.get()), S_OK);
    EXPECT_EQ(iconOf(tray.get()), c.expected);
  }
}

TEST_F(DllTest, IconPutByReferenceReadsThrough) {
  ComPtr<_Perchlight> tray;
  ASSERT_EQ(createFromLibrary(dll, tray), S_OK);
  // The variant carries only the address of this variable, so it has to live until the call
  // returns; there is nothing in the variant to free.
  LONG target = 1234;
  VARIANT byRef;
  VariantInit(&byRef);
  V_VT(&byRef) = VT_I4 | VT_BYREF;
  V_I4REF(&byRef) = &target;
  EXPECT_EQ(tray->put_Icon(byRef), S_OK);
  EXPECT_EQ(iconOf(tray.get()), 1234);
}

TEST_F(DllTest, IconPutOverflowFailsAndKeepsTheIcon) {
  // All of these have a numeric form but fall outside a 32-bit long, and unlike text that is no
  // number they are an error. Rounding comes before the range check: 2147483647.5 becomes
  // 2147483648, one past the top.
  struct Case { const char* name; VARTYPE vt; double number; const wchar_t* text; };
  // The class checks the range itself: some runtimes turn an unsigned 0xFFFFFFFF into -1
  // without an error.
  const Case cases[] = {{"large double", VT_R8, 1e10, nullptr},
                        {"large text", VT_BSTR, 0, L"99999999999"},
                        {"unsigned 0xFFFFFFFF", VT_UI4, 4294967295.0, nullptr},
                        {"unsigned 0x80000000", VT_UI4, 2147483648.0, nullptr},
                        {"64-bit one past the top", VT_I8, 2147483648.0, nullptr},
                        {"64-bit one below the bottom", VT_I8, -2147483649.0, nullptr},
                        {"unsigned 64-bit at its largest", VT_UI8, 18446744073709551615.0, nullptr},
                        {"a half above the range rounds to even, out of it", VT_R8, 2147483647.5, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComPtr<_Perchlight> tray;
    ASSERT_EQ(createFromLibrary(dll, tray), S_OK);
    Variant five;
    V_VT(five.get()) = VT_I4;
    V_I4(five.get()) = 5;
    ASSERT_EQ(tray->put_Icon(*five.get()), S_OK);
    Variant v;
    V_VT(v.get()) = c.vt;
    // The unsigned 64-bit case writes ~0ULL instead of casting the table's number: a double cannot
    // hold 18446744073709551615 and rounds it up to 2 to the power of 64, which is out of range
    // for the cast.
    if (c.vt == VT_R8) V_R8(v.get()) = c.number;
    else if (c.vt == VT_UI4) V_UI4(v.get()) = static_cast<ULONG>(c.number);
    else if (c.vt == VT_I8) V_I8(v.get()) = static_cast<LONGLONG>(c.number);
    else if (c.vt == VT_UI8) V_UI8(v.get()) = ~0ULL;
    else V_BSTR(v.get()) = SysAllocString(c.text);
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(tray->put_Icon(*v.get()), DISP_E_OVERFLOW);
    EXPECT_EQ(lastErrorDescription(), L"Overflow");
    // The 5 put beforehand is still there, so a failed put changes nothing.
    EXPECT_EQ(iconOf(tray.get()), 5);
  }
}

TEST_F(DllTest, IconPutWithPictureStoresItsHandle) {
  ComPtr<_Perchlight> tray;
  ASSERT_EQ(createFromLibrary(dll, tray), S_OK);
  // A 16 by 16 mask at one bit per pixel takes 2 bytes a row, 32 in all. The two vectors are
  // temporaries that last until the end of this statement, which is enough because CreateIcon
  // copies the bits.
  HICON icon = CreateIcon(nullptr, 16, 16, 1, 1, std::vector<BYTE>(32, 0xFF).data(), std::vector<BYTE>(32, 0).data());
  ASSERT_NE(icon, nullptr);
  PICTDESC desc{};
  desc.cbSizeofstruct = sizeof desc;
  desc.picType = PICTYPE_ICON;
  desc.icon.hicon = icon;
  ComPtr<IPictureDisp> picture;
  // TRUE makes the picture the owner of the icon and its destroyer, so the test must not call
  // DestroyIcon, and the handle is valid only as long as picture is held.
  ASSERT_EQ(OleCreatePictureIndirect(&desc, IID_IPictureDisp, TRUE, picture.putVoid()), S_OK);

  // A plain VARIANT, because it only borrows the pointers put in it below; clearing it would
  // release a reference it never took.
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = VT_DISPATCH;
  V_DISPATCH(&v) = picture.get();  // borrowed: [in] by value does not take ownership
  EXPECT_EQ(tray->put_Icon(v), S_OK);
  // Window and icon handles have only 32 significant bits even in a 64-bit process, so nothing is
  // lost in comparing them as a long.
  EXPECT_EQ(iconOf(tray.get()), static_cast<long>(reinterpret_cast<LONG_PTR>(icon)));

  // An object without a default value is not numeric: ignored.
  ComPtr<IDispatch> notAPicture;
  // The tray object itself serves as the example: it answers IDispatch but has no default value to
  // read a number from.
  ASSERT_EQ(tray.as(IID_IDispatch, notAPicture), S_OK);
  V_DISPATCH(&v) = notAPicture.get();
  EXPECT_EQ(tray->put_Icon(v), S_OK);
  EXPECT_EQ(iconOf(tray.get()), static_cast<long>(reinterpret_cast<LONG_PTR>(icon)));
}

TEST_F(DllTest, ToolTipPut) {
  ComPtr<_Perchlight> tray;
  ASSERT_EQ(createFromLibrary(dll, tray), S_OK);
  Variant text;
  *text.get() = bstrVariant(L"Double Click to Open Reminder. (Reminder by Kestrelby.)");
  ASSERT_EQ(tray->put_ShowToolTip(*text.get()), S_OK);
  EXPECT_EQ(toolTipOf(tray.get()), L"Double Click to Open Reminder. (Reminder by Kestrelby.)");

  // An empty text is accepted with S_OK and leaves the earlier tooltip in place, so a tooltip
  // cannot be removed this way.
  Variant empty;
  *empty.get() = bstrVariant(L"");
  EXPECT_EQ(tray->put_ShowToolTip(*empty.get()), S_OK);
  Variant nothing;  // VT_EMPTY reads as "" as well
  EXPECT_EQ(tray->put_ShowToolTip(*nothing.get()), S_OK);
  EXPECT_EQ(toolTipOf(tray.get()), L"Double Click to Open Reminder. (Reminder by Kestrelby.)");

  Variant number;
  V_VT(number.get()) = VT_I4;
  V_I4(number.get()) = 42;
  EXPECT_EQ(tray->put_ShowToolTip(*number.get()), S_OK);
  // A number is not refused but converted to its text form, 42 to the two characters of "42".
  EXPECT_EQ(toolTipOf(tray.get()), L"42");
}

TEST_F(DllTest, ToolTipPutWithoutTextFormFails) {
  ComPtr<_Perchlight> tray;
  ASSERT_EQ(createFromLibrary(dll, tray), S_OK);
  ComPtr<IDispatch> noDefaultValue;
  ASSERT_EQ(tray.as(IID_IDispatch, noDefaultValue), S_OK);
  struct Case { const char* name; VARTYPE vt; };
  const Case cases[] = {{"Null", VT_NULL}, {"an object without a default value", VT_DISPATCH}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = c.vt;
    if (c.vt == VT_DISPATCH) V_DISPATCH(&v) = noDefaultValue.get();  // borrowed
    // Makes sure that the error object read below was set by this very call.
    SetErrorInfo(0, nullptr);
    EXPECT_TRUE(FAILED(tray->put_ShowToolTip(v)));
    // Taking the error object also removes it from the thread, so description, source and
    // interface id are all read from this one pointer.
    ComPtr<IErrorInfo> info;
    ASSERT_EQ(GetErrorInfo(0, info.put()), S_OK);
    ASSERT_TRUE(info);
    Bstr description, source;
    GUID guid{};
    info->GetDescription(description.put());
    info->GetSource(source.put());
    // This id names the interface whose member raised the error, which lets a client match the
    // error to the call it made.
    info->GetGUID(&guid);
    EXPECT_GT(description.length(), 0u);
    EXPECT_STREQ(source.get(), L"Tray.Perchlight");
    EXPECT_TRUE(IsEqualGUID(guid, IID__Perchlight));
    // The default text is still there: the conversion failed before the stored tooltip was
    // touched.
    EXPECT_EQ(toolTipOf(tray.get()), L"Tooltip");
  }
}

TEST_F(DllTest, NullResultPointersFail) {
  ComPtr<_Perchlight> tray;
  ASSERT_EQ(createFromLibrary(dll, tray), S_OK);
  EXPECT_EQ(tray->Show(nullptr), E_POINTER);
  EXPECT_EQ(tray->Hide(nullptr), E_POINTER);
  EXPECT_EQ(tray->get_Icon(nullptr), E_POINTER);
  EXPECT_EQ(tray->get_ShowToolTip(nullptr), E_POINTER);
}

TEST_F(DllTest, SetForegroundTakesAnyHandle) {
  ComPtr<_Perchlight> tray;
  ASSERT_EQ(createFromLibrary(dll, tray), S_OK);
  EXPECT_EQ(tray->setforegrnd(0), S_OK);
  EXPECT_EQ(tray->setforegrnd(0x12345678), S_OK);  // no such window: the answer is discarded
}

// setforegrnd brings the window it is given forward: the system activates that window, which a
// hook on this thread sees whichever program holds the foreground at the moment (the tests of
// other programs run beside this one and take it now and then).
std::vector<HWND> activated;
// The system calls this for the thread while the hook is set, and wParam is the window about to be
// activated. A hook procedure has no parameter for state, hence the vector outside it. Returning
// the next hook's answer matters, as a nonzero result would stop the activation.
LRESULT CALLBACK watchActivation(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE) activated.push_back(reinterpret_cast<HWND>(wParam));
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(DllTest, SetForegroundBringsTheWindowForward) {
  // The destructor closes the windows on every way out of the test, including the early return of
  // a failed ASSERT.
  struct Window {
    HWND h;
    explicit Window(const wchar_t* title)
        : h(CreateWindowExW(0, L"STATIC", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200,
                            nullptr, nullptr, GetModuleHandleW(nullptr), nullptr)) {}
    ~Window() {
      if (h) DestroyWindow(h);
    }
  } first(L"first"), second(L"second");
  ASSERT_TRUE(first.h && second.h);
  // Handles everything queued and then waits 10 ms, ten times over, so messages that arrive up to
  // roughly 100 ms late are still dispatched.
  auto pump = [] {
    MSG m;
    for (int i = 0; i < 10; ++i) {
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
      Sleep(10);
    }
  };
  // Makes the first window active, so that bringing the second one forward is a real change of
  // activation. A window that is already active would give the hook nothing to record.
  SetActiveWindow(first.h);
  pump();
  ComPtr<_Perchlight> tray;
  ASSERT_EQ(createFromLibrary(dll, tray), S_OK);
  // Forgets earlier records; the hook is set only after this, so whatever is found later came from
  // setforegrnd or from the messages pumped after it.
  activated.clear();
  // With a null module and this thread's id the hook covers this thread alone, and its procedure
  // may live in the test program.
  HHOOK hook = SetWindowsHookExW(WH_CBT, &watchActivation, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  const HRESULT hr = tray->setforegrnd(static_cast<long>(reinterpret_cast<LONG_PTR>(second.h)));
  // Pumped before the hook is removed, because part of the activation may arrive as messages after
  // the call has returned.
  pump();
  UnhookWindowsHookEx(hook);
  EXPECT_EQ(hr, S_OK);
  // Searches the list instead of comparing all of it, since other windows of the thread may be
  // activated along the way.
  EXPECT_NE(std::find(activated.begin(), activated.end(), second.h), activated.end())
      << "the window was not brought forward";
}

// ---- IDispatch ------------------------------------------------------------------------------

DISPID idOf(IDispatch* d, const wchar_t* name) {
  // Keeps DISPID_UNKNOWN if the lookup fails, so a later Invoke with it cannot reach a member by
  // accident.
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  EXPECT_EQ(d->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK) << "name " << std::string(name, name + wcslen(name));
  return id;
}

TEST_F(DllTest, NamesMapToTheirDispids) {
  ComPtr<_Perchlight> tray;
  ASSERT_EQ(createFromLibrary(dll, tray), S_OK);
  struct Name { const wchar_t* name; DISPID id; };
  const Name names[] = {{L"Show", 0x60030002}, {L"Hide", 0x60030003}, {L"Icon", 0x68030001},
                        {L"ShowToolTip", 0x68030000}, {L"setforegrnd", 0x60030007},
                        {L"showtooltip", 0x68030000}};  // names are case-insensitive
  for (const Name& n : names) EXPECT_EQ(idOf(tray.get(), n.name), n.id);
  // This name belongs to the events interface, so the object's own dispatch interface must not
  // know it.
  LPOLESTR unknown[] = {const_cast<LPOLESTR>(L"leftBtnDblClick")};
  DISPID id = 0;
  EXPECT_EQ(tray->GetIDsOfNames(IID_NULL, unknown, 1, LOCALE_USER_DEFAULT, &id), DISP_E_UNKNOWNNAME);
  UINT count = 0;
  EXPECT_EQ(tray->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
}

TEST_F(DllTest, InvokeReachesEachMemberThroughItsSlot) {
  // Each call goes through the type library to the vtable slot it names, so a mismatch
  // between the library's offsets and the C++ declaration shows up here.
  ComPtr<_Perchlight> tray;
  ASSERT_EQ(createFromLibrary(dll, tray), S_OK);

  // ShowToolTip put, then get, by name.
  DISPID tip = idOf(tray.get(), L"ShowToolTip");
  Variant arg;
  *arg.get() = bstrVariant(L"from Invoke");
  // Automation requires the new value of a property put to be a named argument with this special
  // id. The two counts in DISPPARAMS say one argument in total, one of them named; leaving out the
  // name makes the put fail.
  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS put{arg.get(), &putId, 1, 1};
  ASSERT_EQ(tray->Invoke(tip, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(toolTipOf(tray.get()), L"from Invoke");
  // An empty argument list, shared by both property gets and by the last call of this test, which
  // leaves out a required argument.
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  Variant got;
  ASSERT_EQ(tray->Invoke(tip, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, got.get(), nullptr, nullptr), S_OK);
  ASSERT_EQ(V_VT(got.get()), VT_BSTR);
  EXPECT_STREQ(V_BSTR(got.get()), L"from Invoke");

  // Icon put and get.
  DISPID icon = idOf(tray.get(), L"Icon");
  Variant number;
  V_VT(number.get()) = VT_I4;
  V_I4(number.get()) = 321;
  // The same putId serves again, since it marks the role of the argument and not the property.
  DISPPARAMS putIcon{number.get(), &putId, 1, 1};
  ASSERT_EQ(tray->Invoke(icon, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &putIcon, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(iconOf(tray.get()), 321);
  Variant iconGot;
  ASSERT_EQ(tray->Invoke(icon, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, iconGot.get(), nullptr, nullptr), S_OK);
  EXPECT_EQ(V_VT(iconGot.get()), VT_I4);
  EXPECT_EQ(V_I4(iconGot.get()), 321);

  // Show and Hide go through the same path; the class tests check them against a recording
  // shell, so nothing here touches the real notification area.

  // setforegrnd takes its one argument.
  Variant hwn;
  V_VT(hwn.get()) = VT_I4;
  V_I4(hwn.get()) = 0;
  // An ordinary method argument is positional, so there is no list of named ids and their count is
  // 0.
  DISPPARAMS one{hwn.get(), nullptr, 1, 0};
  EXPECT_EQ(tray->Invoke(idOf(tray.get(), L"setforegrnd"), IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &one,
                         nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(tray->Invoke(idOf(tray.get(), L"setforegrnd"), IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none,
                         nullptr, nullptr, nullptr), DISP_E_BADPARAMCOUNT);
}

TEST_F(DllTest, InvokeReportsAFailedPutAsAnException) {
  ComPtr<_Perchlight> tray;
  ASSERT_EQ(createFromLibrary(dll, tray), S_OK);
  // Null has no text form, so the put behind this call fails and Invoke has to translate that
  // failure.
  Variant null;
  V_VT(null.get()) = VT_NULL;
  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS put{null.get(), &putId, 1, 1};
  // Zeroed so that strings Invoke does not fill in stay null, which SysFreeString accepts.
  EXCEPINFO excep{};
  HRESULT hr = tray->Invoke(idOf(tray.get(), L"ShowToolTip"), IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT,
                            &put, nullptr, &excep, nullptr);
  // The member's failure and its error information come back as an exception.
  EXPECT_EQ(hr, DISP_E_EXCEPTION);
  // Invoke's own result says only that the member failed; the member's HRESULT travels in scode.
  EXPECT_EQ(excep.scode, DISP_E_TYPEMISMATCH);
  EXPECT_NE(excep.bstrDescription, nullptr);
  EXPECT_STREQ(excep.bstrSource, L"Tray.Perchlight");
  // The strings of an EXCEPINFO belong to the caller once Invoke has returned, so all three are
  // freed here.
  SysFreeString(excep.bstrSource);
  SysFreeString(excep.bstrDescription);
  SysFreeString(excep.bstrHelpFile);
  EXPECT_EQ(toolTipOf(tray.get()), L"Tooltip");
  // The interface id parameter of Invoke is reserved and has to be IID_NULL; anything else is
  // refused, here with the id of Show.
  EXPECT_EQ(tray->Invoke(0x60030002, IID_IDispatch, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &put, nullptr, nullptr,
                         nullptr), DISP_E_UNKNOWNINTERFACE);
}

// ---- the hidden window and events ---------------------------------------------------------

TEST_F(DllTest, HiddenWindowIsAnUnshownTopLevelToolWindow) {
  // Taken before the object is made, so that newHiddenWindow can pick out the window that came
  // with it.
  auto before = hiddenWindowsOfThisThread();
  ComPtr<_Perchlight> tray;
  ASSERT_EQ(createFromLibrary(dll, tray), S_OK);
  HWND hwnd = newHiddenWindow(before);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_FALSE(IsWindowVisible(hwnd));
  EXPECT_EQ(windowText(hwnd), L"");
  EXPECT_EQ(GetParent(hwnd), nullptr);
  EXPECT_EQ(GetAncestor(hwnd, GA_PARENT), GetDesktopWindow());  // top level, not message-only
  EXPECT_TRUE(GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  EXPECT_FALSE(GetWindowLongW(hwnd, GWL_STYLE) & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
  // The label is looked for among the children of the hidden window, by window class and with any
  // title; its text is then checked separately.
  HWND label = FindWindowExW(hwnd, nullptr, L"STATIC", nullptr);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(windowText(label), L"This form is invicible and manage the messages");

  // A close request from outside does not end the object's window.
  SendMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(hwnd));
  tray.reset();
  EXPECT_FALSE(IsWindow(hwnd));  // the window lives exactly as long as the object
}

TEST_F(DllTest, DoubleClickReportReachesEverySubscriber) {
  auto before = hiddenWindowsOfThisThread();
  ComPtr<_Perchlight> tray;
  ASSERT_EQ(createFromLibrary(dll, tray), S_OK);
  HWND hwnd = newHiddenWindow(before);
  ASSERT_NE(hwnd, nullptr);

  auto first = RecordingSink::make();
  auto second = RecordingSink::make();
  DWORD c1 = advise(tray.get(), first.get());
  DWORD c2 = advise(tray.get(), second.get());
  ASSERT_NE(c1, 0u);
  ASSERT_NE(c2, 0u);
  EXPECT_NE(c1, c2);

  // SendMessageW to a window of the same thread calls its procedure directly, so the events have
  // been delivered by the time it returns and no message loop is needed. The lParam selects the
  // event: 0x203 gives leftBtnDblClick, and 0x205 below gives rigthBtnUp.
  SendMessageW(hwnd, WM_MOUSEMOVE, 1, 0x203);
  for (RecordingSink* sink : {first.get(), second.get()}) {
    ASSERT_EQ(sink->heard, std::vector<DISPID>{DISPID_leftBtnDblClick});
    // The event arrives as a plain method call without arguments.
    EXPECT_EQ(sink->flags[0], DISPATCH_METHOD);
    EXPECT_EQ(sink->argCounts[0], 0u);
  }

  // A subscriber that has left hears nothing more; the other still does.
  ASSERT_EQ(unadvise(tray.get(), c1), S_OK);
  // A cookie works once: leaving a second time is an error and must not disturb the other
  // subscriber.
  EXPECT_EQ(unadvise(tray.get(), c1), CONNECT_E_NOCONNECTION);
  SendMessageW(hwnd, WM_MOUSEMOVE, 1, 0x205);
  EXPECT_EQ(first->heard.size(), 1u);
  EXPECT_EQ(second->heard, (std::vector<DISPID>{DISPID_leftBtnDblClick, DISPID_rigthBtnUp}));
  ASSERT_EQ(unadvise(tray.get(), c2), S_OK);
  EXPECT_EQ(first->refs(), 1u);  // the object let go of both
  EXPECT_EQ(second->refs(), 1u);
}

TEST_F(DllTest, ConnectionPointBookkeeping) {
  ComPtr<_Perchlight> tray;
  ASSERT_EQ(createFromLibrary(dll, tray), S_OK);
  ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(tray.as(IID_IConnectionPointContainer, container), S_OK);
  ComPtr<IConnectionPoint> point;
  EXPECT_EQ(container->FindConnectionPoint(IID_IDispatch, point.put()), CONNECT_E_NOCONNECTION);
  ASSERT_EQ(container->FindConnectionPoint(DIID___Perchlight, point.put()), S_OK);
  IID iid{};
  ASSERT_EQ(point->GetConnectionInterface(&iid), S_OK);
  EXPECT_TRUE(IsEqualGUID(iid, DIID___Perchlight));
  ComPtr<IConnectionPointContainer> back;
  ASSERT_EQ(point->GetConnectionPointContainer(back.put()), S_OK);
  EXPECT_EQ(back.get(), container.get());

  // The container lists exactly this one point.
  ComPtr<IEnumConnectionPoints> points;
  ASSERT_EQ(container->EnumConnectionPoints(points.put()), S_OK);
  // Room for two although one is expected: Next then returns S_FALSE for fewer than asked, and
  // fetched says how many entries are filled in.
  IConnectionPoint* listed[2] = {};
  ULONG fetched = 0;
  EXPECT_EQ(points->Next(2, listed, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 1u);
  EXPECT_EQ(listed[0], point.get());
  // Pointers from an enumerator come with a reference of their own, which the caller must release.
  listed[0]->Release();

  // A sink that answers neither the events interface nor IDispatch cannot subscribe.
  DWORD cookie = 123;
  // The enumerator stands in as the unsuitable sink, as it answers nothing beyond IUnknown and its
  // own interface. The cookie starts at 123 to show that a failed Advise sets it to 0.
  EXPECT_EQ(point->Advise(points.get(), &cookie), CONNECT_E_CANNOTCONNECT);
  EXPECT_EQ(cookie, 0u);

  auto a = RecordingSink::make();
  auto b = RecordingSink::make();
  DWORD ca = 0, cb = 0;
  ASSERT_EQ(point->Advise(a.get(), &ca), S_OK);
  ASSERT_EQ(point->Advise(b.get(), &cb), S_OK);
  ComPtr<IEnumConnections> connections;
  ASSERT_EQ(point->EnumConnections(connections.put()), S_OK);
  CONNECTDATA data[3] = {};
  ASSERT_EQ(connections->Next(3, data, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);
  std::vector<DWORD> cookies;
  for (ULONG i = 0; i < fetched; ++i) {
    cookies.push_back(data[i].dwCookie);
    // Each entry carries a reference on its sink; without this release the counts at the end of
    // the test would be 2 and not 1.
    data[i].pUnk->Release();
  }
  // The connections are listed in the order in which they were made.
  EXPECT_EQ(cookies, (std::vector<DWORD>{ca, cb}));
  ASSERT_EQ(connections->Reset(), S_OK);
  // Two connections exist, so skipping both succeeds and stands at the end; one more step has
  // nothing to pass over and returns S_FALSE.
  EXPECT_EQ(connections->Skip(2), S_OK);
  EXPECT_EQ(connections->Skip(1), S_FALSE);
  ComPtr<IEnumConnections> clone;
  ASSERT_EQ(connections->Clone(clone.put()), S_OK);
  EXPECT_EQ(clone->Next(1, data, &fetched), S_FALSE);  // the clone keeps the position
  EXPECT_EQ(fetched, 0u);
  // Both enumerators go before the sinks are counted, so the counts show only what the connection
  // point itself still holds.
  connections.reset();
  clone.reset();

  EXPECT_EQ(point->Unadvise(ca), S_OK);
  EXPECT_EQ(point->Unadvise(cb), S_OK);
  // 0 is not a valid cookie, which is why a cookie of 0 can mean that no connection was made.
  EXPECT_EQ(point->Unadvise(0), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(a->refs(), 1u);
  EXPECT_EQ(b->refs(), 1u);
}

TEST_F(DllTest, AdviseAsksTheSinkForTheEventsInterfaceFirst) {
  struct Case { const char* name; bool answersDispatch; };
  const Case cases[] = {{"a sink that answers IDispatch too", true},
                        {"a sink that answers only the events interface", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto before = hiddenWindowsOfThisThread();
    ComPtr<_Perchlight> tray;
    ASSERT_EQ(createFromLibrary(dll, tray), S_OK);
    HWND hwnd = newHiddenWindow(before);
    ASSERT_NE(hwnd, nullptr);
    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(tray.as(IID_IConnectionPointContainer, container), S_OK);
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(DIID___Perchlight, point.put()), S_OK);

    auto sink = RecordingSink::make();
    // Set before Advise, because that call is when the sink is asked for its interfaces.
    sink->answersDispatch = c.answersDispatch;
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(sink.get(), &cookie), S_OK);
    EXPECT_NE(cookie, 0u);
    // Fatal, because front() below must not be called on an empty vector.
    ASSERT_FALSE(sink->askedFor.empty());
    EXPECT_TRUE(IsEqualGUID(sink->askedFor.front(), DIID___Perchlight));
    // The events interface answered, so IDispatch was never needed.
    EXPECT_EQ(std::count(sink->askedFor.begin(), sink->askedFor.end(), IID_IDispatch), 0);

    // The event must arrive in both cases, so a sink that refuses IDispatch is still a full
    // subscriber.
    SendMessageW(hwnd, WM_MOUSEMOVE, 1, 0x203);
    EXPECT_EQ(sink->heard, std::vector<DISPID>{DISPID_leftBtnDblClick});
    ASSERT_EQ(point->Unadvise(cookie), S_OK);
    EXPECT_EQ(sink->refs(), 1u);
  }
}

TEST_F(DllTest, ReleasingTheObjectDropsItsSubscribers) {
  ComPtr<_Perchlight> tray;
  ASSERT_EQ(createFromLibrary(dll, tray), S_OK);
  auto sink = RecordingSink::make();
  ASSERT_NE(advise(tray.get(), sink.get()), 0u);
  // One reference is the test's own and one belongs to the connection; the object's end must give
  // back the second without an Unadvise.
  EXPECT_EQ(sink->refs(), 2u);
  tray.reset();
  EXPECT_EQ(sink->refs(), 1u);
}

TEST_F(DllTest, SubscriberCallingBackWhileTheObjectGoesDoesNotEndItTwice) {
  // The object lets go of its subscribers as it goes. A subscriber whose own teardown then
  // touches the object through a pointer it kept (to leave, or to look at it) must not bring
  // the count back through 0 and end the object a second time.
  auto canUnload = dll.entry<NoArgsFn>("DllCanUnloadNow");
  ASSERT_NE(canUnload, nullptr);
  // The starting point for the last check of each round: nothing alive yet, so a wrong count at
  // the end comes from the object made here.
  ASSERT_EQ(canUnload(), S_OK);
  struct Case { const char* name; bool throughPoint; };
  const Case cases[] = {{"through the object", false}, {"through its connection point", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto before = hiddenWindowsOfThisThread();
    ComPtr<_Perchlight> tray;
    ASSERT_EQ(createFromLibrary(dll, tray), S_OK);
    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(tray.as(IID_IConnectionPointContainer, container), S_OK);
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(DIID___Perchlight, point.put()), S_OK);
    // Raw pointers without a reference, on purpose: a counted one would keep the object alive and
    // its count could not reach 0 below. They may be used only in the callback, while the object
    // is still on its way out.
    IUnknown* kept = c.throughPoint ? static_cast<IUnknown*>(point.get()) : static_cast<IUnknown*>(tray.get());
    IConnectionPoint* keptPoint = point.get();
    container.reset();

    auto sink = RecordingSink::make();
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(sink.get(), &cookie), S_OK);
    // With the container and the point released, tray holds the last reference, as both of them
    // count on the object.
    point.reset();
    bool calledBack = false;
    // Starts as S_OK, a value the check below does not accept, so it cannot pass unless the
    // callback has stored its answer.
    HRESULT leaving = S_OK;
    // Runs inside the object's final Release, when the object drops the sink. It captures the
    // locals by reference, which works because that Release happens before this round ends.
    sink->onLastRelease = [&] {
      calledBack = true;
      kept->AddRef();
      kept->Release();
      leaving = keptPoint->Unadvise(cookie);
    };
    // detach empties the ComPtr without releasing, so the explicit Release drops the test's own
    // reference. From here on sink must not be used.
    sink.detach()->Release();  // the object now holds the sink's only reference

    // detach is used so that the result of the last Release can be read; 0 means that nothing else
    // was holding the object.
    EXPECT_EQ(tray.detach()->Release(), 0u);
    EXPECT_TRUE(calledBack);
    EXPECT_EQ(leaving, CONNECT_E_NOCONNECTION);  // the object had already let it go
    EXPECT_TRUE(newHiddenWindow(before) == nullptr);
    // Compares the number of windows as well, so the object's window is gone and the callback has
    // left no other behind.
    EXPECT_EQ(hiddenWindowsOfThisThread().size(), before.size());
    EXPECT_EQ(canUnload(), S_OK);  // the object counted out once, not twice
  }
}

}  // namespace
