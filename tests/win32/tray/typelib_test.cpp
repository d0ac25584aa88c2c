// The type library Tray as embedded in Perchlight.dll, read back the way a client or a
// marshaler reads it. The expected values are written out here on their own, not taken from
// the table the library is made from.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "TraySupport.h"

using namespace traytest;
using namespace nw::tray;

namespace {

// A null BSTR is the API's form of an empty string, so it becomes L"" and can be compared
// directly. The length comes from SysStringLen rather than from a terminator, so a stray embedded
// null would be kept and make a comparison fail.
std::wstring text(BSTR b) { return b ? std::wstring(b, SysStringLen(b)) : std::wstring(); }

struct Doc {
  std::wstring name, help;
};

// MEMBERID_NIL asks for the name and help of the type itself, any other id for those of a member.
// The strings are copied into Doc, so the result does not depend on the BSTRs held here.
Doc docOf(ITypeInfo* info, MEMBERID id) {
  Bstr name, help;
  info->GetDocumentation(id, name.put(), help.put(), nullptr, nullptr);
  return {text(name.get()), text(help.get())};
}

// Members are destroyed in reverse order, so lib is released before com goes; keep com declared
// first.
class TypeLibTest : public ::testing::Test {
 protected:
  ComApartment com;
  ComPtr<ITypeLib> lib;
  void SetUp() override {
    // REGKIND_NONE reads the library without registering it, so the test leaves the machine's
    // registry alone. A failure here is fatal, and gtest then skips the test body.
    ASSERT_EQ(LoadTypeLibEx(distDllPath().c_str(), REGKIND_NONE, lib.put()), S_OK);
  }
  // ASSERT macros need a function returning void, so a failed lookup is only recorded here and
  // each caller asserts the pointer before using it.
  ComPtr<ITypeInfo> infoOf(REFGUID guid) {
    ComPtr<ITypeInfo> info;
    EXPECT_EQ(lib->GetTypeInfoOfGuid(guid, info.put()), S_OK);
    return info;
  }
};

// Holds copies of the TYPEATTR fields the tests compare, because the original belongs to the type
// info and must be handed back to it.
struct Attr {
  TYPEKIND kind;
  WORD flags, major, minor, funcs, impls, vft;
  GUID guid;
};

Attr attrOf(ITypeInfo* info) {
  TYPEATTR* a = nullptr;
  EXPECT_EQ(info->GetTypeAttr(&a), S_OK);
  Attr out{a->typekind, a->wTypeFlags, a->wMajorVerNum, a->wMinorVerNum, a->cFuncs, a->cImplTypes, a->cbSizeVft, a->guid};
  info->ReleaseTypeAttr(a);
  return out;
}

TEST(TypeLibResource, EmbeddedAsTypelibOneLanguageNeutral) {
  // Mapped as a data file, the DLL's resources can be searched without running its entry point.
  HMODULE data = LoadLibraryExW(distDllPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(data, nullptr);
  // Resource 1 is the one LoadTypeLibEx picks when the path names no index. FindResourceExW takes
  // the type before the name, while FindResourceW below takes the name first, hence the swapped
  // arguments.
  EXPECT_NE(FindResourceExW(data, L"TYPELIB", MAKEINTRESOURCEW(1), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL)), nullptr);
  EXPECT_EQ(FindResourceW(data, MAKEINTRESOURCEW(2), L"TYPELIB"), nullptr);
  FreeLibrary(data);
}

TEST_F(TypeLibTest, Library) {
  TLIBATTR* attr = nullptr;
  ASSERT_EQ(lib->GetLibAttr(&attr), S_OK);
  EXPECT_TRUE(IsEqualGUID(attr->guid, LIBID_Tray));
  EXPECT_EQ(attr->wMajorVerNum, 1);
  EXPECT_EQ(attr->wMinorVerNum, 0);
  EXPECT_EQ(attr->lcid, 0u);
  EXPECT_EQ(attr->syskind, SYS_WIN32);
  lib->ReleaseTLibAttr(attr);
  Bstr name, doc, helpFile;
  // Index -1 means the library itself rather than one of its types.
  ASSERT_EQ(lib->GetDocumentation(-1, name.put(), doc.put(), nullptr, helpFile.put()), S_OK);
  EXPECT_EQ(text(name.get()), L"Tray");
  EXPECT_EQ(text(doc.get()), L"Perchlight notification-area icon");
  EXPECT_EQ(text(helpFile.get()), L"");
  // The dual interface counts once: its vtable half is reached through the dispatch half and is
  // not an entry of its own. The other two are the event interface and the coclass.
  EXPECT_EQ(lib->GetTypeInfoCount(), 3u);
}

TEST_F(TypeLibTest, InterfaceAsClientsSeeIt) {
  auto info = infoOf(IID__Perchlight);
  ASSERT_TRUE(info);
  Attr a = attrOf(info.get());
  EXPECT_EQ(a.kind, TKIND_DISPATCH);
  const WORD dispatchFlags = TYPEFLAG_FHIDDEN | TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE | TYPEFLAG_FDISPATCHABLE;
  // Only the presence of these flags is checked, so extra ones pass; the vtable half is compared
  // exactly in the next test.
  EXPECT_EQ(a.flags & dispatchFlags, dispatchFlags);
  EXPECT_EQ(a.major, 1);
  EXPECT_EQ(a.minor, 0);
  EXPECT_EQ(docOf(info.get(), MEMBERID_NIL).name, L"_Perchlight");
}

struct ExpectedMember {
  const wchar_t* name;
  MEMBERID id;
  INVOKEKIND invkind;
  // Byte offset in the vtable with 4-byte pointers, so slot 7 is at 7 * 4 = 28.
  SHORT oVft;
  VARTYPE paramVt;  // VT_EMPTY: none
  VARTYPE pointee;  // for a VT_PTR result
  USHORT paramFlags;
  const wchar_t* paramName;  // read back where the library can name it
  const wchar_t* help;
};

const wchar_t kIconHelp[] = L"This is a reference to the icon to be showed";
const wchar_t kTipHelp[] = L"This is the tooltip to be showed in the tray icon (shouln't be an empty string)";
constexpr USHORT kRetval = PARAMFLAG_FOUT | PARAMFLAG_FRETVAL;

// Rows stand in vtable order, because the test uses one index for both this table and GetFuncDesc.
// IUnknown and IDispatch take slots 0 to 6, so Show starts at 28 and setforegrnd, slot 13, is at
// 52. A property has two rows with the same id, told apart by invkind. Names and help are compared
// character for character, spelling included.
const ExpectedMember kExpectedMembers[] = {
    {L"Show", 0x60030002, INVOKE_FUNC, 28, VT_PTR, VT_I2, kRetval, nullptr, L"This function shows the tray icon"},
    {L"Hide", 0x60030003, INVOKE_FUNC, 32, VT_PTR, VT_I2, kRetval, nullptr, L"This function hides the tray icon"},
    {L"Icon", 0x68030001, INVOKE_PROPERTYGET, 36, VT_PTR, VT_VARIANT, kRetval, nullptr, kIconHelp},
    {L"Icon", 0x68030001, INVOKE_PROPERTYPUT, 40, VT_VARIANT, VT_EMPTY, PARAMFLAG_FIN, nullptr, kIconHelp},
    {L"ShowToolTip", 0x68030000, INVOKE_PROPERTYGET, 44, VT_PTR, VT_VARIANT, kRetval, nullptr, kTipHelp},
    {L"ShowToolTip", 0x68030000, INVOKE_PROPERTYPUT, 48, VT_VARIANT, VT_EMPTY, PARAMFLAG_FIN, nullptr, kTipHelp},
    {L"setforegrnd", 0x60030007, INVOKE_FUNC, 52, VT_I4, VT_EMPTY, PARAMFLAG_FIN, L"hwn", L""},
};

TEST_F(TypeLibTest, InterfaceVtableHalf) {
  auto dispatch = infoOf(IID__Perchlight);
  ASSERT_TRUE(dispatch);
  HREFTYPE href = 0;
  // For a dual interface, implementation index -1 leads from the dispatch description to its
  // vtable counterpart, where offsets and HRESULT returns are visible.
  ASSERT_EQ(dispatch->GetRefTypeOfImplType(static_cast<UINT>(-1), &href), S_OK);
  ComPtr<ITypeInfo> info;
  ASSERT_EQ(dispatch->GetRefTypeInfo(href, info.put()), S_OK);

  Attr a = attrOf(info.get());
  EXPECT_EQ(a.kind, TKIND_INTERFACE);
  EXPECT_EQ(a.flags, TYPEFLAG_FHIDDEN | TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE | TYPEFLAG_FOLEAUTOMATION |
                         TYPEFLAG_FDISPATCHABLE);
  EXPECT_EQ(a.major, 1);
  EXPECT_EQ(a.minor, 0);
  EXPECT_EQ(a.funcs, 7);
  EXPECT_EQ(a.vft, 56);  // 14 slots
  EXPECT_TRUE(IsEqualGUID(a.guid, IID__Perchlight));

  // It derives from IDispatch as stdole2 (2.0) defines it.
  ASSERT_EQ(a.impls, 1);
  // Index 0 is the base interface. An HREFTYPE has meaning only for the type info that issued it,
  // so this one is resolved through info, not dispatch.
  ASSERT_EQ(info->GetRefTypeOfImplType(0, &href), S_OK);
  ComPtr<ITypeInfo> base;
  ASSERT_EQ(info->GetRefTypeInfo(href, base.put()), S_OK);
  EXPECT_TRUE(IsEqualGUID(attrOf(base.get()).guid, IID_IDispatch));
  // The IID alone does not tell which library the base was imported from, so its containing
  // library is identified too.
  ComPtr<ITypeLib> baseLib;
  UINT index = 0;
  ASSERT_EQ(base->GetContainingTypeLib(baseLib.put(), &index), S_OK);
  TLIBATTR* la = nullptr;
  ASSERT_EQ(baseLib->GetLibAttr(&la), S_OK);
  const GUID stdole = {0x00020430, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  EXPECT_TRUE(IsEqualGUID(la->guid, stdole));
  EXPECT_EQ(la->wMajorVerNum, 2);
  EXPECT_EQ(la->wMinorVerNum, 0);
  baseLib->ReleaseTLibAttr(la);

  // Fatal, because the loop indexes the table by a.funcs and would run past its end if the library
  // had more members.
  ASSERT_EQ(a.funcs, std::size(kExpectedMembers));
  for (UINT i = 0; i < a.funcs; ++i) {
    const ExpectedMember& e = kExpectedMembers[i];
    SCOPED_TRACE(testing::Message() << "slot " << (7 + i));
    FUNCDESC* f = nullptr;
    ASSERT_EQ(info->GetFuncDesc(i, &f), S_OK);
    EXPECT_EQ(f->memid, e.id);
    EXPECT_EQ(f->invkind, e.invkind);
    EXPECT_EQ(f->funckind, FUNC_PUREVIRTUAL);
    EXPECT_EQ(f->callconv, CC_STDCALL);
    EXPECT_EQ(f->oVft, e.oVft);
    EXPECT_EQ(f->elemdescFunc.tdesc.vt, VT_HRESULT);
    ASSERT_EQ(f->cParams, 1);
    const ELEMDESC& p = f->lprgelemdescParam[0];
    EXPECT_EQ(p.tdesc.vt, e.paramVt);
    // lptdesc is a union member that is meaningful only for VT_PTR; the by-value rows have nothing
    // to follow.
    if (e.paramVt == VT_PTR) {
      EXPECT_EQ(p.tdesc.lptdesc->vt, e.pointee);
    }
    EXPECT_EQ(p.paramdesc.wParamFlags, e.paramFlags);
    info->ReleaseFuncDesc(f);

    Doc d = docOf(info.get(), e.id);
    EXPECT_EQ(d.name, e.name);
    EXPECT_EQ(d.help, e.help);
    if (e.paramName) {
      // names[0] receives the member and the following entries its parameters. With room for
      // three, a second parameter would raise count to 3 and fail the check below. The caller owns
      // the returned strings, hence the loop that frees them.
      BSTR names[3] = {};
      UINT count = 0;
      ASSERT_EQ(info->GetNames(e.id, names, 3, &count), S_OK);
      ASSERT_EQ(count, 2u);
      EXPECT_EQ(text(names[0]), e.name);
      EXPECT_EQ(text(names[1]), e.paramName);
      for (UINT k = 0; k < count; ++k) SysFreeString(names[k]);
    }
  }
}

TEST_F(TypeLibTest, EventInterface) {
  auto info = infoOf(DIID___Perchlight);
  ASSERT_TRUE(info);
  Attr a = attrOf(info.get());
  EXPECT_EQ(a.kind, TKIND_DISPATCH);
  // Compared exactly, so the absence of TYPEFLAG_FDUAL is checked as well: events arrive through
  // Invoke only.
  EXPECT_EQ(a.flags, TYPEFLAG_FHIDDEN | TYPEFLAG_FNONEXTENSIBLE | TYPEFLAG_FDISPATCHABLE);
  EXPECT_EQ(a.major, 1);
  EXPECT_EQ(a.minor, 0);
  EXPECT_EQ(docOf(info.get(), MEMBERID_NIL).name, L"__Perchlight");

  struct Event { const wchar_t* name; MEMBERID id; const wchar_t* help; };
  const Event expected[] = {
      {L"leftBtnDown", 1, L"Left button down"},          {L"leftBtnUp", 2, L"Left button Up"},
      {L"leftBtnDblClick", 3, L"Left button double click"}, {L"rigthBtnDown", 4, L"Right button down"},
      {L"rigthBtnUp", 5, L"Right button up"},            {L"rigthBtnDblClick", 6, L"Right button double click"},
  };
  // A dispinterface lists IDispatch's own members first, marked restricted; the events follow.
  std::vector<Event> found;
  for (UINT i = 0; i < a.funcs; ++i) {
    FUNCDESC* f = nullptr;
    ASSERT_EQ(info->GetFuncDesc(i, &f), S_OK);
    // Skipping the restricted members is why a.funcs is not compared with the number of events;
    // found.size() is checked after the loop instead.
    if (!(f->wFuncFlags & FUNCFLAG_FRESTRICTED)) {
      EXPECT_EQ(f->funckind, FUNC_DISPATCH);
      EXPECT_EQ(f->invkind, INVOKE_FUNC);
      EXPECT_EQ(f->cParams, 0);
      EXPECT_EQ(f->elemdescFunc.tdesc.vt, VT_VOID);
      // Only the id is kept; name and help are looked up by id later.
      found.push_back({nullptr, f->memid, nullptr});
    }
    info->ReleaseFuncDesc(f);
  }
  ASSERT_EQ(found.size(), std::size(expected));
  for (std::size_t i = 0; i < found.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "event " << (i + 1));
    // Compared by position, so the order of the events counts as well as their ids.
    EXPECT_EQ(found[i].id, expected[i].id);
    Doc d = docOf(info.get(), expected[i].id);
    EXPECT_EQ(d.name, expected[i].name);
    EXPECT_EQ(d.help, expected[i].help);
  }
}

TEST_F(TypeLibTest, Coclass) {
  auto info = infoOf(CLSID_Perchlight);
  ASSERT_TRUE(info);
  Attr a = attrOf(info.get());
  EXPECT_EQ(a.kind, TKIND_COCLASS);
  EXPECT_EQ(a.flags, TYPEFLAG_FCANCREATE);
  EXPECT_EQ(a.major, 1);
  EXPECT_EQ(a.minor, 0);
  EXPECT_EQ(docOf(info.get(), MEMBERID_NIL).name, L"Perchlight");
  ASSERT_EQ(a.impls, 2);
  struct Impl { GUID iid; INT flags; };
  // A coclass has separate defaults for incoming and outgoing interfaces, so both entries carry
  // FDEFAULT. FSOURCE marks the one the object calls and the client implements.
  const Impl expected[] = {{IID__Perchlight, IMPLTYPEFLAG_FDEFAULT},
                           {DIID___Perchlight, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}};
  for (UINT i = 0; i < 2; ++i) {
    HREFTYPE href = 0;
    ASSERT_EQ(info->GetRefTypeOfImplType(i, &href), S_OK);
    ComPtr<ITypeInfo> impl;
    ASSERT_EQ(info->GetRefTypeInfo(href, impl.put()), S_OK);
    EXPECT_TRUE(IsEqualGUID(attrOf(impl.get()).guid, expected[i].iid));
    INT flags = 0;
    ASSERT_EQ(info->GetImplTypeFlags(i, &flags), S_OK);
    EXPECT_EQ(flags, expected[i].flags);
  }
}

// The identities a client compiles in, written out as text: the library, the class, its two
// interfaces and its programmatic identifier. The program's constants, the embedded library and
// the registry all have to name exactly these.
TEST_F(TypeLibTest, IdentitiesAreTheWrittenOutValues) {
  struct Identity {
    const wchar_t* text;
    GUID constant;
    const wchar_t* name;  // nullptr: the library itself
  } const identities[] = {
      {L"{8EAD24E2-C1DD-11D4-B23E-0050BA89392C}", LIBID_Tray, nullptr},
      {L"{8EAD24E7-C1DD-11D4-B23E-0050BA89392C}", CLSID_Perchlight, L"Perchlight"},
      {L"{8EAD24E6-C1DD-11D4-B23E-0050BA89392C}", IID__Perchlight, L"_Perchlight"},
      {L"{8EAD24E8-C1DD-11D4-B23E-0050BA89392C}", DIID___Perchlight, L"__Perchlight"},
  };
  for (const Identity& id : identities) {
    // Narrowing character by character is enough, as the GUID text is plain ASCII.
    SCOPED_TRACE(std::string(id.text, id.text + wcslen(id.text)));
    GUID written{};
    // CLSIDFromString only reads the text; the cast is there for headers that declare the
    // parameter without const.
    ASSERT_EQ(CLSIDFromString(const_cast<LPOLESTR>(id.text), &written), NOERROR);
    EXPECT_TRUE(IsEqualGUID(id.constant, written)) << "the program's constant differs";
    // The library has no type info of its own, so its GUID is read from TLIBATTR and the type
    // lookup is skipped.
    if (!id.name) {
      TLIBATTR* attr = nullptr;
      ASSERT_EQ(lib->GetLibAttr(&attr), S_OK);
      EXPECT_TRUE(IsEqualGUID(attr->guid, written)) << "the embedded library's LIBID differs";
      lib->ReleaseTLibAttr(attr);
      continue;
    }
    ComPtr<ITypeInfo> info;
    // Looked up by the parsed text rather than the constant, so the library is checked
    // independently of the program's constants.
    ASSERT_EQ(lib->GetTypeInfoOfGuid(written, info.put()), S_OK) << "the embedded library lacks it";
    EXPECT_EQ(docOf(info.get(), MEMBERID_NIL).name, id.name);
  }
  // The programmatic identifier is the library's name, a point and the class's name.
  Bstr libName;
  ASSERT_EQ(lib->GetDocumentation(-1, libName.put(), nullptr, nullptr, nullptr), S_OK);
  ComPtr<ITypeInfo> coclass;
  GUID clsid{};
  ASSERT_EQ(CLSIDFromString(const_cast<LPOLESTR>(L"{8EAD24E7-C1DD-11D4-B23E-0050BA89392C}"), &clsid), NOERROR);
  ASSERT_EQ(lib->GetTypeInfoOfGuid(clsid, coclass.put()), S_OK);
  EXPECT_EQ(text(libName.get()) + L"." + docOf(coclass.get(), MEMBERID_NIL).name, L"Tray.Perchlight");
}

}  // namespace
