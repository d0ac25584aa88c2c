#include <windows.h>
#include <unknwn.h>

#include <utility>

#include "base/Owners.h"
#include "ErrorInfo.h"
#include "Module.h"
#include "Server.h"

namespace nw::tray {

namespace {

// A factory counts as a living object of the server: a client may hold one without locking
// the server and create from it long after, so the code must stay loaded while it exists.
class PerchlightFactory final : public IClassFactory {
 public:
  explicit PerchlightFactory(ShellNotify shell) : shell_(std::move(shell)) { objectCreated(); }
  PerchlightFactory(const PerchlightFactory&) = delete;
  PerchlightFactory& operator=(const PerchlightFactory&) = delete;

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *ppv = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&refs_); }
  STDMETHODIMP_(ULONG) Release() override {
    ULONG n = InterlockedDecrement(&refs_);
    if (n == 0) delete this;
    return n;
  }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return Perchlight::create(shell_, riid, ppv);
  }
  STDMETHODIMP LockServer(BOOL lock) override {
    nw::tray::lockServer(lock != FALSE);
    return S_OK;
  }

 private:
  ~PerchlightFactory() { objectDestroyed(); }
  LONG refs_ = 1;
  ShellNotify shell_;
};

}  // namespace

HRESULT getClassObject(REFCLSID clsid, REFIID riid, void** ppv, ShellNotify shell) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (clsid != CLSID_Perchlight) return CLASS_E_CLASSNOTAVAILABLE;
  return guarded([&] {
    ComPtr<PerchlightFactory> factory;
    factory.attach(new PerchlightFactory(std::move(shell)));
    return factory->QueryInterface(riid, ppv);
  });
}

}  // namespace nw::tray
