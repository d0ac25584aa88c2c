// The windows meet a database in trouble: missing, locked by another program, read-only, not
// a database, a column missing. The manager list's refill, the today's list, opening the edit
// window, the add tab's save and the delete each report it in one OK-only "Nudgewell" box whose
// text says what is wrong, keep what they showed, leave the file as it was and never leave the
// minute timer switched off.
#include <windows.h>

#include <ostream>
#include <string>

#include "base/RunError.h"
#include "base/Text.h"
#include "resident/frmStartup.h"
#include "store/General.h"
#include "tests/win32/faults/FaultsFixture.h"
#include "windows/manager/frmReminderEdit.h"
#include "windows/manager/frmReminders.h"
#include "windows/notify/frmDaywiesReminder.h"

using namespace nwfaults;
using store::Value;

namespace {

enum Op { Refill, TodaysList, EditOpen, AddSave, DeleteChecked, kOps };
const char* const kOpNames[kOps] = {"manager list refill", "today's list", "edit window open",
                                    "add tab save", "delete checked"};

// One box whose text holds the fragment; no fragment: no box at all.
struct Expect {
  const wchar_t* fragment = nullptr;
  bool writes = false;  // the operation got its write through, so the file may change
};

struct Trouble {
  const char* name;
  void (*make)(const std::wstring& file);
  bool locked;
  Expect expect[kOps];
  bool readOnly = false;  // nobody may write the file: the windows meet it read-only
};

// Whether the file opens for writing, for whoever asks.
bool writable(const std::wstring& file) {
  HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

// The file held open by another program that shares it for reading only (a backup, a virus
// scanner): nobody else can open it for writing, root included, while reading goes on.
class ReadSharingHolder {
 public:
  explicit ReadSharingHolder(const std::wstring& file)
      : h_(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~ReadSharingHolder() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  ReadSharingHolder(const ReadSharingHolder&) = delete;
  ReadSharingHolder& operator=(const ReadSharingHolder&) = delete;

 private:
  HANDLE h_;
};

void PrintTo(const Trouble& t, std::ostream* os) { *os << t.name; }

const wchar_t* const kMissing = L"Could not find file";
const wchar_t* const kLocked = L"locked by another program";
const wchar_t* const kReadOnly = L"is read-only";
const wchar_t* const kNotADatabase = L"is not a database file";
const wchar_t* const kItemNotFound = L"Item cannot be found in the collection";

const Trouble kTroubles[] = {
    {"file missing", [](const std::wstring& f) { DeleteFileW(f.c_str()); }, false,
     {{kMissing}, {kMissing}, {kMissing}, {kMissing}, {kMissing}}},
    {"locked by another program", [](const std::wstring&) {}, true,
     {{kLocked}, {kLocked}, {kLocked}, {kLocked}, {kLocked}}},
    // Reading goes on; what writes is refused.
    {"read-only", [](const std::wstring& f) { SetFileAttributesW(f.c_str(), FILE_ATTRIBUTE_READONLY); },
     false, {{}, {}, {}, {kReadOnly}, {kReadOnly}}, /*readOnly=*/true},
    {"not a database",
     [](const std::wstring& f) {
       std::string text;
       for (int i = 0; i < 100; ++i) text += "Dear diary, today I bought stamps.\r\n";
       writeFile(f, text);
     },
     false, {{kNotADatabase}, {kNotADatabase}, {kNotADatabase}, {kNotADatabase}, {kNotADatabase}}},
    // rm_daily gone: what reads it or names it fails; the delete names only the key and works,
    // and then the refill after it reports the missing column.
    {"a column missing",
     [](const std::wstring& f) {
       DeleteFileW(f.c_str());
       rawExec(f, {"create table reminder_master (rm_pk integer primary key autoincrement, "
                   "rm_date text, rm_time text, rm_text text, rm_status text)",
                   "insert into reminder_master (rm_date, rm_time, rm_text, rm_status) "
                   "values ('2024-03-15', '1000', 'first', 'A')",
                   "insert into reminder_master (rm_date, rm_time, rm_text, rm_status) "
                   "values ('2024-03-01', '1100', 'second', 'A')"});
     },
     false,
     {{kItemNotFound}, {kItemNotFound}, {kItemNotFound}, {L"has no column named rm_daily"},
      {kItemNotFound, true}}},
};

class DatabaseTroubleInTheWindows : public WindowsFaults, public ::testing::WithParamInterface<Trouble> {};

TEST_P(DatabaseTroubleInTheWindows, EachWindowReportsItClearlyAndKeepsWhatItShowed) {
  const Trouble& t = GetParam();
  insert({Value(L"2024-03-15"), Value(L"1000"), Value(L"first"), Value(L"0"), Value(L"A")});
  insert({Value(L"2024-03-01"), Value(L"1100"), Value(L"second"), Value(L"1"), Value(L"A")});
  frmReminders.Show(0);
  ASSERT_TRUE(boxes_.empty()) << "the good database already gave: " << toUtf8(boxes_[0].text);
  ASSERT_EQ(frmReminders.lstReminders.count(), 2);
  const std::wstring status = frmReminders.lblStatus.caption();

  const std::wstring file = databaseFile();
  t.make(file);
  // Root writes to a read-only file under Wine all the same; there the file is also held by a
  // program that shares it for reading only, which refuses every writer alike.
  std::unique_ptr<ReadSharingHolder> holder;
  if (t.readOnly && writable(file)) holder = std::make_unique<ReadSharingHolder>(file);
  if (t.readOnly) {
    ASSERT_FALSE(writable(file)) << "the case needs a file nobody can write";
  }
  std::unique_ptr<ExclusiveLock> lock;
  if (t.locked) lock = std::make_unique<ExclusiveLock>(file);
  const FileState before = fileState(file);

  for (int op = 0; op < kOps; ++op) {
    SCOPED_TRACE(std::string("operation: ") + kOpNames[op]);
    const Expect& want = t.expect[op];
    boxes_.clear();
    bool opened = false;
    switch (op) {
      case Refill:
        frmReminders.getReminders();
        if (want.fragment) {
          // Everything is read before the list changes: a failed refill shows what it showed.
          EXPECT_EQ(frmReminders.lstReminders.count(), 2);
          EXPECT_EQ(frmReminders.lblStatus.caption(), status);
        }
        break;
      case TodaysList:
        frmDaywiesReminder.Show(0);
        // The window comes up all the same, with its heading, and lists nothing it could not read.
        EXPECT_TRUE(frmDaywiesReminder.isVisible());
        EXPECT_FALSE(frmDaywiesReminder.Label2.caption().empty());
        if (want.fragment) {
          EXPECT_EQ(frmDaywiesReminder.lstReminders.count(), 0);
        }
        frmDaywiesReminder.Unload();
        break;
      case EditOpen:
        frmReminders.lstReminders.select(1);
        opened = whileModal([] { frmReminders.editSelectedReminder(); },
                            [] { EXPECT_TRUE(frmReminderEdit.isShownModal()); });
        EXPECT_EQ(opened, want.fragment == nullptr) << "the edit window opened on a row it could not read";
        break;
      case AddSave:
        frmReminders.tbReminder.setTab(1);
        frmReminders.txtReminderText.setText(L"Buy stamps");
        frmReminders.cmdSave.click();
        EXPECT_TRUE(frmStartup.tmrMain.enabled()) << "the failed save left the scheduler off";
        if (want.fragment) {
          EXPECT_EQ(frmReminders.tbReminder.tab(), 1) << "the Add New tab stays in front";
        }
        break;
      case DeleteChecked:
        frmReminders.tbReminder.setTab(0);
        frmReminders.lstReminders.setChecked(1, true);
        frmReminders.cmdDelete.click();
        // It asks first (the recorder answers Yes); what follows is the delete's own.
        ASSERT_FALSE(boxes_.empty()) << "Delete Checked did not ask";
        EXPECT_EQ(boxes_[0].text, L"Delete 1 checked reminder?");
        boxes_.erase(boxes_.begin());
        if (want.fragment) {
          EXPECT_EQ(frmReminders.lstReminders.count(), 2);
          EXPECT_TRUE(frmReminders.lstReminders.checked(1)) << "the tick went with the failed delete";
        }
        break;
    }
    EXPECT_TRUE(frmStartup.tmrMain.enabled());
    if (!want.fragment) {
      EXPECT_TRUE(boxes_.empty()) << "unexpected box: " << toUtf8(boxes_.empty() ? L"" : boxes_[0].text);
    } else {
      ASSERT_EQ(boxes_.size(), 1u) << "one box for one failure";
      EXPECT_NE(boxes_[0].text.find(want.fragment), std::wstring::npos)
          << "box text: " << toUtf8(boxes_[0].text) << "\nexpected to hold: " << toUtf8(std::wstring(want.fragment));
      EXPECT_EQ(boxes_[0].title, L"Nudgewell");
      EXPECT_EQ(boxes_[0].flags, 0u) << "an OK-only box without an icon";
    }
    if (!want.writes) {
      EXPECT_TRUE(fileState(file) == before) << "the file changed";
    }
  }
  lock.reset();
  holder.reset();
  EXPECT_TRUE(fileState(file) == before || t.expect[DeleteChecked].writes);
}

INSTANTIATE_TEST_SUITE_P(Troubles, DatabaseTroubleInTheWindows, ::testing::ValuesIn(kTroubles),
                         [](const ::testing::TestParamInfo<Trouble>& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// A failing refill, again and again, gives back every window-system object it took.
TEST_F(WindowsFaults, FailedRefillsLeakNoWindowObjects) {
  insert({Value(L"2024-03-15"), Value(L"1000"), Value(L"first"), Value(L"0"), Value(L"A")});
  frmReminders.Show(0);
  writeFile(databaseFile(), "not a database at all");
  // The first rounds may create what later ones reuse (the fonts the repainted list keeps).
  for (int i = 0; i < 2; ++i) {
    frmReminders.getReminders();
    frmDaywiesReminder.Show(0);
    frmDaywiesReminder.Unload();
    nw::test::pumpFor(20);
  }
  // Painted through before counting: a control fetches its brush at its first paint, which a
  // short pump on a busy machine may not have reached yet.
  RedrawWindow(frmReminders.hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  const nw::test::GuiCounts before = nw::test::guiCounts();
  // Each round opens the database and fails twice (the refill, the today's list); a handle or
  // an object left behind by a failure adds up over the rounds.
  constexpr int kRounds = 200;
  for (int i = 0; i < kRounds; ++i) {
    frmReminders.getReminders();
    frmDaywiesReminder.Show(0);
    frmDaywiesReminder.Unload();
  }
  nw::test::pumpFor(20);
  RedrawWindow(frmReminders.hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  EXPECT_EQ(boxes_.size(), 4u + 2u * kRounds);
  nw::test::expectNoGrowth(before, nw::test::guiCounts(), kRounds);
}

}  // namespace
