// The real program started as Windows starts it, from a program folder of its own: the refused
// second instance, the autostart value, the sweep at start, a missing database and the end when
// it is closed from outside.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ResidentTestKit.h"
#include "store/Connection.h"
#include "base/Dates.h"
#include "store/General.h"
#include "store/Recordset.h"
#include "store/Schema.h"

namespace {

constexpr DWORD kStartMs = 60000;  // a cold Wine start of a program with COM can be slow
const std::wstring kAlreadyRunning =
    L"Reminder already running! Click red circle Icon in right below corner of screen!";
const std::wstring kTodayCaption = L"Today's Reminders";

std::wstring dateFromToday(long days) {
  SYSTEMTIME st;
  GetLocalTime(&st);
  return formatIsoDate(addDays(Date{st.wYear, st.wMonth, st.wDay}, days));
}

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
  std::wstring conn() const { return makeConnString(folder.path()); }

  long long add(const std::wstring& date, const wchar_t* time, const wchar_t* daily, const wchar_t* text) {
    store::Connection cn;
    cn.Open(conn());
    cn.Execute(L"insert into reminder_master (rm_date, rm_time, rm_text, rm_daily, rm_status) values (?, ?, ?, ?, 'A')",
               {store::Value(date), store::Value(time), store::Value(text), store::Value(daily)});
    long long pk = cn.lastInsertId();
    cn.Close();
    return pk;
  }
  std::wstring status(long long pk) {
    store::Connection cn;
    cn.Open(conn());
    store::Recordset rs;
    rs.Open(L"select rm_status from reminder_master where rm_pk = ?", cn, store::adOpenStatic,
            store::adLockReadOnly, store::adCmdUnspecified, {store::Value(pk)});
    std::wstring s = rs.eof() ? L"<gone>" : rs.Fields(L"rm_status").asText();
    rs.Close();
    cn.Close();
    return s;
  }
};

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
  } rows[] = {
      {dateFromToday(-1), L"0900", L"0", L"D"},   // yesterday, one-time
      {dateFromToday(0), L"0001", L"0", L"A"},    // today, its minute long gone
      {dateFromToday(-31), L"0900", L"1", L"A"},  // daily, dated last month
      {dateFromToday(1), L"0900", L"0", L"A"},    // tomorrow
  };
  std::vector<long long> pks;
  for (const auto& r : rows) pks.push_back(pf.add(r.date, r.time, r.daily, L"row"));

  restest::ChildProgram p(pf.exe());
  startAndWaitUntilResident(p);
  for (std::size_t i = 0; i < pks.size(); ++i) EXPECT_EQ(pf.status(pks[i]), rows[i].statusAfter) << "row " << i;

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
