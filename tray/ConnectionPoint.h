#pragma once
// The one connection point of a tray object, for __Perchlight. Subscribers are IDispatch
// sinks; every event goes to each of them in turn.
#include <windows.h>
#include <ocidl.h>

#include <span>
#include <vector>

#include "base/ComObject.h"
#include "base/Owners.h"

namespace nw::tray {

// The connection point lives inside its container and shares its reference count.
class EventConnectionPoint final : public com::ComPart<EventConnectionPoint, IConnectionPoint> {
 public:
  explicit EventConnectionPoint(IConnectionPointContainer& container) : ComPart(container), container_(container) {}

  static std::span<const Entry> interfaceTable();

  // IConnectionPoint
  STDMETHODIMP GetConnectionInterface(IID* iid) override;
  STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** container) override;
  STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override;
  STDMETHODIMP Unadvise(DWORD cookie) override;
  STDMETHODIMP EnumConnections(IEnumConnections** out) override;

  // Calls every subscriber's Invoke with the event's DISPID and no arguments. Subscribers
  // may subscribe or leave while an event is being delivered: one that joins hears the next
  // event, one that leaves hears nothing more, not even the rest of this one.
  void fire(DISPID event);
  // Lets go of every subscriber (the container is going away).
  void clear() noexcept;

 private:
  struct Connection {
    DWORD cookie;
    ComPtr<IDispatch> sink;
  };
  bool stillConnected(const Connection& c) const noexcept;

  IConnectionPointContainer& container_;
  std::vector<Connection> connections_;
  DWORD nextCookie_ = 1;
};

// A one-element enumerator of connection points, for EnumConnectionPoints.
HRESULT makeConnectionPointEnumerator(IConnectionPoint* point, IEnumConnectionPoints** out);

}  // namespace nw::tray
