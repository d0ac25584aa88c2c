/*
 * Prepares and clears the surroundings for tests that make the reminder windows meet file and
 * database failures. The free helpers work on the database file from outside the store layer: they
 * read or replace its bytes, run SQL directly through SQLite, or hold a lock on it. SetUp installs
 * a test database, a fixed clock and a message box recorder, then switches the scheduler timer on.
 * TearDown unloads the windows before it removes those objects.
 */
#include "tests/win32/faults/FaultsFixture.h"

#include <sqlite3.h>

#include <memory>
#include <stdexcept>

#include "base/Text.h"
#include "resident/frmStartup.h"
#include "store/Connection.h"
#include "store/General.h"
#include "windows/manager/SchedulerPause.h"
#include "windows/manager/frmReminderEdit.h"
#include "windows/manager/frmReminders.h"
#include "windows/notify/frmDaywiesReminder.h"
#include "windows/notify/frmShowAlert.h"

namespace nwfaults {

namespace {

// Owns one Win32 handle and closes it on every way out, including a throw. Copying is disabled
// because two owners would close the same handle twice.
class File {
 public:
  explicit File(HANDLE h) : h_(h) {}
  ~File() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  HANDLE get() const { return h_; }
  bool ok() const { return h_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE h_;
};

}  // namespace

FileState fileState(const std::wstring& path) {
  FileState s;
  // Full sharing lets this read succeed beside other handles that allow reading, such as a
  // database connection still in use.
  File f(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  // A file that cannot be opened comes back as the default FileState.
  if (!f.ok()) return s;
  s.exists = true;
  char buf[65536];
  DWORD n = 0;
  while (ReadFile(f.get(), buf, sizeof buf, &n, nullptr) && n > 0) s.bytes.append(buf, n);
  return s;
}

void writeFile(const std::wstring& path, const std::string& bytes) {
  // Replaces the old content completely. Sharing is 0, so the call fails and throws while another
  // handle to the file is open.
  File f(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f.ok()) throw std::runtime_error("cannot write the file");
  DWORD written = 0;
  // With no bytes the write is skipped, because creating the file has already left it empty.
  if (!bytes.empty() && !WriteFile(f.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
    throw std::runtime_error("cannot write the file");
}

// Runs the statements in order and throws at the first failure; earlier ones that have committed
// stay in effect. A missing file is created.
void rawExec(const std::wstring& path, const std::vector<const char*>& statements) {
  struct Closer {
    void operator()(sqlite3* db) const noexcept { sqlite3_close(db); }
  };
  sqlite3* raw = nullptr;
  const std::string utf8 = toUtf8(path);
  const int rc = sqlite3_open_v2(utf8.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // Ownership is taken before rc is checked, since SQLite usually returns a handle even when
  // opening fails, and that handle must be closed too.
  std::unique_ptr<sqlite3, Closer> db(raw);
  if (rc != SQLITE_OK) throw std::runtime_error("cannot make the file");
  for (const char* sql : statements) {
    if (sqlite3_exec(db.get(), sql, nullptr, nullptr, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(db.get()));
  }
}

// Without the create flag a missing file is an error, not a new database.
ExclusiveLock::ExclusiveLock(const std::wstring& path) {
  const std::string utf8 = toUtf8(path);
  if (sqlite3_open_v2(utf8.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
      sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    // A constructor that throws gets no destructor call, so the handle has to be closed here.
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error("cannot lock the file");
  }
}

// Closing with the transaction open rolls it back; it had written nothing.
ExclusiveLock::~ExclusiveLock() { sqlite3_close(db_); }

bool whileModal(const std::function<void()>& open, const std::function<void()>& inside) {
  return nw::test::whileModal(open, inside, [] {
    if (frmReminderEdit.isLoaded()) frmReminderEdit.Unload();
  });
}

void WindowsFaults::SetUp() {
  db_ = std::make_unique<nw::test::ReminderDatabase>();
  clock_ = std::make_unique<nw::test::TestClock>(LocalDateTime{kToday, 9, 41, 0});
  recorder_ = std::make_unique<nw::test::MsgBoxRecorder>();
  // Each box is copied into boxes_, where a test can look it up afterwards.
  recorder_->onShow = [this](const nw::test::MsgBoxRecorder::Call& c) {
    boxes_.push_back({c.text, c.flags, c.title});
  };
  // As in the running program: a failure must not leave the scheduler switched off.
  nw::manager::provideSchedulerSwitch([](bool running) { frmStartup.tmrMain.setEnabled(running); });
  frmStartup.tmrMain.setEnabled(true);
}

void WindowsFaults::TearDown() {
  // Windows go first, while the database, clock and recorder they may use still exist.
  if (frmReminderEdit.isLoaded()) frmReminderEdit.Unload();
  if (frmReminders.isLoaded()) frmReminders.Unload();
  if (frmDaywiesReminder.isLoaded()) frmDaywiesReminder.Unload();
  if (frmShowAlert.isLoaded()) frmShowAlert.Unload();
  // The timer stops before the message pump below runs, so pumping cannot start another tick.
  frmStartup.tmrMain.setEnabled(false);
  nw::manager::provideSchedulerSwitch({});
  nw::test::pumpFor(10);
  // A test may have left the file read-only; the folder must still go.
  SetFileAttributesW(databaseFile().c_str(), FILE_ATTRIBUTE_NORMAL);
  recorder_.reset();
  clock_.reset();
  db_.reset();
}

std::wstring WindowsFaults::databaseFile() const { return store::dataSourceOf(sConnString); }

// Rows count from 1 and share their index with arrReminderPk, so a key in slot 3 gives row 3. Both
// lengths bound the search, and 0 means not found.
int WindowsFaults::listRowOf(long long pk) {
  const int n = frmReminders.lstReminders.count();
  for (int i = 1; i <= n && i < static_cast<int>(arrReminderPk.size()); ++i)
    if (arrReminderPk[static_cast<std::size_t>(i)] == pk) return i;
  return 0;
}

}  // namespace nwfaults
