#include "ConnectionPoint.h"

#include <olectl.h>

#include <algorithm>
#include <utility>

#include "ErrorInfo.h"
#include "Perchlight.h"
#include "ServerLifetime.h"

namespace nw::tray {

namespace {

// Snapshot enumerator over COM-referenced items; it takes a reference to each item it is given
// and counts as a living object of the server while it exists.
template <class IEnum, class Item, class Traits>
class Enumerator final : public com::ComObject<Enumerator<IEnum, Item, Traits>, IEnum> {
  using Base = com::ComObject<Enumerator, IEnum>;

 public:
  using Entry = typename Base::Entry;

  explicit Enumerator(std::vector<Item> items) : items_(std::move(items)) {
    for (Item& item : items_) Traits::addRef(item);
  }

  static std::span<const Entry> interfaceTable() {
    static const Entry table[] = {Base::template answers<IEnum>(Traits::iid())};
    return table;
  }

  STDMETHODIMP Next(ULONG count, Item* out, ULONG* fetched) override {
    if (!out || (count > 1 && !fetched)) return E_POINTER;
    ULONG n = 0;
    while (n < count && pos_ < items_.size()) {
      out[n] = items_[pos_++];
      Traits::addRef(out[n]);
      ++n;
    }
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  STDMETHODIMP Skip(ULONG count) override {
    std::size_t left = items_.size() - pos_;
    if (count > left) {
      pos_ = items_.size();
      return S_FALSE;
    }
    pos_ += count;
    return S_OK;
  }
  STDMETHODIMP Reset() override {
    pos_ = 0;
    return S_OK;
  }
  STDMETHODIMP Clone(IEnum** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return guarded([&] {
      auto* clone = new Enumerator(items_);
      clone->pos_ = pos_;
      *out = clone;
      return S_OK;
    });
  }

 private:
  ~Enumerator() override {
    for (Item& item : items_) Traits::release(item);
  }

  ServerObject living_;
  std::vector<Item> items_;
  std::size_t pos_ = 0;
};

struct ConnectionTraits {
  static REFIID iid() { return IID_IEnumConnections; }
  static void addRef(CONNECTDATA& c) { if (c.pUnk) c.pUnk->AddRef(); }
  static void release(CONNECTDATA& c) { if (c.pUnk) c.pUnk->Release(); }
};

struct PointTraits {
  static REFIID iid() { return IID_IEnumConnectionPoints; }
  static void addRef(IConnectionPoint*& p) { if (p) p->AddRef(); }
  static void release(IConnectionPoint*& p) { if (p) p->Release(); }
};

using ConnectionEnumerator = Enumerator<IEnumConnections, CONNECTDATA, ConnectionTraits>;
using PointEnumerator = Enumerator<IEnumConnectionPoints, IConnectionPoint*, PointTraits>;

}  // namespace

std::span<const EventConnectionPoint::Entry> EventConnectionPoint::interfaceTable() {
  static constexpr Entry table[] = {answers<IConnectionPoint>(IID_IConnectionPoint)};
  return table;
}

STDMETHODIMP EventConnectionPoint::GetConnectionInterface(IID* iid) {
  if (!iid) return E_POINTER;
  *iid = DIID___Perchlight;
  return S_OK;
}

STDMETHODIMP EventConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
  if (!container) return E_POINTER;
  *container = &container_;
  container_.AddRef();
  return S_OK;
}

STDMETHODIMP EventConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (!cookie) return E_POINTER;
  *cookie = 0;
  if (!sink) return E_POINTER;
  return guarded([&] {
    // The events interface by its own IID first: a sink made for exactly that interface may
    // answer nothing else. It is a dispatch interface, so either answer serves as IDispatch.
    ComPtr<IDispatch> dispatch;
    if (FAILED(sink->QueryInterface(DIID___Perchlight, dispatch.putVoid())) || !dispatch) {
      if (FAILED(sink->QueryInterface(IID_IDispatch, dispatch.putVoid())) || !dispatch)
        return CONNECT_E_CANNOTCONNECT;
    }
    DWORD issued = nextCookie_;
    connections_.push_back({issued, std::move(dispatch)});
    if (++nextCookie_ == 0) nextCookie_ = 1;  // 0 is never a valid cookie
    *cookie = issued;
    return S_OK;
  });
}

STDMETHODIMP EventConnectionPoint::Unadvise(DWORD cookie) {
  for (auto it = connections_.begin(); it != connections_.end(); ++it) {
    if (it->cookie == cookie) {
      // Release after the list is consistent again: the sink's Release may call back into us.
      ComPtr<IDispatch> leaving = std::move(it->sink);
      connections_.erase(it);
      return S_OK;
    }
  }
  return CONNECT_E_NOCONNECTION;
}

STDMETHODIMP EventConnectionPoint::EnumConnections(IEnumConnections** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return guarded([&] {
    std::vector<CONNECTDATA> items;
    items.reserve(connections_.size());
    for (const Connection& c : connections_) {
      items.push_back(CONNECTDATA{c.sink.get(), c.cookie});
    }
    *out = new ConnectionEnumerator(std::move(items));
    return S_OK;
  });
}

void EventConnectionPoint::fire(DISPID event) {
  // Deliver to the subscribers as they were when the event was raised; the copy holds each of
  // them alive while handlers subscribe or leave. One that leaves before its turn is skipped:
  // after its Unadvise its owner may already have torn down what it serves.
  const std::vector<Connection> raisedTo = connections_;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  for (const Connection& c : raisedTo) {
    if (!stillConnected(c)) continue;
    // A subscriber's failure is its own business; the others still hear the event.
    c.sink->Invoke(event, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr);
  }
}

bool EventConnectionPoint::stillConnected(const Connection& c) const noexcept {
  return std::any_of(connections_.begin(), connections_.end(), [&](const Connection& now) {
    return now.cookie == c.cookie && now.sink.get() == c.sink.get();
  });
}

void EventConnectionPoint::clear() noexcept {
  std::vector<Connection> leaving;
  leaving.swap(connections_);
}

HRESULT makeConnectionPointEnumerator(IConnectionPoint* point, IEnumConnectionPoints** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return guarded([&] {
    std::vector<IConnectionPoint*> items{point};
    *out = new PointEnumerator(std::move(items));
    return S_OK;
  });
}

}  // namespace nw::tray
