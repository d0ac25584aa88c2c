// Writes the type library Tray (Tray.tlb) from the table in TrayLibrary.h. Runs at build time;
// the file is then embedded in Perchlight.dll as TYPELIB 1.
#include <windows.h>
#include <oleauto.h>

#include <cstdio>
#include <string>

#include "TrayLibrary.h"
#include "base/Owners.h"

using namespace nw::tray;
using namespace nw::tray::typelib;

namespace {

// Carries a failed step up to wmain. The callers pass string literals as what, so the pointer
// outlives the unwinding and nobody frees it.
struct Failure {
  const char* what;
  HRESULT hr;
};

void check(HRESULT hr, const char* what) {
  if (FAILED(hr)) throw Failure{what, hr};
}

// A type still being built is also readable as ITypeInfo, the form AddRefTypeInfo takes; this is
// how the coclass can refer to the two interfaces made just before it.
ComPtr<ITypeInfo> typeInfoOf(const ComPtr<ICreateTypeInfo>& created) {
  ComPtr<ITypeInfo> ti;
  check(created.as(IID_ITypeInfo, ti), "ITypeInfo of a new type");
  return ti;
}

// Builds the vtable half from kMembers: each row becomes one function returning HRESULT with at
// most one parameter. out is set only after the layout succeeded.
void addInterface(ICreateTypeLib2* lib, ITypeInfo* dispatch, ComPtr<ICreateTypeInfo>& out) {
  ComPtr<ICreateTypeInfo> ti;
  check(lib->CreateTypeInfo(const_cast<LPOLESTR>(kInterfaceName), TKIND_INTERFACE, ti.put()), "create _Perchlight");
  check(ti->SetGuid(IID__Perchlight), "_Perchlight guid");
  check(ti->SetVersion(kMajor, kMinor), "_Perchlight version");
  HREFTYPE base = 0;
  check(ti->AddRefTypeInfo(dispatch, &base), "_Perchlight base");
  check(ti->AddImplType(0, base), "_Perchlight inherits IDispatch");
  check(ti->SetTypeFlags(kInterfaceFlags), "_Perchlight flags");

  UINT index = 0;
  for (const Member& m : kMembers) {
    ELEMDESC param{};
    FUNCDESC fd{};
    fd.memid = m.dispid;
    fd.funckind = FUNC_PUREVIRTUAL;
    fd.invkind = m.invkind;
    fd.callconv = CC_STDCALL;
    // The field holds a byte offset, not a slot number: slot 7 gives 28 where pointers have four
    // bytes.
    fd.oVft = static_cast<SHORT>(m.slot * sizeof(void*));
    fd.elemdescFunc.tdesc.vt = VT_HRESULT;
    // Lives outside the branch because param merely points to it, and it must still exist when
    // AddFuncDesc reads the description.
    TYPEDESC pointee{};
    if (m.paramType != VT_EMPTY) {
      // A result travels as a pointer marked out and retval, so a VT_I4 result is described as a
      // long* that automation languages present as the return value.
      if (m.paramIsResult) {
        pointee.vt = m.paramType;
        param.tdesc.vt = VT_PTR;
        param.tdesc.lptdesc = &pointee;
        param.paramdesc.wParamFlags = PARAMFLAG_FOUT | PARAMFLAG_FRETVAL;
      } else {
        param.tdesc.vt = m.paramType;
        param.paramdesc.wParamFlags = PARAMFLAG_FIN;
      }
      fd.cParams = 1;
      fd.lprgelemdescParam = &param;
    }
    check(ti->AddFuncDesc(index, &fd), "_Perchlight function");
    // Only [in] parameters are named. The creator API keeps a property put's value unnamed
    // ("the last parameter of a put accessor is unnamed") and refuses a name for it; where an
    // implementation accepts one, the library carries it.
    LPOLESTR names[2] = {const_cast<LPOLESTR>(m.name), const_cast<LPOLESTR>(m.paramName)};
    // E_FAIL here only means there is no parameter name to give; it leads to the fallback below,
    // which names the function alone.
    HRESULT named = m.paramName ? ti->SetFuncAndParamNames(index, names, 2) : E_FAIL;
    if (FAILED(named)) {
      // Only a property put may go on without its parameter's name; a refusal for any other kind
      // ends the run.
      if (m.paramName && m.invkind != INVOKE_PROPERTYPUT) check(named, "_Perchlight parameter name");
      check(ti->SetFuncAndParamNames(index, names, 1), "_Perchlight names");
    }
    if (m.help) check(ti->SetFuncDocString(index, const_cast<LPOLESTR>(m.help)), "_Perchlight help");
    ++index;
  }
  check(ti->LayOut(), "_Perchlight layout");
  out = ti;
}

// The events form a plain dispinterface: functions are told apart by dispid, so no vtable offset
// is set. The zeroed FUNCDESC also declares them without parameters.
void addEvents(ICreateTypeLib2* lib, ITypeInfo* dispatch, ComPtr<ICreateTypeInfo>& out) {
  ComPtr<ICreateTypeInfo> ti;
  check(lib->CreateTypeInfo(const_cast<LPOLESTR>(kEventsName), TKIND_DISPATCH, ti.put()), "create __Perchlight");
  check(ti->SetGuid(DIID___Perchlight), "__Perchlight guid");
  check(ti->SetVersion(kMajor, kMinor), "__Perchlight version");
  HREFTYPE base = 0;
  check(ti->AddRefTypeInfo(dispatch, &base), "__Perchlight base");
  check(ti->AddImplType(0, base), "__Perchlight inherits IDispatch");
  check(ti->SetTypeFlags(kEventsFlags), "__Perchlight flags");
  UINT index = 0;
  for (const Event& e : kEvents) {
    FUNCDESC fd{};
    fd.memid = e.dispid;
    fd.funckind = FUNC_DISPATCH;
    fd.invkind = INVOKE_FUNC;
    fd.callconv = CC_STDCALL;
    fd.elemdescFunc.tdesc.vt = VT_VOID;
    check(ti->AddFuncDesc(index, &fd), "__Perchlight function");
    LPOLESTR name = const_cast<LPOLESTR>(e.name);
    check(ti->SetFuncAndParamNames(index, &name, 1), "__Perchlight names");
    check(ti->SetFuncDocString(index, const_cast<LPOLESTR>(e.help)), "__Perchlight help");
    ++index;
  }
  check(ti->LayOut(), "__Perchlight layout");
  out = ti;
}

// Needs both interfaces finished, since it refers to them. Index 0 is what the class implements,
// index 1 what it calls on its clients; each SetImplTypeFlags must use the index its AddImplType
// used.
void addCoclass(ICreateTypeLib2* lib, ITypeInfo* iface, ITypeInfo* events) {
  ComPtr<ICreateTypeInfo> ti;
  check(lib->CreateTypeInfo(const_cast<LPOLESTR>(kCoclassName), TKIND_COCLASS, ti.put()), "create Perchlight");
  check(ti->SetGuid(CLSID_Perchlight), "Perchlight guid");
  check(ti->SetVersion(kMajor, kMinor), "Perchlight version");
  HREFTYPE hIface = 0, hEvents = 0;
  check(ti->AddRefTypeInfo(iface, &hIface), "Perchlight ref _Perchlight");
  check(ti->AddImplType(0, hIface), "Perchlight implements _Perchlight");
  check(ti->SetImplTypeFlags(0, IMPLTYPEFLAG_FDEFAULT), "Perchlight default");
  check(ti->AddRefTypeInfo(events, &hEvents), "Perchlight ref __Perchlight");
  check(ti->AddImplType(1, hEvents), "Perchlight sources __Perchlight");
  // FSOURCE marks the interface as outgoing. Default can stand on both entries because incoming
  // and outgoing interfaces each have their own default.
  check(ti->SetImplTypeFlags(1, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE), "Perchlight source");
  // Last: some creators add flags of their own while implemented interfaces are added.
  check(ti->SetTypeFlags(kCoclassFlags), "Perchlight flags");
  check(ti->LayOut(), "Perchlight layout");
}

// IDispatch comes from stdole2 because both interfaces refer to it as their base. A step that
// fails throws past SaveAllChanges, so a half-described library is not saved.
void write(const std::wstring& path) {
  ComPtr<ITypeLib> stdole;
  check(LoadTypeLib(L"stdole2.tlb", stdole.put()), "load stdole2.tlb");
  ComPtr<ITypeInfo> dispatch;
  check(stdole->GetTypeInfoOfGuid(IID_IDispatch, dispatch.put()), "IDispatch in stdole2");

  ComPtr<ICreateTypeLib2> lib;
  check(CreateTypeLib2(SYS_WIN32, path.c_str(), lib.put()), "CreateTypeLib2");
  check(lib->SetName(const_cast<LPOLESTR>(kLibraryName)), "library name");
  check(lib->SetGuid(LIBID_Tray), "library guid");
  check(lib->SetVersion(kMajor, kMinor), "library version");
  check(lib->SetLcid(kLcid), "library lcid");
  check(lib->SetDocString(const_cast<LPOLESTR>(kLibraryDoc)), "library description");

  ComPtr<ICreateTypeInfo> iface, events;
  addInterface(lib.get(), dispatch.get(), iface);
  addEvents(lib.get(), dispatch.get(), events);
  // The temporaries from typeInfoOf last until the end of this statement, so the raw pointers stay
  // valid throughout the call.
  addCoclass(lib.get(), typeInfoOf(iface).get(), typeInfoOf(events).get());
  check(lib->SaveAllChanges(), "save");
}

}  // namespace

// Exit codes for the build: 0 when the library was saved, 1 when a step failed, 2 for a wrong
// argument count.
int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fputs("usage: mktlb OUTPUT.tlb\n", stderr);
    return 2;
  }
  HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  int rc = 0;
  try {
    // The COM pointers are locals of write and the functions it calls, so they are released before
    // CoUninitialize, whether it returns or throws.
    write(argv[1]);
  } catch (const Failure& f) {
    std::fprintf(stderr, "mktlb: %s failed (0x%08lx)\n", f.what, static_cast<unsigned long>(f.hr));
    rc = 1;
  }
  // S_FALSE counts as success and also needs its matching call; a failed initialisation must not
  // be balanced.
  if (SUCCEEDED(init)) CoUninitialize();
  return rc;
}
