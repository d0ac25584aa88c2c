// Bringing an Access Nudgewell.mdb over: the new file's rows, the copy, the message, a file that
// cannot be read, a second start, and a start killed at every step of the import.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "JetFixtures.h"
#include "TempDatabase.h"
#include "base/RunError.h"
#include "store/AccessImport.h"

namespace {

namespace fs = std::filesystem;
using nwtest::jetFixtures;
using nwtest::readBytes;

// The rows of a SQLite reminder file in the fixtures' TSV form, straight from SQLite.
std::vector<std::string> sqliteRows(const fs::path& file) {
  // A failure becomes a marker row, which then differs from the expected rows and names the
  // trouble in the test's output.
  sqlite3* db = nullptr;
  std::vector<std::string> out;
  // Read-only, so that a missing file is an error; SQLite would otherwise be free to create it and
  // the check would change what it looks at.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // SQLite usually hands out a handle even when opening fails, and it has to be closed as well.
    sqlite3_close(db);
    return {"(cannot open)"};
  }
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(
      db, "select rm_pk, rm_date, rm_time, rm_text, rm_daily, rm_status from reminder_master order by rm_pk",
      -1, &st, nullptr);
  // The statement stays null when it cannot be prepared, for instance because the table is
  // missing. The loop is then skipped and the marker row below is added.
  while (st && sqlite3_step(st) == SQLITE_ROW) {
    std::string line;
    for (int c = 0; c < 6; ++c) {
      if (c) line += '\t';
      // The type is asked before the text is fetched, since fetching may convert the value and
      // leave the type undefined.
      if (sqlite3_column_type(st, c) == SQLITE_NULL) {
        line += "\\N";
        continue;
      }
      // Each value is fetched as text whatever its stored type, so an integer key 8 reads "8", and
      // tsvCell gives it the same escapes as the fixture's rows.
      store::jet::Cell cell;
      cell.kind = store::jet::Cell::Kind::Text;
      cell.text = fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
      line += nwtest::tsvCell(cell);
    }
    out.push_back(line);
  }
  if (!st) out.push_back("(no reminder_master)");
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

// Learns the key by really inserting a row. The file holds one reminder more afterwards, so the
// rows must be compared before this is called.
long long nextKey(const fs::path& file) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_exec(db, "insert into reminder_master (rm_text) values ('new')", nullptr, nullptr, nullptr);
  const long long k = sqlite3_last_insert_rowid(db);
  sqlite3_close(db);
  return k;
}

// Tells the two states of Nudgewell.mdb apart by content, because the SQLite file that replaces
// the Access file keeps the .mdb name. A missing file counts as not Jet.
bool isJet(const fs::path& p) {
  if (!fs::exists(p)) return false;
  const auto b = readBytes(p);
  return store::jet::File::looksLikeJet(b.data(), b.size());
}

// One test's own folder, with a copy of a fixture in it, so the import never works on the shared
// fixture. put may be called once per folder: copy_file throws when the target is already there.
struct Folder {
  nwtest::TempFolder temp;
  fs::path mdb() const { return temp.path("Nudgewell.mdb"); }
  fs::path copy() const { return temp.path("Nudgewell (Access).mdb"); }
  void put(const std::string& fixture) { fs::copy_file(jetFixtures() / (fixture + ".mdb"), mdb()); }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(temp.path(""))) out.push_back(e.path().filename().string());
    // Directory order is unspecified; sorting lets the tests compare the names with a fixed list.
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST(AccessImport, CarriesEveryRowKeysAndAllAndKeepsTheAccessFile) {
  for (const char* fixture : {"nw_v2000_basic", "nw_v2003_basic", "nw_v2000_deleted", "nw_v2000_updated"}) {
    SCOPED_TRACE(fixture);
    Folder f;
    f.put(fixture);
    // Read before the import, which puts the new file under this same name.
    const auto original = readBytes(f.mdb());
    const store::ImportResult r = store::importAccessFile(f.temp.folder());
    ASSERT_TRUE(r.imported);
    EXPECT_EQ(r.keptAs, L"Nudgewell (Access).mdb");
    EXPECT_TRUE(r.listed.empty());
    EXPECT_EQ(sqliteRows(f.mdb()), nwtest::expectedRows(fixture));
    EXPECT_EQ(r.rows, nwtest::expectedRows(fixture).size());
    EXPECT_EQ(readBytes(f.copy()), original);
    // The exact list also shows that no working file stays behind.
    EXPECT_EQ(f.names(), (std::vector<std::string>{"Nudgewell (Access).mdb", "Nudgewell.mdb"}));
    // The program opens it as its own, and a new reminder takes the key after the highest.
    store::Connection cn;
    cn.Open(nwtest::connStringFor(f.temp.file("Nudgewell.mdb")));
    cn.Close();
    const std::string last = nwtest::expectedRows(fixture).back();
    // Rows are ordered by rm_pk, so the last one has the highest key, which is the part before the
    // first tab. A last row starting with "8" would mean that the new reminder gets 9.
    EXPECT_EQ(nextKey(f.mdb()), std::stoll(last.substr(0, last.find('\t'))) + 1);
  }
}

TEST(AccessImport, ASecondStartFindsItsOwnFileAndDoesNothing) {
  Folder f;
  f.put("nw_v2000_basic");
  ASSERT_TRUE(store::importAccessFile(f.temp.folder()).imported);
  // Comparing bytes, not rows, would also reveal a rewrite that left the same reminders.
  const auto after = readBytes(f.mdb());
  EXPECT_FALSE(store::importAccessFile(f.temp.folder()).imported);
  EXPECT_EQ(readBytes(f.mdb()), after);
  // A folder with no file at all is no error either: nothing is imported and nothing is thrown.
  Folder none;
  EXPECT_FALSE(store::importAccessFile(none.temp.folder()).imported);
}

TEST(AccessImport, AnotherFileOfTheCopysNameIsNeverTouched) {
  Folder f;
  f.put("nw_v2000_basic");
  { std::ofstream(f.copy()) << "the user's own"; }
  const store::ImportResult r = store::importAccessFile(f.temp.folder());
  // With the first name taken, the copy moves on to a numbered one and the result reports the name
  // really used.
  EXPECT_EQ(r.keptAs, L"Nudgewell (Access 2).mdb");
  EXPECT_EQ(readBytes(f.copy()), (std::vector<std::uint8_t>{'t', 'h', 'e', ' ', 'u', 's', 'e', 'r', '\'', 's',
                                                            ' ', 'o', 'w', 'n'}));
  EXPECT_EQ(readBytes(f.temp.path("Nudgewell (Access 2).mdb")),
            readBytes(jetFixtures() / "nw_v2000_basic.mdb"));
}

TEST(AccessImport, AFileThatCannotBeReadIsLeftAsItIsAndNamed) {
  Folder f;
  auto bytes = readBytes(jetFixtures() / "nw_v2000_basic.mdb");
  // The first half still has the header, so the file is recognised as Access and fails only when
  // its content is read.
  bytes.resize(bytes.size() / 2);
  {
    // The temporary stream ends with the statement, which flushes and closes the file before the
    // import opens it.
    std::ofstream(f.mdb(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  try {
    store::importAccessFile(f.temp.folder());
    FAIL() << "a cut file was brought over";
  } catch (const RunError& e) {
    // rfind with position 0 matches only at the start, so this checks the prefix and leaves the
    // reason after the colon open.
    EXPECT_EQ(e.description.rfind(
                  L"'" + f.temp.file("Nudgewell.mdb") + L"' is an Access file that could not be read: ", 0),
              0u)
        << toUtf8(e.description);
  }
  EXPECT_EQ(readBytes(f.mdb()), bytes);
  // Neither a copy nor a half-built new file may remain after the failure.
  EXPECT_EQ(f.names(), std::vector<std::string>{"Nudgewell.mdb"});
}

TEST(AccessImport, Message) {
  struct Case {
    std::size_t rows;
    const wchar_t* text;
  };
  const Case cases[] = {
      {8,
       L"Your 8 reminders were brought over from the Access file, which is kept as Nudgewell (Access).mdb."},
      {1, L"Your 1 reminder was brought over from the Access file, which is kept as Nudgewell (Access).mdb."},
      {0, L"The Access file held no reminders; it is kept as Nudgewell (Access).mdb."},
  };
  for (const Case& c : cases) {
    store::ImportResult r;
    r.imported = true;
    r.rows = c.rows;
    r.keptAs = L"Nudgewell (Access).mdb";
    EXPECT_EQ(store::importMessage(r), c.text);
  }
  store::ImportResult r;
  r.rows = 2;
  r.keptAs = L"Nudgewell (Access).mdb";
  r.listed = {L"Reminder 3: one.", L"Reminder 9: two."};
  // The list follows a blank line, one "- " line per entry, after the same sentence that an import
  // without remarks gets.
  EXPECT_EQ(
      store::importMessage(r),
      L"Your 2 reminders were brought over from the Access file, which is kept as Nudgewell (Access).mdb.\n\n"
      L"Not everything could be brought over as it was:\n- Reminder 3: one.\n- Reminder 9: two.");
}

// ---- values the program does not store as they came ---------------------------------------

store::jet::Cell text(const std::wstring& t) {
  store::jet::Cell c;
  c.kind = store::jet::Cell::Kind::Text;
  c.text = t;
  return c;
}
// The number counts days from 1899-12-30, with the time of day as the fraction: 45351.5 is noon on
// 2024-02-29.
store::jet::Cell date(double d) {
  store::jet::Cell c;
  c.kind = store::jet::Cell::Kind::DateTime;
  c.real = d;
  return c;
}
store::jet::Cell key(long long k) {
  store::jet::Cell c;
  c.kind = store::jet::Cell::Kind::Integer;
  c.integer = k;
  return c;
}

// Feeds carryReminders a table built by hand, for values the fixtures need not contain. What
// cannot be stored becomes NULL and is listed; what can be stored but will not work, such as a bad
// time, is kept and listed.
TEST(AccessImport, ValuesOutsideWhatTheProgramStoresAreCarriedOrListed) {
  store::jet::Table t;
  for (const wchar_t* n : {L"rm_pk", L"rm_date", L"rm_time", L"rm_text", L"rm_daily", L"rm_status"})
    t.columns.push_back(store::jet::Column{n, store::jet::ColumnType::Text, 0, 0, 0, 0, false});
  const std::wstring longText(300, L'x');
  // Day 2958465 is 9999-12-31, so 2958466 is the first day too late, while -700000 falls before
  // the year 100. Day -18095 is negative yet valid: 1850-06-15.
  t.rows = {
      {key(1), date(45351.5), text(L"0930"), text(longText), text(L"0"), text(L"A")},
      {key(2), date(-700000), text(L"1200"), text(L"too early"), text(L"0"), text(L"A")},
      {key(3), date(2958466), text(L"930"), text(L"too late, and a short time"), text(L"1"), text(L"A")},
      {key(4), store::jet::Cell{}, text(L"2575"), store::jet::Cell{}, store::jet::Cell{}, store::jet::Cell{}},
      {store::jet::Cell{}, date(-18095), text(L"0800"), text(L"no key"), text(L"0"), text(L"D")},
  };
  const store::Carried c = store::carryReminders(t);
  ASSERT_EQ(c.rows.size(), 5u);
  EXPECT_EQ(c.rows[0].date, store::Value(L"2024-02-29"));
  EXPECT_EQ(c.rows[0].text, store::Value(longText));  // kept whole, not listed
  EXPECT_TRUE(c.rows[1].date.isNull());
  EXPECT_EQ(c.rows[1].text, store::Value(L"too early"));
  EXPECT_TRUE(c.rows[2].date.isNull());
  EXPECT_EQ(c.rows[2].time, store::Value(L"930"));  // kept as it was
  EXPECT_EQ(c.rows[3].time, store::Value(L"2575"));
  EXPECT_TRUE(c.rows[3].text.isNull());
  // The key stays NULL here; the number is only given when the row is inserted.
  EXPECT_TRUE(c.rows[4].pk.isNull());
  EXPECT_EQ(c.rows[4].date, store::Value(L"1850-06-15"));
  // Remarks follow the order of the rows, and within reminder 3 the date comes before the time.
  // The NULL cells of reminder 4 bring no remark, and the row without a key is named by its text.
  EXPECT_EQ(c.listed, (std::vector<std::wstring>{
                          L"Reminder 2: its date (day -700000 of the Access calendar) lies outside the years "
                          L"0100 to 9999; it was brought over without a date.",
                          L"Reminder 3: its date (day 2958466 of the Access calendar) lies outside the years "
                          L"0100 to 9999; it was brought over without a date.",
                          L"Reminder 3: its time \"930\" is no time of day, so it will not come until a time "
                          L"is set in the manager.",
                          L"Reminder 4: its time \"2575\" is no time of day, so it will not come until a "
                          L"time is set in the manager.",
                          L"The reminder \"no key\" had no key; it was given a new one.",
                      }));
  // A text kept as a memo would be lost: the import stops instead.
  t.rows[0][3].kind = store::jet::Cell::Kind::LongValue;
  EXPECT_THROW(store::carryReminders(t), RunError);
  // The good cell is put back first, so that the second throw can come only from the missing
  // rm_status column.
  t.rows[0][3] = text(L"back");
  t.columns.pop_back();
  EXPECT_THROW(store::carryReminders(t), RunError);
}

// ---- killed at every step ----------------------------------------------------------------------

// Counts the steps and the file operations; the child ends at the chosen one, the way a kill
// would end it: in the middle of a file's write too.
class KillingFiles : public store::ImportFiles {
 public:
  // Steps are numbered from 1, so 0 never matches and the object merely counts.
  explicit KillingFiles(int at) : at_(at) {}
  void writeAll(const std::wstring& path, const std::vector<std::uint8_t>& bytes) override {
    if (tick()) {
      // Leaves a file cut in the middle, which the next start has to cope with. _exit skips
      // destructors and exit handlers, so nothing is tidied up on the way out.
      std::vector<std::uint8_t> half(bytes.begin(), bytes.begin() + bytes.size() / 2);
      ImportFiles::writeAll(path, half);
      _exit(9);
    }
    ImportFiles::writeAll(path, bytes);
  }
  void replace(const std::wstring& from, const std::wstring& to) override {
    // Ends before the replacement takes place; the state just after it is met when the next
    // counted step is the chosen one.
    if (tick()) _exit(9);
    ImportFiles::replace(from, to);
  }
  void remove(const std::wstring& path) override {
    if (tick()) _exit(9);
    ImportFiles::remove(path);
  }
  void step() override {
    if (tick()) _exit(9);
  }
  // All four overrides share this count, so a number names the same point in each run only as long
  // as the import takes its steps in the same order.
  bool tick() { return ++count_ == at_; }
  int count() const { return count_; }

 private:
  int at_, count_ = 0;
};

// A first run without a kill counts the steps; then each step gets a fresh folder and a child
// process that dies there. The parent checks what is left on disk, runs the import again and
// expects the same end as an undisturbed one.
TEST(AccessImport, KilledAtAnyStepTheAccessFileOrTheNewFileWithItsCopyIsThere) {
  const auto original = readBytes(jetFixtures() / "nw_v2000_basic.mdb");
  const auto expected = nwtest::expectedRows("nw_v2000_basic");
  KillingFiles counter(0);
  {
    Folder f;
    f.put("nw_v2000_basic");
    store::importAccessFile(f.temp.folder(), counter);
  }
  // Guards the loop below, which would pass without testing anything if the import stopped
  // reporting its steps.
  ASSERT_GT(counter.count(), 8);
  for (int at = 1; at <= counter.count(); ++at) {
    SCOPED_TRACE("killed at step " + std::to_string(at));
    Folder f;
    f.put("nw_v2000_basic");
    // The import runs in a child so that _exit ends only that process and the test goes on.
    const pid_t child = fork();
    if (child == 0) {
      KillingFiles files(at);
      try {
        store::importAccessFile(f.temp.folder(), files);
      } catch (...) {
        // The child must not return into the test runner. Code 3 stands for an exception and 0 for
        // an import that finished, so only 9 proves that the chosen step was reached.
        _exit(3);
      }
      _exit(0);
    }
    int status = 0;
    // The files may be looked at only once the child is gone.
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9) << "the child did not stop where it was told";
    // Either the Access file where it was, or the new file with the whole copy beside it.
    if (isJet(f.mdb())) {
      EXPECT_EQ(readBytes(f.mdb()), original);
    } else {
      EXPECT_EQ(sqliteRows(f.mdb()), expected);
      EXPECT_EQ(readBytes(f.copy()), original);
    }
    // The next start finishes the work, or finds it done.
    store::importAccessFile(f.temp.folder());
    EXPECT_EQ(sqliteRows(f.mdb()), expected);
    EXPECT_EQ(readBytes(f.copy()), original);
    // The second run must clear away half-written files and must not keep a second copy under a
    // numbered name.
    EXPECT_EQ(f.names(), (std::vector<std::string>{"Nudgewell (Access).mdb", "Nudgewell.mdb"}));
  }
}

}  // namespace
