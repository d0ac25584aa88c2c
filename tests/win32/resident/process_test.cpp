// The real program started as Windows starts it, from a program folder of its own: the refused
// second instance, the autostart value, the sweep at start, a missing database and the end when
// it is closed from outside.
#include <windows.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "ResidentTestKit.h"
#include "base/Dates.h"
#include "store/Schema.h"

namespace {

constexpr DWORD kStartMs = 60000;  // a cold Wine start of a program with COM can be slow
const std::wstring kAlreadyRunning =
    L"Reminder already running! Click red circle Icon in right below corner of screen!";
const std::wstring kTodayCaption = L"Today's Reminders";

Date dayFromToday(long days) {
  SYSTEMTIME st;
  GetLocalTime(&st);
  return addDays(Date{st.wYear, st.wMonth, st.wDay}, days);
}

std::wstring dateFromToday(long days) { return formatIsoDate(dayFromToday(days)); }

// The day as the system's long date format spells it ("Friday, December 25, 2026").
std::wstring systemLongDate(Date d) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(d.year);
  st.wMonth = static_cast<WORD>(d.month);
  st.wDay = static_cast<WORD>(d.day);
  FILETIME ft;  // a round trip fills in the day of the week
  SystemTimeToFileTime(&st, &ft);
  FileTimeToSystemTime(&ft, &st);
  wchar_t text[128] = {};
  GetDateFormatW(LOCALE_USER_DEFAULT, DATE_LONGDATE, &st, nullptr, text, 128);
  return text;
}

// The file straight through SQLite, past the program's connection code: a fault in that code
// shows in the program, not in the test's own set-up.
class RawDatabase {
 public:
  explicit RawDatabase(const std::wstring& path) {
    if (sqlite3_open16(path.c_str(), &db_) != SQLITE_OK) ADD_FAILURE() << "cannot open the database: " << error();
    sqlite3_busy_timeout(db_, 5000);
  }
  ~RawDatabase() { sqlite3_close(db_); }
  RawDatabase(const RawDatabase&) = delete;
  RawDatabase& operator=(const RawDatabase&) = delete;

  // Runs one statement with its values bound as text; the first column of each row, as text.
  std::vector<std::wstring> run(const wchar_t* sql, const std::vector<std::wstring>& values = {}) {
    std::vector<std::wstring> column;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare16_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << "cannot prepare a statement: " << error();
      return column;
    }
    for (std::size_t i = 0; i < values.size(); ++i)
      sqlite3_bind_text16(st, static_cast<int>(i + 1), values[i].c_str(), -1, SQLITE_TRANSIENT);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      const void* t = sqlite3_column_text16(st, 0);
      column.push_back(t ? static_cast<const wchar_t*>(t) : L"<null>");
    }
    if (rc != SQLITE_DONE) ADD_FAILURE() << "a statement failed: " << error();
    sqlite3_finalize(st);
    return column;
  }
  long long lastInsertId() const { return sqlite3_last_insert_rowid(db_); }

 private:
  std::string error() const { return db_ ? sqlite3_errmsg(db_) : "out of memory"; }
  sqlite3* db_ = nullptr;
};

// A program folder as the user has it: the program, its tray component, the chime and
// (unless asked otherwise) an empty database.
struct ProgramFolder {
  restest::ScratchFolder folder;
  explicit ProgramFolder(bool withDatabase = true, const std::wstring& name = L"Nudgewell Program \u00e9")
      : folder(name) {
    const std::wstring dist = restest::buildPath(NW_DIST_DIR);
    for (const wchar_t* f : {L"Nudgewell.exe", L"Perchlight.dll", L"chimes.wav"})
      restest::copyFileOrFail(dist + L"\\" + f, folder / f);
    if (withDatabase) store::createDatabase(mdb());
  }
  std::wstring exe() const { return folder / L"Nudgewell.exe"; }
  std::wstring mdb() const { return folder / L"Nudgewell.mdb"; }

  long long add(const std::wstring& date, const wchar_t* time, const wchar_t* daily, const wchar_t* text) {
    RawDatabase db(mdb());
    db.run(L"insert into reminder_master (rm_date, rm_time, rm_text, rm_daily, rm_status) values (?, ?, ?, ?, 'A')",
           {date, time, text, daily});
    return db.lastInsertId();
  }
  std::wstring status(long long pk) {
    RawDatabase db(mdb());
    const auto found = db.run(L"select rm_status from reminder_master where rm_pk = ?", {std::to_wstring(pk)});
    return found.empty() ? L"<gone>" : found.front();
  }
};

// The text of the program's alert (its untitled window, with the reminders in a child), waiting
// for it; empty when none comes.
std::wstring waitAlertText(restest::ChildProgram& p, DWORD timeoutMs) {
  std::wstring shown;
  restest::waitFor(
      [&] {
        for (auto& w : restest::windowsOf(p.pid()))
          if (w.visible && w.text.empty() && w.cls != L"#32770")
            for (auto& t : w.childTexts)
              if (t.rfind(L"Missed: ", 0) == 0 || t.rfind(L"Due: ", 0) == 0) shown = t;
        return !shown.empty();
      },
      timeoutMs);
  return shown;
}

// Starts the program and waits until its start has run to its end (the today's window).
void startAndWaitUntilResident(restest::ChildProgram& p) {
  std::wstring box;
  HWND today = p.waitWindow(kTodayCaption, kStartMs, &box);
  ASSERT_NE(today, nullptr) << "the start did not finish; a box said: " << std::string(box.begin(), box.end());
}

void closeFromOutside(restest::ChildProgram& p) {
  HWND startup = p.startupWindow();
  ASSERT_NE(startup, nullptr);
  PostMessageW(startup, WM_CLOSE, 0, 0);
  EXPECT_EQ(p.waitExit(15000), 0u) << "the program did not end when closed";
}

TEST(Program, StartRetiresPastOneTimeRemindersAndWritesTheQuotedRunValue) {
  restest::RunValueGuard keep;
  ProgramFolder pf;
  const struct {
    std::wstring date;
    const wchar_t* time;
    const wchar_t* daily;
    const wchar_t* statusAfter;
    const wchar_t* text;
  } rows[] = {
      {dateFromToday(-1), L"0900", L"0", L"D", L"yesterday once"},
      {dateFromToday(0), L"0001", L"0", L"A", L"today, its minute long gone"},
      {dateFromToday(-31), L"0900", L"1", L"A", L"daily, dated last month"},
      {dateFromToday(1), L"0900", L"0", L"A", L"tomorrow"},
  };
  std::vector<long long> pks;
  for (const auto& r : rows) pks.push_back(pf.add(r.date, r.time, r.daily, r.text));

  restest::ChildProgram p(pf.exe());
  startAndWaitUntilResident(p);
  for (std::size_t i = 0; i < pks.size(); ++i) EXPECT_EQ(pf.status(pks[i]), rows[i].statusAfter) << "row " << i;
  // Over the today's window, the alert says what was missed while the program was not running.
  const std::wstring alert = waitAlertText(p, 15000);
  EXPECT_EQ(alert, L"Missed: " + systemLongDate(dayFromToday(-1)) + L", 09:00 AM\r\nyesterday once")
      << "the start did not announce the reminder it retired";

  std::wstring run;
  DWORD type = 0;
  bool written = restest::readRunValue(&run, &type);
  keep.restore();
  ASSERT_TRUE(written);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(run, L"\"" + pf.exe() + L"\"");
  closeFromOutside(p);
}

TEST(Program, StartsFromAFolderWhoseNameHoldsSemicolonsAndEqualSigns) {
  // Any legal folder name is the user's to choose; the connection text names the file unquoted.
  restest::RunValueGuard keep;
  ProgramFolder pf(true, L"Nudge;well=1;Persist Security Info=False");
  ASSERT_NE(pf.folder.path().find(L";well=1;"), std::wstring::npos);
  long long expired = pf.add(dateFromToday(-1), L"0900", L"0", L"yesterday");
  restest::ChildProgram p(pf.exe());
  startAndWaitUntilResident(p);
  keep.restore();
  EXPECT_EQ(pf.status(expired), L"D") << "the start did not reach the database in that folder";
  closeFromOutside(p);
}

TEST(Program, SecondInstanceShowsItsMessageAndEndsWithoutTouchingAnything) {
  restest::RunValueGuard keep;
  ProgramFolder first;
  restest::ChildProgram running(first.exe());
  startAndWaitUntilResident(running);
  std::wstring written;
  EXPECT_TRUE(restest::readRunValue(&written));
  keep.restore();
  std::wstring runBefore;
  bool hadBefore = restest::readRunValue(&runBefore);

  // The second copy lies elsewhere, with a reminder its start would retire.
  ProgramFolder second;
  long long expired = second.add(dateFromToday(-1), L"0900", L"0", L"expired");
  restest::ChildProgram again(second.exe());
  restest::WindowInfo box;
  ASSERT_TRUE(restest::waitFor([&] { return restest::findMessageBox(again.pid(), &box) || !again.running(); }, kStartMs));
  ASSERT_TRUE(again.running()) << "the second instance ended without its message";
  EXPECT_EQ(box.text, L"Nudgewell");
  bool hasText = false;
  for (auto& t : box.childTexts) hasText = hasText || t == kAlreadyRunning;
  EXPECT_TRUE(hasText);
  for (auto& w : restest::windowsOf(again.pid()))
    EXPECT_FALSE(w.visible && w.hwnd != box.hwnd) << "the second instance shows another window";

  restest::pressOk(box);
  EXPECT_NE(again.waitExit(15000), static_cast<DWORD>(STILL_ACTIVE)) << "the second instance did not end";
  EXPECT_EQ(second.status(expired), L"A") << "the refused start changed its table";
  std::wstring runAfter;
  EXPECT_EQ(restest::readRunValue(&runAfter), hadBefore) << "the refused start wrote the Run value";
  EXPECT_EQ(runAfter, runBefore) << "the refused start wrote the Run value";

  EXPECT_TRUE(running.running());
  EXPECT_NE(running.waitWindow(kTodayCaption, 1000), nullptr) << "the first instance lost its window";
  closeFromOutside(running);
}

TEST(Program, EndsWithTheSession) {
  restest::RunValueGuard keep;
  ProgramFolder pf;
  restest::ChildProgram p(pf.exe());
  startAndWaitUntilResident(p);
  keep.restore();
  HWND startup = p.startupWindow();
  ASSERT_NE(startup, nullptr);
  DWORD_PTR answer = 0;
  ASSERT_TRUE(SendMessageTimeoutW(startup, WM_QUERYENDSESSION, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer));
  EXPECT_EQ(answer, static_cast<DWORD_PTR>(TRUE)) << "the program held up the end of the session";
  // The session ends: the program ends with it, its other windows included.
  SendMessageTimeoutW(startup, WM_ENDSESSION, TRUE, 0, SMTO_ABORTIFHUNG, 5000, &answer);
  EXPECT_EQ(p.waitExit(15000), 0u) << "the program outlived the session";
}

TEST(Program, TodaysWindowIsUpBeforeTheTrayComponentIsRegistered) {
  // The user waits for the today's window; the registration and the icon come after it. A tray
  // component that is no library shows when the registration runs: its box must find the
  // window up already.
  restest::RunValueGuard keep;
  ProgramFolder pf;
  {
    HANDLE f = CreateFileW((pf.folder / L"Perchlight.dll").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(f, "not a library", 13, &written, nullptr);
    CloseHandle(f);
  }
  restest::ChildProgram p(pf.exe());
  restest::WindowInfo box;
  ASSERT_TRUE(restest::waitFor([&] { return restest::findMessageBox(p.pid(), &box) || !p.running(); }, kStartMs));
  keep.restore();
  ASSERT_TRUE(p.running()) << "the program ended without the registration's message";
  bool named = false;
  for (auto& t : box.childTexts) named = named || t == L"Error: " + (pf.folder / L"Perchlight.dll");
  EXPECT_TRUE(named) << "the box is not the registration's";
  bool todayShown = false;
  for (auto& w : restest::windowsOf(p.pid())) todayShown = todayShown || (w.visible && w.text == kTodayCaption);
  EXPECT_TRUE(todayShown) << "the registration ran before the today's window was up";
  restest::pressOk(box);
}

TEST(Program, MissingDatabaseIsReportedAndTheProgramEnds) {
  restest::RunValueGuard keep;
  ProgramFolder pf(false);
  restest::ChildProgram p(pf.exe());
  restest::WindowInfo box;
  ASSERT_TRUE(restest::waitFor([&] { return restest::findMessageBox(p.pid(), &box) || !p.running(); }, kStartMs));
  keep.restore();
  ASSERT_TRUE(p.running()) << "the program ended without a report";
  std::wstring all;
  for (auto& t : box.childTexts) all += t + L"\n";
  EXPECT_EQ(box.text, L"Nudgewell");
  EXPECT_NE(all.find(pf.mdb()), std::wstring::npos) << "the report does not name the file";
  EXPECT_EQ(p.waitWindow(kTodayCaption, 200), nullptr) << "the start went on past the failure";
  restest::pressOk(box);
  DWORD code = p.waitExit(15000);
  EXPECT_NE(code, static_cast<DWORD>(STILL_ACTIVE)) << "the program did not end";
  EXPECT_NE(code, 0u) << "an ended start should say so in its exit code";
}

}  // namespace
