// App.PrevInstance: whether another copy of the program runs in this session.
#include "toolkit/App.h"

#include "base/Owners.h"

namespace tk {

bool PrevInstance() {
  struct Instance {
    UniqueHandle mutex;
    bool another = false;
    Instance() {
      // In the session's own namespace: another user's copy on the same machine does not count.
      mutex.attach(CreateMutexW(nullptr, FALSE, L"Local\\Nudgewell.Instance"));
      const DWORD error = GetLastError();
      // A copy that runs elevated made the mutex with a DACL this process may not open: it is
      // there all the same, so access denied means another instance as much as "exists" does.
      another = mutex ? error == ERROR_ALREADY_EXISTS : error == ERROR_ACCESS_DENIED;
    }
  };
  // Held until the process ends: while it is open, the next copy sees this one.
  static Instance instance;
  return instance.another;
}

}  // namespace tk
