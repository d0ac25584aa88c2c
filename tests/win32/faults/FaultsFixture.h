#pragma once
// What the window fault tests share: the program's database in a temporary folder, a fixed
// clock, every message box recorded, the minute timer on as in the running program, the
// file's bytes before and after, and a second connection that holds the file locked.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Dates.h"
#include "store/Value.h"
#include "tests/win32/support/ReminderDatabase.h"
#include "tests/win32/support/Win32Test.h"

struct sqlite3;

namespace nwfaults {

inline const Date kToday{2024, 3, 15};

struct Box {
  std::wstring text;
  UINT flags = 0;
  std::wstring title;
};

using nw::test::StoredRow;

// The file as it lies on disk: whether it is there, and its bytes.
struct FileState {
  bool exists = false;
  std::string bytes;
  friend bool operator==(const FileState&, const FileState&) = default;
};
FileState fileState(const std::wstring& path);
void writeFile(const std::wstring& path, const std::string& bytes);

// Statements run with the engine itself, for files the store would refuse to make.
void rawExec(const std::wstring& path, const std::vector<const char*>& statements);

// Another connection that has taken the file in an exclusive transaction, as another program
// would; the lock goes with the object.
class ExclusiveLock {
 public:
  explicit ExclusiveLock(const std::wstring& path);
  ~ExclusiveLock();
  ExclusiveLock(const ExclusiveLock&) = delete;
  ExclusiveLock& operator=(const ExclusiveLock&) = delete;

 private:
  sqlite3* db_ = nullptr;
};

// Runs `inside` from the message loop of the modal show that `open` starts, then closes the
// window it opened. Answers whether `inside` ran, that is, whether a modal window came up.
[[nodiscard]] bool whileModal(const std::function<void()>& open, const std::function<void()>& inside);

class WindowsFaults : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  long long insert(const StoredRow& r) { return db_->insert(r); }
  StoredRow row(long long pk) { return db_->row(pk); }
  std::wstring databaseFile() const;
  // The manager list's row (from 1) whose key is pk, or 0.
  static int listRowOf(long long pk);

  std::unique_ptr<nw::test::ReminderDatabase> db_;
  std::unique_ptr<nw::test::TestClock> clock_;
  std::unique_ptr<nw::test::MsgBoxRecorder> recorder_;
  std::vector<Box> boxes_;  // every box shown, in order
};

}  // namespace nwfaults
