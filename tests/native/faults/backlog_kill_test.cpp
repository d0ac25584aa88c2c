// A program killed at any instant while its alert comes and goes: minute after minute a check
// retires a reminder and records it for the alert, and now and then OK lets go of what the
// alert showed. A child process does that in a loop and reports each step on a pipe after it
// has returned; the parent kills it at a random moment, and again right after each of the
// first steps' writes to the file in turn. Afterwards every reminder that was retired is either
// still waiting to be shown at the next start or was acknowledged, never both and never
// neither, and the file passes SQLite's integrity check.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TempDatabase.h"
#include "base/RunError.h"
#include "resident/core/AlertBacklog.h"
#include "resident/core/MinuteCheck.h"

namespace {

using nwtest::Child;
using store::Value;

const Date kDay{2025, 6, 10};
constexpr int kReminders = 90;  // one a minute from 08:00
constexpr int kRounds = 80;

// The child's steps: minute i's check, and after every third, OK on what the alert shows.
struct Step {
  bool ack;
  int minute;  // the check's minute; for OK, the last minute the alert showed
};
std::vector<Step> steps() {
  std::vector<Step> out;
  for (int i = 0; i < kReminders; ++i) {
    out.push_back({false, i});
    if (i % 3 == 2) out.push_back({true, i});
  }
  return out;
}

// What the file must hold after the first n steps: which reminders are retired, and which of
// them still wait in the backlog.
struct State {
  std::set<int> retired, waiting;
  friend bool operator==(const State&, const State&) = default;
};
State model(std::size_t n) {
  State s;
  const auto all = steps();
  for (std::size_t k = 0; k < n && k < all.size(); ++k) {
    if (all[k].ack) {
      for (auto it = s.waiting.begin(); it != s.waiting.end();)
        it = *it <= all[k].minute ? s.waiting.erase(it) : std::next(it);
    } else {
      s.retired.insert(all[k].minute);
      s.waiting.insert(all[k].minute);
    }
  }
  return s;
}

std::string show(const State& s) {
  std::string out = "retired";
  for (int i : s.retired) out += " " + std::to_string(i);
  out += "; waiting";
  for (int i : s.waiting) out += " " + std::to_string(i);
  return out;
}

void seed(const nwtest::TempDatabase& db) {
  store::Connection cn;
  cn.Open(db.connString());
  cn.BeginTrans();
  for (int i = 0; i < kReminders; ++i) {
    const int at = 8 * 60 + i;
    wchar_t time[5];
    std::swprintf(time, 5, L"%02d%02d", at / 60, at % 60);
    cn.Execute(L"insert into reminder_master (rm_date, rm_time, rm_text, rm_daily, rm_status) "
               L"values (?, ?, ?, '0', 'A')",
               {Value(formatIsoDate(kDay)), Value(time), Value(L"reminder " + std::to_wstring(i))});
  }
  cn.CommitTrans();
}

State read(const nwtest::TempDatabase& db) {
  State s;
  store::Connection cn;
  cn.Open(db.connString());
  store::Recordset rs;
  rs.Open(L"select rm_pk, rm_status from reminder_master", cn, store::adOpenStatic, store::adLockReadOnly);
  for (; !rs.eof(); rs.MoveNext())
    if (rs.Fields(L"rm_status").textEquals("D")) s.retired.insert(static_cast<int>(rs.Fields(L"rm_pk").asInteger()) - 1);
  rs.Close();
  cn.Close();
  for (const auto& e : nw::resident::readBacklog(db.connString())) {
    const int i = static_cast<int>(e.reminder) - 1;
    EXPECT_TRUE(s.waiting.insert(i).second) << "reminder " << i << " waits twice";
  }
  return s;
}

std::wstring integrityCheck(const nwtest::TempDatabase& db) {
  store::Connection cn;
  cn.Open(db.connString());
  store::Recordset rs;
  rs.Open(L"PRAGMA integrity_check", cn, store::adOpenStatic, store::adLockReadOnly);
  std::wstring all;
  for (; !rs.eof(); rs.MoveNext()) all += rs.Fields(L"integrity_check").asText();
  return all;
}

// ---- a kill right after a chosen write to the file ------------------------------------------
// In the child only: SQLite's default file system with every file's write counted, and the
// process killed right after the n-th, so each instant between two writes can be had in turn.
namespace killafter {
sqlite3_vfs* real = nullptr;
sqlite3_vfs shim;
long writesLeft = 0;
constexpr int kKinds = 8;
const sqlite3_io_methods* originals[kKinds];
sqlite3_io_methods copies[kKinds];
int kinds = 0;

int write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
  int kind = 0;
  while (kind < kinds && &copies[kind] != f->pMethods) ++kind;
  const int rc = originals[kind]->xWrite(f, data, amount, offset);
  if (--writesLeft == 0) ::raise(SIGKILL);
  return rc;
}

int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  const int rc = real->xOpen(real, name, f, flags, outFlags);
  if (rc != SQLITE_OK || !f->pMethods) return rc;
  int kind = 0;
  while (kind < kinds && originals[kind] != f->pMethods) ++kind;
  if (kind == kinds) {
    if (kinds == kKinds) std::abort();
    originals[kind] = f->pMethods;
    copies[kind] = *f->pMethods;
    copies[kind].xWrite = write;
    ++kinds;
  }
  f->pMethods = &copies[kind];
  return rc;
}

void install(long afterWrites) {
  real = sqlite3_vfs_find(nullptr);
  shim = *real;
  shim.zName = "killafter";
  shim.xOpen = open;
  writesLeft = afterWrites;
  sqlite3_vfs_register(&shim, 1);
}
}  // namespace killafter

// Runs the steps (the first `count` of them) in a child process; with killAfterWrites > 0 the
// child is killed right after that many writes to the file.
Child startProgram(const nwtest::TempDatabase& db, std::size_t count = steps().size(), long killAfterWrites = 0) {
  const std::wstring cs = db.connString();
  return Child::spawn([cs, count, killAfterWrites](int fd) {
    if (killAfterWrites > 0) killafter::install(killAfterWrites);
    std::int32_t done = 0;
    try {
      long long shownUpTo = 0;
      const std::vector<Step> all = steps();
      for (std::size_t k = 0; k < count; ++k) {
        const Step& step = all[k];
        if (step.ack) {
          nw::resident::acknowledgeBacklog(cs, shownUpTo);
        } else {
          const auto r = nw::resident::checkMinutes(cs, LocalDateTime{kDay, 8 + step.minute / 60, step.minute % 60, 0});
          if (r.entries.size() != 1) return 3;
          shownUpTo = r.entries.back().id;
        }
        ++done;
        if (!nwtest::writeAll(fd, &done, sizeof done)) return 4;
      }
    } catch (const RunError& e) {
      std::fprintf(stderr, "program: %s\n", e.what());
      return 2;
    }
    return 0;
  });
}

std::size_t reportsOf(Child& child) {
  const std::string bytes = nwtest::readToEnd(child.readFd());
  return bytes.size() / sizeof(std::int32_t);
}

class KilledWhileTheAlertIsUp : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!std::getenv("TMPDIR") && ::access("/dev/shm", W_OK | X_OK) == 0) ::setenv("TMPDIR", "/dev/shm", 0);
  }
};

TEST_F(KilledWhileTheAlertIsUp, NothingRetiredIsLostAndNothingAcknowledgedComesBack) {
  using Clock = std::chrono::steady_clock;
  Clock::duration span;
  {
    nwtest::TempDatabase db;
    seed(db);
    const auto start = Clock::now();
    Child program = startProgram(db);
    const std::size_t n = reportsOf(program);
    const nwtest::ChildEnd end = program.wait();
    span = Clock::now() - start;
    ASSERT_TRUE(end.exited && end.code == 0) << "the program alone ended with " << end.describe();
    ASSERT_EQ(n, steps().size());
    const State got = read(db);
    ASSERT_EQ(got, model(n)) << show(got);
  }

  const unsigned seed_ = std::random_device{}();
  SCOPED_TRACE("random seed " + std::to_string(seed_));
  std::mt19937 rng(seed_);
  std::uniform_int_distribution<long long> delayNs(
      0, std::chrono::duration_cast<std::chrono::nanoseconds>(span).count());
  int interrupted = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    nwtest::TempDatabase db;
    seed(db);
    Child program = startProgram(db);
    const long long ns = delayNs(rng);
    const timespec pause{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    nanosleep(&pause, nullptr);
    program.kill();
    const std::size_t n = reportsOf(program);
    const nwtest::ChildEnd end = program.wait();
    ASSERT_TRUE(end.signal == SIGKILL || (end.exited && end.code == 0)) << "the program failed on its own: " << end.describe();
    if (n < steps().size()) ++interrupted;
    ASSERT_EQ(integrityCheck(db), L"ok");
    const State got = read(db);
    ASSERT_TRUE(got == model(n) || got == model(n + 1))
        << n << " steps had returned; the file holds " << show(got) << "; after them: " << show(model(n))
        << "; after one more: " << show(model(n + 1));
  }
  EXPECT_GT(interrupted, 0) << "no kill fell inside the run";
}

// The same, killed right after each write in turn of the first checks and OKs: every instant
// between two of their writes, not only those a random moment happens to hit.
TEST_F(KilledWhileTheAlertIsUp, AfterEachWriteOfTheFirstChecksAndOksInTurn) {
  constexpr std::size_t kSteps = 6;  // three checks, OK, two more checks
  for (long writes = 1;; ++writes) {
    SCOPED_TRACE("killed after write " + std::to_string(writes));
    ASSERT_LT(writes, 1000) << "the steps never ran to their end";
    nwtest::TempDatabase db;
    seed(db);
    Child program = startProgram(db, kSteps, writes);
    const std::size_t n = reportsOf(program);
    const nwtest::ChildEnd end = program.wait();
    ASSERT_EQ(integrityCheck(db), L"ok");
    const State got = read(db);
    ASSERT_TRUE(got == model(n) || got == model(n + 1))
        << n << " steps had returned; the file holds " << show(got) << "; after them: " << show(model(n))
        << "; after one more: " << show(model(n + 1));
    if (end.exited && end.code == 0) {
      // Fewer writes than asked for: the steps ran to their end, and every write had its turn.
      ASSERT_EQ(n, kSteps);
      ASSERT_GT(writes, static_cast<long>(kSteps)) << "the steps wrote nothing";
      break;
    }
    ASSERT_EQ(end.signal, SIGKILL) << "the program failed on its own: " << end.describe();
  }
}

}  // namespace
