// What one minute tick costs: opening the database, reading every active row, closing, beside
// the floor of the same query stepped on a connection that is already open; the last minute
// checked that the scheduler keeps with every tick (in the record that follows the file's mark
// when the check writes nothing else, here a file as in the native builds); and the whole tick
// as the program runs it, the check keeping that mark and finding the tray tooltip's next
// reminder in the same read of the rows, with the tooltip's text made from it.
//
// Tick and floor runs alternate, so a machine that is busy with something else slows both
// alike; each figure is the median of its runs.
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "base/RunError.h"
#include "base/Text.h"
#include "resident/core/LastChecked.h"
#include "resident/core/MarkRecord.h"
#include "resident/core/MinuteCheck.h"
#include "resident/core/NextReminder.h"
#include "store/Connection.h"
#include "store/Schema.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* kActiveSql = "Select * from reminder_master where rm_status ='A'";

std::wstring connStringFor(const std::wstring& file) {
  return L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file + L";Persist Security Info=False";
}

// Active rows spread over the day, none stored for 23:59 so the measured tick retires nothing
// and every run reads the same table.
void fill(const std::wstring& connString, int rows) {
  std::mt19937 rng(static_cast<unsigned>(rows));
  std::uniform_int_distribution<int> minute(0, 1438), day(1, 28), len(10, 250);
  store::Connection cn;
  cn.Open(connString);
  cn.BeginTrans();
  for (int i = 0; i < rows; ++i) {
    const int m = minute(rng);
    wchar_t time[8], date[16];
    swprintf(time, 8, L"%02d%02d", m / 60, m % 60);
    swprintf(date, 16, L"2025-%02d-%02d", 1 + i % 12, day(rng));
    std::wstring text(static_cast<std::size_t>(len(rng)), L'x');
    text.replace(0, 8, L"Reminder");
    cn.Execute(L"Insert into reminder_master (rm_date, rm_time, rm_text, rm_daily, rm_status) "
               L"values (?, ?, ?, ?, 'A')",
               {store::Value(date), store::Value(time), store::Value(text),
                store::Value(i % 3 ? L"0" : L"1")});
  }
  cn.CommitTrans();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

template <class F>
double timeMs(F&& f) {
  const auto t0 = Clock::now();
  f();
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The query stepped and every column read, the plain way.
long long floorQuery(sqlite3* db) {
  long long sink = 0;
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, kActiveSql, -1, &stmt, nullptr);
  const int cols = sqlite3_column_count(stmt);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    for (int c = 0; c < cols; ++c) {
      if (sqlite3_column_type(stmt, c) == SQLITE_INTEGER) {
        sink += sqlite3_column_int64(stmt, c);
      } else {
        const unsigned char* p = sqlite3_column_text(stmt, c);
        sink += sqlite3_column_bytes(stmt, c) + (p ? p[0] : 0);
      }
    }
  }
  sqlite3_finalize(stmt);
  return sink;
}

sqlite3* openRaw(const std::wstring& file) {
  sqlite3* db = nullptr;
  // Opened as the store opens its connections, so the difference is the layer alone.
  sqlite3_open_v2(toUtf8(file).c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  return db;
}

int run() {
  std::string pattern = (std::filesystem::temp_directory_path() / "nudgewell-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::filesystem::path dir = pattern;
  int status = 0;
  std::printf("one tick (checkMinutes over one minute) against the floor (the same query on an open connection);\n"
              "the whole tick: the check with the tooltip's next reminder, and the tooltip's text\n");
  std::printf("%-18s %10s %10s %8s %14s\n", "", "tick ms", "floor ms", "ratio", "cold floor ms");
  for (const int rows : {100, 10000}) {
    const std::wstring file = fromUtf8((dir / ("ticks" + std::to_string(rows) + ".mdb")).string());
    store::createDatabase(file);
    const std::wstring cs = connStringFor(file);
    fill(cs, rows);
    const int runs = rows <= 100 ? 301 : 41;
    const LocalDateTime minute{{2025, 6, 1}, 23, 59, 0};

    sqlite3* warm = openRaw(file);
    long long sink = floorQuery(warm);
    bool found = nw::resident::checkMinutes(cs, {minute}).found;  // warm-up
    // The tooltip's look-ahead after a check: every minute left of a day from its noon on (the
    // bench's minute is the day's last, so that nothing fires; the look-ahead is the wider one
    // a check at noon has).
    const LocalDateTime noon{{2025, 6, 1}, 12, 0, 0};
    const nw::resident::LookAhead rest = nw::resident::lookAheadAfter(nw::resident::minuteNumber(noon), noon);
    // The scheduler's tick keeps the last minute checked with it; nothing is due, so in the
    // record, after the mark the file took when the program first checked a minute.
    const long long n = nw::resident::minuteNumber(minute);
    const nw::resident::MinuteSpan span{n, n, n};
    const nw::resident::TrackerMark mark{n, utcMsOf(minute)};
    nw::resident::FileMarkRecord record((dir / ("mark" + std::to_string(rows))).string());
    nw::resident::checkMinutes(cs, span, mark);  // the file's own mark, written once
    const auto wholeTick = [&] {
      const nw::resident::MinuteCheckResult r = nw::resident::checkMinutes(cs, span, mark, rest, &record);
      found = r.found || found;
      return nw::resident::nextReminderTip(r.upcoming);
    };
    // The same without the mark: the check's own read and the tooltip's, nothing written.
    const auto unmarkedTick = [&] {
      const nw::resident::MinuteCheckResult r = nw::resident::checkMinutes(cs, span, rest);
      found = r.found || found;
      return nw::resident::nextReminderTip(r.upcoming);
    };
    const std::wstring tip = wholeTick();  // warm-up
    // Each tick's mark kept, and the file's left as it was: a start goes on from the record.
    if (nw::resident::readLastChecked(cs, record) != mark || !record.load()) status = 1;
    if (unmarkedTick() != tip) status = 1;
    // The tooltip's own read, as a window's save or delete refreshes it: the same text.
    if (nw::resident::readNextReminderTip(cs, rest, nw::resident::snoozesToComeBack(cs)) != tip) status = 1;
    std::size_t tipChars = tip.size();
    std::vector<double> ticks, floors, colds, wholes, reads, marked, unmarked, committed;
    for (int i = 0; i < runs; ++i) {
      ticks.push_back(timeMs([&] { found = nw::resident::checkMinutes(cs, {minute}).found || found; }));
      marked.push_back(timeMs([&] { found = nw::resident::checkMinutes(cs, span, mark, std::nullopt, &record).found || found; }));
      // The mark as a commit of the file's own, as a tick without a record keeps it.
      committed.push_back(timeMs([&] { found = nw::resident::checkMinutes(cs, span, mark).found || found; }));
      wholes.push_back(timeMs([&] { tipChars += wholeTick().size(); }));
      unmarked.push_back(timeMs([&] { tipChars += unmarkedTick().size(); }));
      floors.push_back(timeMs([&] { sink += floorQuery(warm); }));
      reads.push_back(timeMs([&] {
        tipChars += nw::resident::readNextReminderTip(cs, rest, nw::resident::snoozesToComeBack(cs)).size();
      }));
      // The floor again on a connection opened for it: what opening the file afresh adds.
      colds.push_back(timeMs([&] {
        sqlite3* fresh = openRaw(file);
        sink += floorQuery(fresh);
        sqlite3_close(fresh);
      }));
    }
    sqlite3_close(warm);

    const double tick = median(ticks), floor = median(floors), ratio = tick / floor;
    const double whole = median(wholes), wholeRatio = whole / floor;
    std::printf("%6d active rows %10.3f %10.3f %8.2f %14.3f%s\n", rows, tick, floor, ratio,
                median(colds),
                rows >= 10000 ? (ratio <= 1.5 ? "   goal <= 1.5: met" : "   goal <= 1.5: NOT met") : "");
    std::printf("%18s %10.3f  (the last minute checked kept with it: %.3f ms)\n", "tick with its mark",
                median(marked), median(marked) - tick);
    std::printf("%18s %10.3f  (the mark a commit of its own instead: %.3f ms)\n", "", median(committed),
                median(committed) - tick);
    std::printf("%6d whole tick  %10.3f %10.3f %8.2f%s\n", rows, whole, floor, wholeRatio,
                rows >= 10000 ? (wholeRatio <= 1.3 ? "                  goal <= 1.3: met" : "                  goal <= 1.3: NOT met") : "");
    std::printf("%18s %10.3f  (ratio %.2f: the whole tick without the last minute checked kept)\n",
                "whole tick, no mark", median(unmarked), median(unmarked) / floor);
    std::printf("%18s %10.3f  (the tooltip's own read, as after a window's save)\n", "", median(reads));
    if (tipChars == 0) status = 1;  // the tooltip always has a text
    if (found || sink == 0) status = 1;  // nothing may fire, and the floor must have read rows
  }
#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__)
  std::printf("note: an unoptimised or sanitized build; the goal is for a Release build "
              "(-DCMAKE_BUILD_TYPE=Release -DNUDGEWELL_SANITIZE=OFF)\n");
#endif
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return status;
}

}  // namespace

int main() {
  try {
    return run();
  } catch (const RunError& e) {
    std::fprintf(stderr, "bench_tick: %s\n", e.what());
    return 1;
  }
}
