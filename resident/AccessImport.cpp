#include "resident/AccessImport.h"

#include <windows.h>

#include "base/RunError.h"
#include "base/Win32Errors.h"
#include "resident/StartupState.h"
#include "store/AccessImport.h"
#include "toolkit/App.h"

namespace nw::resident {

namespace {

// The new file takes the Access file's name in one step, and is on the disk when it has.
class WindowsImportFiles : public store::ImportFiles {
 public:
  void replace(const std::wstring& from, const std::wstring& to) override {
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      throw RunError(errPathAccess,
                     L"Could not rename '" + from + L"' to '" + to + L"': " + win32Message(GetLastError()));
  }
};

}  // namespace

void bringOverAccessFile(const std::wstring& programFolder) {
  WindowsImportFiles files;
  const store::ImportResult result = store::importAccessFile(programFolder, files);
  if (result.imported) tk::MsgBox(store::importMessage(result), MB_OK | MB_ICONINFORMATION, kTitle);
}

}  // namespace nw::resident
