// A program killed at any instant while it keeps the last minute it checked: minute after
// minute the scheduler checks, and every other minute a daily reminder falls due and goes into
// the backlog in the same transaction as the mark; in the minutes between, the mark goes alone
// into the record beside the file. The parent kills it at a random moment, or the program is
// killed right after one of its writes. Afterwards the file passes SQLite's integrity check,
// the mark a start goes on from names the last minute whose check took effect (or the one
// after the last reported), the backlog holds exactly the reminders of the minutes up to it,
// and a start after OK on them announces exactly the reminders of the minutes after it.
#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <set>
#include <string>

#include "ChildProcess.h"
#include "TempDatabase.h"
#include "base/RunError.h"
#include "resident/core/AlertBacklog.h"
#include "resident/core/LastChecked.h"
#include "resident/core/MarkRecord.h"
#include "resident/core/MinuteCheck.h"
#include "resident/core/MinuteTracker.h"

namespace {

using nw::resident::minuteNumber;
using nwtest::Child;
using store::Value;

const Date kDay{2025, 6, 10};
constexpr int kMinutes = 90;  // checked from 08:00, one a minute
constexpr int kRounds = 60;
const LocalDateTime kStart{kDay, 8, 0, 0};

ClockReading readingAt(int minute) {  // 20 ms into the minute, as the timer ticks
  const LocalDateTime t = nw::resident::fromMinuteNumber(minuteNumber(kStart) + minute);
  return {t, utcMsOf(t) + 20};
}

void seed(const nwtest::TempDatabase& db) {
  store::Connection cn;
  cn.Open(db.connString());
  cn.BeginTrans();
  for (int i = 0; i < kMinutes + 10; i += 2) {
    const LocalDateTime t = readingAt(i).local;
    wchar_t time[5];
    std::swprintf(time, 5, L"%02d%02d", t.hour, t.minute);
    cn.Execute(
        L"insert into reminder_master (rm_date, rm_time, rm_text, rm_daily, rm_status) "
        L"values ('2025-01-01', ?, ?, '1', 'A')",
        {Value(time), Value(std::to_wstring(i))});
  }
  cn.CommitTrans();
}

// The minutes (from 08:00) whose reminders the backlog holds.
std::set<int> waiting(const nwtest::TempDatabase& db) {
  std::set<int> out;
  for (const auto& e : nw::resident::readBacklog(db.connString()))
    EXPECT_TRUE(out.insert(std::stoi(e.text)).second) << "minute " << toUtf8(e.text) << " waits twice";
  return out;
}

std::set<int> remindersIn(int first, int last) {
  std::set<int> out;
  for (int i = first; i <= last; ++i)
    if (i >= 0 && i % 2 == 0) out.insert(i);
  return out;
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

// The record that the program and the start after it keep beside the file.
std::string recordPathOf(const nwtest::TempDatabase& db) { return db.folder().path("LastChecked").string(); }

// Where the program is killed: right after the write of one minute's mark, in the file (a
// minute with a reminder due) or in the record (one without).
struct KillAfter {
  enum class Write { None, File, Record } write = Write::None;
  int minute = -1;
};

// The record, with the kill right after the write named.
class KilledAfterWrite final : public nw::resident::MarkRecord {
 public:
  KilledAfterWrite(std::string path, KillAfter kill) : inner_(std::move(path)), kill_(kill) {}
  std::optional<std::string> load() noexcept override { return inner_.load(); }
  bool save(const std::string& bytes) noexcept override {
    const bool saved = inner_.save(bytes);
    if (kill_.write == KillAfter::Write::Record && minute == kill_.minute) ::raise(SIGKILL);
    return saved;
  }
  int minute = -1;  // the minute being checked

 private:
  nw::resident::FileMarkRecord inner_;
  KillAfter kill_;
};

// The scheduler as the program runs it, from 08:00 on a file without a mark.
Child startProgram(const nwtest::TempDatabase& db, KillAfter kill = {}) {
  const std::wstring cs = db.connString();
  const std::string recordPath = recordPathOf(db);
  return Child::spawn([cs, recordPath, kill](int fd) {
    std::int32_t done = 0;
    try {
      KilledAfterWrite record(recordPath, kill);
      nw::resident::MinuteTracker tracker;
      tracker.resume(nw::resident::readLastChecked(cs, record), readingAt(0));
      for (int i = 0; i < kMinutes; ++i) {
        const ClockReading now = readingAt(i);
        const auto span = tracker.minutesToCheck(now);
        record.minute = i;
        const auto r = nw::resident::checkMinutes(cs, span, tracker.markAfter(now), std::nullopt, &record);
        if (r.entries.size() != (i % 2 == 0 ? 1u : 0u)) return 3;
        // The file's commit is behind it (a reminder was due); the report is not sent.
        if (kill.write == KillAfter::Write::File && i == kill.minute) ::raise(SIGKILL);
        tracker.checked(now);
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

// After the program ended with n checks reported: the file whole, the mark the last check that
// took effect, the backlog and the start after OK in step with it.
void expectTheStartGoesOnFromTheLastCheck(const nwtest::TempDatabase& db, int n) {
  ASSERT_EQ(integrityCheck(db), L"ok");

  // The last minute checked: the last one reported, or the one after it (its write made it
  // before the report); none only when no check had taken effect.
  nw::resident::FileMarkRecord record(recordPathOf(db));
  const std::optional<nw::resident::TrackerMark> mark = nw::resident::readLastChecked(db.connString(), record);
  int last = -1;
  if (mark) {
    last = static_cast<int>(mark->lastMinute - minuteNumber(kStart));
    EXPECT_EQ(mark->utcMs, readingAt(last).utcMs) << "the mark's two halves are of different checks";
  }
  ASSERT_TRUE(last == n - 1 || (last == n && n < kMinutes)) << n << " checks had returned; the mark says " << last;
  EXPECT_EQ(waiting(db), remindersIn(0, last)) << "the mark says " << last;

  // OK on the start's alert, then the start ten minutes after the last check of the run.
  nw::resident::acknowledgeBacklog(db.connString(), 1LL << 40);
  const int restartAt = kMinutes + 9;
  const ClockReading now = readingAt(restartAt);
  nw::resident::MinuteTracker tracker;
  tracker.resume(mark, now);
  const auto r = nw::resident::checkMinutes(db.connString(), tracker.minutesToCheck(now), tracker.markAfter(now),
                                            std::nullopt, &record);
  std::set<int> announced;
  for (const auto& e : r.entries) announced.insert(std::stoi(e.text));
  // With no mark the start looks at its own minute alone.
  EXPECT_EQ(announced, mark ? remindersIn(last + 1, restartAt) : remindersIn(restartAt, restartAt));
}

class KilledWhileTheLastMinuteIsWritten : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!std::getenv("TMPDIR") && ::access("/dev/shm", W_OK | X_OK) == 0) ::setenv("TMPDIR", "/dev/shm", 0);
  }
};

TEST_F(KilledWhileTheLastMinuteIsWritten, TheMarkAndTheBacklogGoTogetherAndTheStartGoesOnFromThem) {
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
    ASSERT_EQ(n, static_cast<std::size_t>(kMinutes));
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
    const int n = static_cast<int>(reportsOf(program));
    const nwtest::ChildEnd end = program.wait();
    ASSERT_TRUE(end.signal == SIGKILL || (end.exited && end.code == 0))
        << "the program failed on its own: " << end.describe();
    if (n < kMinutes) ++interrupted;
    expectTheStartGoesOnFromTheLastCheck(db, n);
  }
  EXPECT_GT(interrupted, 0) << "no kill fell inside the run";
}

}  // namespace

namespace {

// Killed right after a write, before the check that made it reports back: the mark names the
// minute of that check, whether it went into the file or into the record.
TEST_F(KilledWhileTheLastMinuteIsWritten, RightAfterEachWriteTheStartGoesOnFromThatMinute) {
  using W = KillAfter::Write;
  const struct {
    const char* what;
    KillAfter kill;
  } cases[] = {
      {"the file's first mark", {W::File, 0}},
      {"the first record after the file's mark", {W::Record, 1}},
      {"the file's mark after records", {W::File, 40}},
      {"a record after the file's mark", {W::Record, 41}},
      {"the last check's record", {W::Record, kMinutes - 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    nwtest::TempDatabase db;
    seed(db);
    Child program = startProgram(db, c.kill);
    const int n = static_cast<int>(reportsOf(program));
    const nwtest::ChildEnd end = program.wait();
    ASSERT_EQ(end.signal, SIGKILL) << "the program " << end.describe();
    ASSERT_EQ(n, c.kill.minute) << "checks reported before the kill";
    nw::resident::FileMarkRecord record(recordPathOf(db));
    const std::optional<nw::resident::TrackerMark> mark = nw::resident::readLastChecked(db.connString(), record);
    ASSERT_TRUE(mark.has_value());
    EXPECT_EQ(mark->lastMinute - minuteNumber(kStart), c.kill.minute) << "the mark is not the killed check's";
    expectTheStartGoesOnFromTheLastCheck(db, n);
  }
}

}  // namespace
