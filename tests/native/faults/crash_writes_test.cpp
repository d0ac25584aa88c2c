// A program killed in the middle of writing its reminders: the add tab's insert, the edit
// window's update, the tick's status change (row by row through a recordset, and the core's
// whole minute check) and the manager's delete. A child process writes in a loop and reports
// each write on a pipe after the call has returned; the parent kills it at a random moment.
// Afterwards the file must pass SQLite's integrity check, every reported write must be there,
// and the table must be exactly what the reported writes made of it, or that plus the one
// write that was under way: nothing half-written, nothing lost.
#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TempDatabase.h"
#include "base/RunError.h"
#include "resident/core/MinuteCheck.h"
#include "store/Connection.h"
#include "store/Recordset.h"
#include "windows/manager/ReminderEntry.h"
#include "windows/manager/ReminderList.h"

namespace {

using nwtest::Child;
using store::Value;

const Date kToday{2025, 6, 10};

// One row as it lies in the table, every column compared.
struct StoredRow {
  long long pk = 0;
  Value date, time, text, daily, status;
  friend bool operator==(const StoredRow&, const StoredRow&) = default;
};
using Table = std::vector<StoredRow>;  // in key order

std::string show(const Value& v) { return v.isNull() ? "NULL" : "'" + toUtf8(v.asText()) + "'"; }

std::string show(const StoredRow& r) {
  return "pk " + std::to_string(r.pk) + ": " + show(r.date) + " " + show(r.time) + " " +
         show(r.daily) + " " + show(r.status) + " " + show(r.text).substr(0, 24);
}

// The first difference between two tables, for the failure message.
std::string firstDifference(const Table& got, const Table& want) {
  for (std::size_t i = 0; i < got.size() || i < want.size(); ++i) {
    if (i >= got.size()) return "missing " + show(want[i]);
    if (i >= want.size()) return "extra " + show(got[i]);
    if (!(got[i] == want[i])) return "have " + show(got[i]) + ", want " + show(want[i]);
  }
  return "none";
}

// Each write of a child has its own values, different in every column, so a row that mixes
// two writes cannot pass for either.
nw::manager::ReminderValues valuesFor(int i) {
  nw::manager::ReminderValues v;
  v.date = addDays(Date{2025, 1, 1}, i);
  v.hour = ((i % 24) + 24) % 24;
  v.minute = ((i * 7) % 60 + 60) % 60;
  // Long enough that a few rows fill a page; an apostrophe, a line break and text that takes
  // several bytes in UTF-8, as pasted messages can hold.
  v.text = L"write #" + std::to_wstring(i) + L" it's\r\n\u00e9\u20ac " +
           std::wstring(150 + ((i % 90) + 90) % 90, static_cast<wchar_t>(L'a' + ((i % 26) + 26) % 26));
  v.daily = (i % 2) != 0;
  v.status = (i % 3) != 0 ? L"A" : L"D";
  return v;
}

StoredRow stored(long long pk, const nw::manager::ReminderValues& v) {
  return {pk,
          Value(formatIsoDate(v.date)),
          Value(nw::manager::storedTime(v.hour, v.minute)),
          Value(v.text),
          Value(v.daily ? L"1" : L"0"),
          Value(v.status)};
}

Table readTable(const std::wstring& cs) {
  store::Connection cn;
  cn.Open(cs);
  store::Recordset rs;
  rs.Open(L"select rm_pk, rm_date, rm_time, rm_text, rm_daily, rm_status from reminder_master "
          L"order by rm_pk",
          cn, store::adOpenStatic, store::adLockReadOnly);
  Table t;
  for (; !rs.eof(); rs.MoveNext())
    t.push_back({rs.Fields(L"rm_pk").asInteger(), rs.Fields(L"rm_date"), rs.Fields(L"rm_time"),
                 rs.Fields(L"rm_text"), rs.Fields(L"rm_daily"), rs.Fields(L"rm_status")});
  return t;
}

std::wstring integrityCheck(const std::wstring& cs) {
  store::Connection cn;
  cn.Open(cs);
  store::Recordset rs;
  rs.Open(L"PRAGMA integrity_check", cn, store::adOpenStatic, store::adLockReadOnly);
  std::wstring all;
  for (; !rs.eof(); rs.MoveNext()) all += rs.Fields(L"integrity_check").asText();
  return all;
}

// The child's side of the pipe: one number per write, sent after the write has returned.
class Reporter {
 public:
  explicit Reporter(int fd) : fd_(fd) {}
  void done() {
    const std::int32_t n = ++count_;
    if (!nwtest::writeAll(fd_, &n, sizeof n)) ::_exit(4);
  }

 private:
  int fd_;
  std::int32_t count_ = 0;
};

std::vector<std::int32_t> parseReports(const std::string& bytes) {
  std::vector<std::int32_t> out(bytes.size() / sizeof(std::int32_t));
  if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * sizeof(std::int32_t));
  return out;
}

struct Scenario {
  const char* name;
  int writes;  // how many writes the child makes when nobody stops it
  void (*seed)(store::Connection& cn, int writes);
  void (*run)(const std::wstring& cs, int writes, Reporter& report);
  // The table after the first n writes have returned (n is at most writes).
  Table (*model)(int n, int writes);
};

// --- add: the add tab's insert, one connection per save as the tab opens it ---
void seedTwo(store::Connection& cn, int) {
  for (int j = 1; j <= 2; ++j) nw::manager::insertReminder(cn, valuesFor(1000 + j));
}
void runAdd(const std::wstring& cs, int writes, Reporter& report) {
  for (int i = 1; i <= writes; ++i) {
    store::Connection cn;
    cn.Open(cs);
    nw::manager::insertReminder(cn, valuesFor(i));
    cn.Close();
    report.done();
  }
}
Table modelAdd(int n, int) {
  Table t{stored(1, valuesFor(1001)), stored(2, valuesFor(1002))};
  for (int i = 1; i <= n; ++i) t.push_back(stored(2 + i, valuesFor(i)));
  return t;
}

// --- edit: the edit window's update, round the rows again and again ---
constexpr int kEditedRows = 8;
void seedEdited(store::Connection& cn, int) {
  for (int j = 1; j <= kEditedRows; ++j) nw::manager::insertReminder(cn, valuesFor(1000 + j));
}
void runEdit(const std::wstring& cs, int writes, Reporter& report) {
  for (int i = 1; i <= writes; ++i) {
    store::Connection cn;
    cn.Open(cs);
    nw::manager::updateReminder(cn, (i - 1) % kEditedRows + 1, valuesFor(i));
    cn.Close();
    report.done();
  }
}
Table modelEdit(int n, int) {
  Table t;
  for (int j = 1; j <= kEditedRows; ++j) t.push_back(stored(j, valuesFor(1000 + j)));
  for (int i = 1; i <= n; ++i) t[(i - 1) % kEditedRows] = stored((i - 1) % kEditedRows + 1, valuesFor(i));
  return t;
}

// --- the tick's status change: the active rows walked through one optimistic recordset ---
nw::manager::ReminderValues activeValues(int j) {
  auto v = valuesFor(j);
  v.status = L"A";
  return v;
}
void seedActive(store::Connection& cn, int writes) {
  for (int j = 1; j <= writes; ++j) nw::manager::insertReminder(cn, activeValues(j));
}
void runStatusRows(const std::wstring& cs, int, Reporter& report) {
  store::Connection cn;
  cn.Open(cs);
  store::Recordset rs;
  rs.Open(L"Select * from reminder_master where rm_status ='A'", cn, store::adOpenDynamic,
          store::adLockOptimistic, store::adCmdUnspecified);
  for (; !rs.eof(); rs.MoveNext()) {
    rs.setField(L"rm_status", Value(L"D"));
    rs.Update();
    report.done();
  }
  rs.Close();
  cn.Close();
}
Table modelStatusRows(int n, int writes) {
  Table t;
  for (int j = 1; j <= writes; ++j) {
    StoredRow r = stored(j, activeValues(j));
    if (j <= n) r.status = Value(L"D");  // the recordset comes in key order
    t.push_back(r);
  }
  return t;
}

// --- the core's minute check: each minute retires three one-time rows as one unit ---
constexpr int kOneTimePerMinute = 3;
LocalDateTime minuteOf(int m) { return {kToday, 8 + m / 60, m % 60, 0}; }
nw::manager::ReminderValues dueValues(int m, int k) {
  nw::manager::ReminderValues v;
  const LocalDateTime at = minuteOf(m);
  v.date = k < kOneTimePerMinute ? kToday : Date{2020, 1, 1};
  v.hour = at.hour;
  v.minute = at.minute;
  v.text = L"minute " + std::to_wstring(m) + L" row " + std::to_wstring(k);
  v.daily = k == kOneTimePerMinute;  // one daily row per minute, which stays active
  v.status = L"A";
  return v;
}
void seedDue(store::Connection& cn, int writes) {
  for (int m = 0; m < writes; ++m)
    for (int k = 0; k <= kOneTimePerMinute; ++k) nw::manager::insertReminder(cn, dueValues(m, k));
}
void runMinuteChecks(const std::wstring& cs, int writes, Reporter& report) {
  for (int m = 0; m < writes; ++m) {
    const auto r = nw::resident::checkMinutes(cs, {minuteOf(m)});
    if (!r.found || r.retired != kOneTimePerMinute) ::_exit(3);
    report.done();
  }
}
Table modelMinuteChecks(int n, int writes) {
  Table t;
  long long pk = 0;
  for (int m = 0; m < writes; ++m)
    for (int k = 0; k <= kOneTimePerMinute; ++k) {
      StoredRow r = stored(++pk, dueValues(m, k));
      if (m < n && k < kOneTimePerMinute) r.status = Value(L"D");
      t.push_back(r);
    }
  return t;
}

// --- the manager's delete of one ticked row per save ---
void seedMany(store::Connection& cn, int writes) {
  for (int j = 1; j <= writes; ++j) nw::manager::insertReminder(cn, valuesFor(j));
}
void runDelete(const std::wstring& cs, int writes, Reporter& report) {
  for (int i = 1; i <= writes; ++i) {
    nw::manager::deleteReminders(cs, {i});
    report.done();
  }
}
Table modelDelete(int n, int writes) {
  Table t;
  for (int j = n + 1; j <= writes; ++j) t.push_back(stored(j, valuesFor(j)));
  return t;
}

const Scenario kScenarios[] = {
    {"add", 40, seedTwo, runAdd, modelAdd},
    {"edit", 40, seedEdited, runEdit, modelEdit},
    {"status row by row", 40, seedActive, runStatusRows, modelStatusRows},
    {"minute check", 25, seedDue, runMinuteChecks, modelMinuteChecks},
    {"delete", 40, seedMany, runDelete, modelDelete},
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

constexpr int kRoundsPerScenario = 60;

class CrashDuringWrites : public ::testing::TestWithParam<Scenario> {
 protected:
  // A killed process loses nothing that the kernel already holds, so how fast the disk
  // flushes is beside the point here; in memory the few hundred rounds take seconds.
  static void SetUpTestSuite() {
    if (!std::getenv("TMPDIR") && ::access("/dev/shm", W_OK | X_OK) == 0)
      ::setenv("TMPDIR", "/dev/shm", 0);
  }
};

void seedDatabase(const nwtest::TempDatabase& db, const Scenario& s) {
  store::Connection cn;
  cn.Open(db.connString());
  cn.BeginTrans();
  s.seed(cn, s.writes);
  cn.CommitTrans();
}

Child startWriter(const nwtest::TempDatabase& db, const Scenario& s) {
  const std::wstring cs = db.connString();
  return Child::spawn([&s, cs](int fd) {
    Reporter report(fd);
    try {
      s.run(cs, s.writes, report);
    } catch (const RunError& e) {
      std::fprintf(stderr, "writer: %s\n", e.what());
      return 2;
    }
    return 0;
  });
}

TEST_P(CrashDuringWrites, EveryReturnedWriteSurvivesAndNothingIsHalfWritten) {
  const Scenario& s = GetParam();
  using Clock = std::chrono::steady_clock;

  // One run left alone shows the writes work at all and how long they take, so the kills
  // below fall across the whole run whatever the speed of the disk.
  Clock::duration span;
  {
    nwtest::TempDatabase db;
    seedDatabase(db, s);
    const auto start = Clock::now();
    Child writer = startWriter(db, s);
    const auto reports = parseReports(nwtest::readToEnd(writer.readFd()));
    const nwtest::ChildEnd end = writer.wait();
    span = Clock::now() - start;
    ASSERT_TRUE(end.exited && end.code == 0) << "the writer alone ended with " << end.describe();
    ASSERT_EQ(static_cast<int>(reports.size()), s.writes);
    const Table got = readTable(db.connString());
    ASSERT_EQ(got, s.model(s.writes, s.writes)) << firstDifference(got, s.model(s.writes, s.writes));
  }

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("random seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  std::uniform_int_distribution<long long> delayNs(
      0, std::chrono::duration_cast<std::chrono::nanoseconds>(span).count());

  int interrupted = 0, caughtInFlight = 0;
  for (int round = 0; round < kRoundsPerScenario; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    nwtest::TempDatabase db;
    seedDatabase(db, s);

    Child writer = startWriter(db, s);
    const long long ns = delayNs(rng);
    const timespec pause{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    nanosleep(&pause, nullptr);
    writer.kill();
    const auto reports = parseReports(nwtest::readToEnd(writer.readFd()));
    const nwtest::ChildEnd end = writer.wait();
    ASSERT_TRUE(end.signal == SIGKILL || (end.exited && end.code == 0))
        << "the writer failed on its own: " << end.describe();

    const int n = static_cast<int>(reports.size());
    for (int i = 0; i < n; ++i) ASSERT_EQ(reports[i], i + 1) << "reports out of order";
    if (n < s.writes) ++interrupted;

    ASSERT_EQ(integrityCheck(db.connString()), L"ok");
    const Table got = readTable(db.connString());
    const Table reported = s.model(n, s.writes);
    const Table withNext = s.model(std::min(n + 1, s.writes), s.writes);
    if (got == withNext && !(got == reported)) ++caughtInFlight;
    ASSERT_TRUE(got == reported || got == withNext)
        << n << " writes had returned; against them: " << firstDifference(got, reported)
        << "; against one more: " << firstDifference(got, withNext);
  }
  // Kills that all came after the writer had finished would prove nothing.
  EXPECT_GT(interrupted, 0) << "no kill fell inside the run";
  RecordProperty("interrupted", interrupted);
  RecordProperty("in_flight_write_committed", caughtInFlight);
}

INSTANTIATE_TEST_SUITE_P(Writes, CrashDuringWrites, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
