// Making a tray object when memory runs out part of the way: every allocation of the creation
// is made to fail in turn, and each failure must leave nothing behind (no living object that
// keeps the library loaded, no hidden window, no reference handed out).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "PerchlightObject.h"
#include "Server.h"
#include "ServerLifetime.h"
#include "TraySupport.h"

using namespace traytest;
using namespace nw::tray;

namespace {

// Counts down the allocations of this program while armed; the one that reaches 0 fails.
long gAllocationsLeft = -1;

class FailingAllocation {
 public:
  explicit FailingAllocation(long succeedFirst) { gAllocationsLeft = succeedFirst; }
  ~FailingAllocation() { gAllocationsLeft = -1; }
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;
  // Whether the failing allocation was reached.
  static bool happened() { return gAllocationsLeft == -2; }
};

}  // namespace

void* operator new(std::size_t size) {
  if (gAllocationsLeft == 0) {
    gAllocationsLeft = -2;
    throw std::bad_alloc();
  }
  if (gAllocationsLeft > 0) --gAllocationsLeft;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

BOOL noShell(DWORD, NOTIFYICONDATAW*) { return TRUE; }

using MakeFn = HRESULT (*)(void** ppv);

HRESULT makeDirectly(void** ppv) { return Perchlight::create(noShell, IID__Perchlight, ppv); }

HRESULT makeThroughFactory(void** ppv) {
  *ppv = nullptr;
  ComPtr<IClassFactory> factory;
  HRESULT hr = getClassObject(CLSID_Perchlight, IID_IClassFactory, factory.putVoid(), noShell);
  if (FAILED(hr)) return hr;
  return factory->CreateInstance(nullptr, IID__Perchlight, ppv);
}

TEST(CreationTest, AFailureAtAnyAllocationFreesWhatWasMade) {
  ComApartment com;
  ASSERT_TRUE(SUCCEEDED(com.hr()));
  struct Way { const char* name; MakeFn make; };
  const Way ways[] = {{"Perchlight::create", makeDirectly}, {"the class factory", makeThroughFactory}};
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    const long objectsBefore = livingObjects();
    const std::vector<HWND> windowsBefore = hiddenWindowsOfThisThread();
    int failures = 0;
    for (long succeedFirst = 0;; ++succeedFirst) {
      SCOPED_TRACE(testing::Message() << "allocation " << succeedFirst << " fails");
      ASSERT_LT(succeedFirst, 1000) << "creation never got through";
      void* made = reinterpret_cast<void*>(1);
      HRESULT hr;
      bool failed;
      {
        FailingAllocation fail(succeedFirst);
        hr = way.make(&made);
        failed = FailingAllocation::happened();
      }
      if (!failed) {
        // Every allocation of the creation has been made to fail once; this one got through.
        ASSERT_EQ(hr, S_OK);
        ASSERT_NE(made, nullptr);
        static_cast<IUnknown*>(made)->Release();
        break;
      }
      ++failures;
      EXPECT_EQ(hr, E_OUTOFMEMORY);
      EXPECT_EQ(made, nullptr);
      EXPECT_EQ(livingObjects(), objectsBefore);
      EXPECT_EQ(hiddenWindowsOfThisThread(), windowsBefore);
    }
    EXPECT_GT(failures, 2);  // the object, its window and its state each allocate
    EXPECT_EQ(livingObjects(), objectsBefore);
  }
}

}  // namespace
