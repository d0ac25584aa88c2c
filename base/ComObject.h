#pragma once
// IUnknown written once for the COM objects of both programs: a reference count and a
// QueryInterface that answers exactly the interfaces listed in the object's table.
//
//   class Sink final : public nw::com::ComObject<Sink, IDispatch> {
//    public:
//     static std::span<const Entry> interfaceTable() {
//       static const Entry table[] = {answers<IDispatch>(IID_IDispatch)};
//       return table;
//     }
//     ...
//   };
//
// IUnknown is always answered, by the table's first row, so every interface of an object leads
// back to one identity. A new object holds one reference, its creator's.
#include <windows.h>
#include <unknwn.h>

#include <climits>
#include <span>

namespace nw::com {

// One row of an object's interface table: an IID and how to reach the interface of the object
// that answers for it.
template <class Object>
struct InterfaceEntry {
  const IID* iid;
  IUnknown* (*reach)(Object* object) noexcept;
};

// The table rows an object of type Object writes; Interface is the base class that answers
// iid (a dual interface answers for IDispatch as well as for itself).
template <class Object>
struct InterfaceTable {
  using Entry = InterfaceEntry<Object>;
  template <class Interface>
  static constexpr Entry answers(const IID& iid) noexcept {
    return {&iid, [](Object* object) noexcept -> IUnknown* { return static_cast<Interface*>(object); }};
  }
};

// QueryInterface over a table: one reference on the interface found, E_NOINTERFACE (and a null
// out-pointer) for anything the table does not name.
template <class Object>
HRESULT queryInterface(Object* object, std::span<const InterfaceEntry<Object>> table, REFIID riid,
                       void** ppv) noexcept {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (table.empty()) return E_NOINTERFACE;
  IUnknown* found = nullptr;
  if (IsEqualIID(riid, IID_IUnknown)) {
    found = table.front().reach(object);
  } else {
    for (const InterfaceEntry<Object>& entry : table) {
      if (IsEqualIID(riid, *entry.iid)) {
        found = entry.reach(object);
        break;
      }
    }
  }
  if (!found) return E_NOINTERFACE;
  found->AddRef();
  *ppv = found;
  return S_OK;
}

// An object with a reference count of its own, deleted when its last reference goes.
// Derived lists its interfaces in a static interfaceTable().
template <class Derived, class... Interfaces>
class ComObject : public Interfaces..., protected InterfaceTable<Derived> {
 public:
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    return queryInterface<Derived>(static_cast<Derived*>(this), Derived::interfaceTable(), riid, ppv);
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  STDMETHODIMP_(ULONG) Release() override {
    LONG n = InterlockedDecrement(&refs_);
    if (n == 0) {
      // What the destructor lets go of may call back into the object on its way out (a
      // subscriber's teardown leaving through a pointer it kept). A count far from 0 lets such
      // an AddRef and Release pass without ending the object a second time.
      refs_ = kGoing;
      delete this;
    }
    return static_cast<ULONG>(n);
  }

 protected:
  ComObject() = default;
  // Virtual so that Release deletes the whole object; it adds slots after the first
  // interface's own, which leaves every interface's layout as it is.
  virtual ~ComObject() = default;

 private:
  static constexpr LONG kGoing = LONG_MAX / 2;
  LONG refs_ = 1;
};

// An object that lives inside another and shares its reference count (a connection point in
// its container): it answers only its own interfaces, but its references are the owner's.
template <class Derived, class... Interfaces>
class ComPart : public Interfaces..., protected InterfaceTable<Derived> {
 public:
  ComPart(const ComPart&) = delete;
  ComPart& operator=(const ComPart&) = delete;

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    return queryInterface<Derived>(static_cast<Derived*>(this), Derived::interfaceTable(), riid, ppv);
  }
  STDMETHODIMP_(ULONG) AddRef() override { return owner_.AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return owner_.Release(); }

 protected:
  explicit ComPart(IUnknown& owner) noexcept : owner_(owner) {}
  ~ComPart() = default;

 private:
  IUnknown& owner_;
};

}  // namespace nw::com
