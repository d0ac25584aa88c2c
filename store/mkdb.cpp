// nudgewell_mkdb FILE: makes an empty reminder database at FILE (replacing one that is there).
// The build uses it to put Nudgewell.mdb into the program folder.
#include <sqlite3.h>

#include <cstdio>
#include <string>

#include "base/RunError.h"
#include "base/Text.h"
#include "store/Schema.h"

namespace {

int run(const std::wstring& path) {
  try {
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    const std::string pathUtf8 = toUtf8(path);
    int exists = 0;
    if (vfs && vfs->xAccess(vfs, pathUtf8.c_str(), SQLITE_ACCESS_EXISTS, &exists) == SQLITE_OK &&
        exists && vfs->xDelete(vfs, pathUtf8.c_str(), 0) != SQLITE_OK) {
      std::fprintf(stderr, "nudgewell_mkdb: cannot replace %s\n", pathUtf8.c_str());
      return 1;
    }
    store::createDatabase(path);
    return 0;
  } catch (const RunError& e) {
    std::fprintf(stderr, "nudgewell_mkdb: %s\n", e.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "nudgewell_mkdb: %s\n", e.what());
  }
  return 1;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: nudgewell_mkdb FILE\n");
    return 2;
  }
  return run(argv[1]);
}
#else
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: nudgewell_mkdb FILE\n");
    return 2;
  }
  return run(fromUtf8(argv[1]));
}
#endif
