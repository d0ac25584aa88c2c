#include <windows.h>
#include <unknwn.h>

#include <span>
#include <utility>

#include "ErrorInfo.h"
#include "Server.h"
#include "ServerLifetime.h"
#include "base/ComObject.h"
#include "base/Owners.h"

namespace nw::tray {

namespace {

// A factory counts as a living object of the server: a client may hold one without locking
// the server and create from it long after, so the code must stay loaded while it exists.
class PerchlightFactory final : public com::ComObject<PerchlightFactory, IClassFactory> {
 public:
  explicit PerchlightFactory(ShellNotify shell) : shell_(std::move(shell)) {}

  static std::span<const Entry> interfaceTable() {
    static constexpr Entry table[] = {answers<IClassFactory>(IID_IClassFactory)};
    return table;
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
  ~PerchlightFactory() override = default;
  ServerObject living_;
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
