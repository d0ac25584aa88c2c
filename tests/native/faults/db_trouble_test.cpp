// The database in trouble: missing, locked by another program for longer than the busy
// timeout, read-only, not a database at all, without the reminder table, with a column
// missing. Every operation of the program's core meets every trouble. Each must end in a
// RunError whose description says what is wrong (or succeed where the trouble does not touch
// it), and a failure must leave the file and its folder byte for byte as they were.
//
// Each attempt runs in a child process of its own: a crash or a sanitizer abort then shows as
// that case's failure, the attempts on a locked file can wait out their busy timeouts side by
// side, and the read-only case can drop root's right to write anyway.
#include <gtest/gtest.h>
#include <grp.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TempDatabase.h"
#include "base/Clock.h"
#include "base/RunError.h"
#include "resident/core/ExpirySweep.h"
#include "resident/core/MinuteCheck.h"
#include "windows/manager/ReminderEntry.h"
#include "windows/manager/ReminderList.h"
#include "windows/notify/TodayReminders.h"

namespace {

namespace fs = std::filesystem;
using nwtest::Child;

const Date kToday{2025, 6, 10};
const LocalDateTime kTick{kToday, 9, 30, 0};

// --- what the program does to its database ---
struct Operation {
  const char* name;
  bool writes;  // changes the file when it succeeds
  void (*run)(const std::wstring& cs);
};

nw::manager::ReminderValues newReminder() {
  return {Date{2025, 7, 1}, 14, 5, L"New one", false, L"A"};
}

const Operation kOperations[] = {
    {"tick", true, [](const std::wstring& cs) { nw::resident::checkMinutes(cs, {kTick}); }},
    {"startup sweep", true, [](const std::wstring& cs) { nw::resident::sweepExpiredOneTime(cs); }},
    {"add", true,
     [](const std::wstring& cs) {
       store::Connection cn;
       cn.Open(cs);
       nw::manager::insertReminder(cn, newReminder());
     }},
    {"edit save", true,
     [](const std::wstring& cs) {
       store::Connection cn;
       cn.Open(cs);
       nw::manager::updateReminder(cn, 1, newReminder());
     }},
    {"delete", true, [](const std::wstring& cs) { nw::manager::deleteReminders(cs, {1}); }},
    {"manager list", false, [](const std::wstring& cs) { nw::manager::readReminderRecords(cs); }},
    {"today's list", false, [](const std::wstring& cs) { nw::notify::readTodayRows(cs, kToday); }},
    {"edit load", false, [](const std::wstring& cs) { nw::manager::loadReminder(cs, 1); }},
};
constexpr std::size_t kOperationCount = std::size(kOperations);

// --- making the troubles ---

// Two rows that give every operation something to do: one due at the tick, one past its date
// for the sweep. Written with the raw library so that a damaged schema can be filled too.
struct DbCloser {
  void operator()(sqlite3* db) const noexcept { sqlite3_close(db); }
};
using DbHandle = std::unique_ptr<sqlite3, DbCloser>;

void rawExec(const fs::path& file, const std::vector<const char*>& statements) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  DbHandle db(raw);
  if (rc != SQLITE_OK) throw std::runtime_error("cannot make " + file.string());
  for (const char* sql : statements) {
    if (sqlite3_exec(db.get(), sql, nullptr, nullptr, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(db.get()));
  }
}

void goodDatabase(const fs::path& file) {
  store::createDatabase(fromUtf8(file.string()));
  rawExec(file, {"insert into reminder_master (rm_date, rm_time, rm_text, rm_daily, rm_status) "
                 "values ('2025-06-10', '0930', 'due at the tick', '0', 'A')",
                 "insert into reminder_master (rm_date, rm_time, rm_text, rm_daily, rm_status) "
                 "values ('2025-06-01', '0800', 'past its date', '0', 'A')"});
}

void writeFile(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// A piece of the description and the number; no piece means the operation succeeds.
struct Expect {
  const wchar_t* fragment = nullptr;
  long number = errProvider;
};

struct Trouble {
  const char* name;
  void (*make)(const fs::path& file);
  bool locked = false;        // a second program holds the file in an exclusive transaction
  bool readOnly = false;      // the file's write permission is taken away
  // What each operation must end in.
  Expect expect[kOperationCount] = {};
  bool namesFile = false;  // each description names the file
};

// The expectation for every operation alike.
template <std::size_t... I>
Trouble allFail(const char* name, void (*make)(const fs::path&), const wchar_t* fragment,
                std::index_sequence<I...>) {
  Trouble t{name, make};
  ((t.expect[I] = Expect{fragment}), ...);
  return t;
}
Trouble allFail(const char* name, void (*make)(const fs::path&), const wchar_t* fragment) {
  return allFail(name, make, fragment, std::make_index_sequence<kOperationCount>());
}

std::vector<Trouble> troubles() {
  std::vector<Trouble> list;

  Trouble missing = allFail("file missing", [](const fs::path&) {}, L"Could not find file");
  missing.namesFile = true;
  list.push_back(missing);

  Trouble locked = allFail("locked by another program", goodDatabase,
                           L"locked by another program");
  locked.locked = true;
  list.push_back(locked);

  // Reading is allowed; each write is refused.
  Trouble readOnly{"read-only", goodDatabase};
  readOnly.readOnly = true;
  readOnly.namesFile = true;
  for (std::size_t i = 0; i < kOperationCount; ++i)
    readOnly.expect[i] = Expect{kOperations[i].writes ? L"is read-only" : nullptr};
  list.push_back(readOnly);

  Trouble text = allFail(
      "not a database",
      [](const fs::path& f) {
        std::string s;
        for (int i = 0; i < 200; ++i) s += "Shopping list: milk, bread, stamps for the letters\r\n";
        writeFile(f, s);
      },
      L"is not a database file");
  text.namesFile = true;
  list.push_back(text);

  Trouble empty = allFail(
      "empty file", [](const fs::path& f) { writeFile(f, ""); }, L"is not a database file");
  empty.namesFile = true;
  list.push_back(empty);

  list.push_back(allFail(
      "no reminder table",
      [](const fs::path& f) {
        rawExec(f, {"create table notes (note_id integer primary key, note text)",
                    "insert into notes (note) values ('an unrelated database')"});
      },
      L"No such table: reminder_master"));

  // rm_daily gone: what reads it by name, or names it in its statement, fails; the delete,
  // which names only the key, still works.
  Trouble column{"a column missing", [](const fs::path& f) {
                   rawExec(f, {"create table reminder_master (rm_pk integer primary key "
                               "autoincrement, rm_date text, rm_time text, rm_text text, "
                               "rm_status text)",
                               "insert into reminder_master (rm_date, rm_time, rm_text, rm_status) "
                               "values ('2025-06-10', '0930', 'due at the tick', 'A')",
                               "insert into reminder_master (rm_date, rm_time, rm_text, rm_status) "
                               "values ('2025-06-01', '0800', 'past its date', 'A')"});
                 }};
  const Expect itemNotFound{L"Item cannot be found in the collection", errItemNotFound};
  const Expect perOperation[kOperationCount] = {
      itemNotFound,                          // tick reads each row's rm_daily
      {L"No such column: rm_daily"},         // the sweep's statement names it
      {L"has no column named rm_daily"},     // add
      {L"No such column: rm_daily"},         // edit save
      {},                                    // delete
      itemNotFound,                          // manager list
      itemNotFound,                          // today's list
      itemNotFound,                          // edit load
  };
  std::copy(std::begin(perOperation), std::end(perOperation), column.expect);
  list.push_back(column);
  return list;
}

void PrintTo(const Trouble& t, std::ostream* os) { *os << t.name; }

// --- watching the folder ---
using FolderBytes = std::map<std::string, std::string>;

FolderBytes readFolder(const fs::path& dir) {
  FolderBytes out;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    out[e.path().filename().string()] = s.str();
  }
  return out;
}

std::string listing(const FolderBytes& f) {
  std::string s;
  for (const auto& [name, bytes] : f) s += name + " (" + std::to_string(bytes.size()) + " bytes) ";
  return s.empty() ? "(empty)" : s;
}

// --- the attempt, in its own process ---
struct Outcome {
  enum Kind { Succeeded, Raised, CouldNotDropRights, Crashed } kind = Crashed;
  long number = 0;
  std::wstring description;
  std::string how;  // how a crashed child ended
};

constexpr uid_t kNobody = 65534;

// Root writes to a file without write permission anyway, so the read-only attempt runs as
// nobody; the folder is opened to everyone for it.
bool dropRootRights() {
  if (::geteuid() != 0) return true;
  return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

Child startAttempt(const Operation& op, const std::wstring& cs, bool asUnprivileged) {
  return Child::spawn([&op, cs, asUnprivileged](int fd) {
    if (asUnprivileged && !dropRootRights()) {
      nwtest::writeAll(fd, "U", 1);
      return 0;
    }
    try {
      op.run(cs);
      nwtest::writeAll(fd, "K", 1);
    } catch (const RunError& e) {
      const std::string text = toUtf8(e.description);
      const long long number = e.number;
      nwtest::writeAll(fd, "E", 1);
      nwtest::writeAll(fd, &number, sizeof number);
      nwtest::writeAll(fd, text.data(), text.size());
    }
    return 0;
  });
}

Outcome finishAttempt(Child& c) {
  const std::string bytes = nwtest::readToEnd(c.readFd());
  const nwtest::ChildEnd end = c.wait();
  Outcome o;
  if (!end.exited || end.code != 0 || bytes.empty()) {
    o.how = end.describe();
    return o;
  }
  if (bytes[0] == 'K') o.kind = Outcome::Succeeded;
  if (bytes[0] == 'U') o.kind = Outcome::CouldNotDropRights;
  if (bytes[0] == 'E' && bytes.size() >= 1 + sizeof(long long)) {
    long long number;
    std::memcpy(&number, bytes.data() + 1, sizeof number);
    o.kind = Outcome::Raised;
    o.number = static_cast<long>(number);
    o.description = fromUtf8(bytes.substr(1 + sizeof number));
  }
  return o;
}

// A second program that takes the file in an exclusive transaction and keeps it until it is
// killed; it says when it has the lock.
Child holdExclusive(const fs::path& file) {
  Child holder = Child::spawn([file](int fd) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    DbHandle db(raw);
    if (rc != SQLITE_OK || sqlite3_exec(db.get(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
      return 5;
    nwtest::writeAll(fd, "L", 1);
    for (;;) ::pause();
  });
  char c = 0;
  if (::read(holder.readFd(), &c, 1) != 1 || c != 'L')
    throw std::runtime_error("the second program could not lock the file");
  return holder;
}

class DatabaseTrouble : public ::testing::TestWithParam<Trouble> {
 protected:
  void SetUp() override {
    setTestClock([] { return kTick; });
  }
  void TearDown() override { clearTestClock(); }
};

TEST_P(DatabaseTrouble, EachOperationFailsClearlyAndLeavesTheFileAsItWas) {
  const Trouble& t = GetParam();

  // One folder per operation, so that what one attempt does cannot hide what another did.
  struct Slot {
    std::unique_ptr<nwtest::TempFolder> folder;
    fs::path file;
    FolderBytes before;
    Child holder, attempt;
  };
  std::vector<Slot> slots(kOperationCount);
  for (std::size_t i = 0; i < kOperationCount; ++i) {
    Slot& s = slots[i];
    s.folder = std::make_unique<nwtest::TempFolder>();
    s.file = s.folder->path("Nudgewell.mdb");
    t.make(s.file);
    if (t.readOnly) {
      fs::permissions(s.file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
      fs::permissions(s.file.parent_path(), fs::perms::all);
    }
    if (t.locked) s.holder = holdExclusive(s.file);
    s.before = readFolder(s.file.parent_path());
  }
  for (std::size_t i = 0; i < kOperationCount; ++i)
    slots[i].attempt = startAttempt(kOperations[i], nwtest::connStringFor(fromUtf8(slots[i].file.string())),
                                    t.readOnly);

  for (std::size_t i = 0; i < kOperationCount; ++i) {
    Slot& s = slots[i];
    SCOPED_TRACE(std::string("operation: ") + kOperations[i].name);
    const Outcome o = finishAttempt(s.attempt);
    s.holder = Child();  // kills the lock holder, which had written nothing
    if (o.kind == Outcome::CouldNotDropRights)
      GTEST_SKIP() << "running as root without the right to become another user";
    ASSERT_NE(o.kind, Outcome::Crashed) << "the operation crashed: " << o.how;

    const std::wstring want = t.expect[i].fragment ? t.expect[i].fragment : L"";
    if (want.empty()) {
      EXPECT_EQ(o.kind, Outcome::Succeeded) << "raised " << o.number << " " << toUtf8(o.description);
    } else {
      ASSERT_EQ(o.kind, Outcome::Raised) << "succeeded, expected: " << toUtf8(want);
      EXPECT_EQ(o.number, t.expect[i].number) << toUtf8(o.description);
      EXPECT_NE(o.description.find(want), std::wstring::npos)
          << "description: " << toUtf8(o.description) << "\nexpected to hold: " << toUtf8(want);
      if (t.namesFile) {
        EXPECT_NE(o.description.find(fromUtf8(s.file.string())), std::wstring::npos)
            << "the description does not name the file: " << toUtf8(o.description);
      }
    }
    // A failure changes nothing, and a read never does; a write that worked may.
    if (!want.empty() || !kOperations[i].writes) {
      const FolderBytes after = readFolder(s.file.parent_path());
      EXPECT_TRUE(after == s.before)
          << "before: " << listing(s.before) << "\nafter: " << listing(after);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Troubles, DatabaseTrouble, ::testing::ValuesIn(troubles()),
                         [](const ::testing::TestParamInfo<Trouble>& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
