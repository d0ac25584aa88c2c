// The Connection/Recordset layer on real database files.
#include <gtest/gtest.h>

#include <fstream>

#include "TempDatabase.h"
#include "base/RunError.h"

namespace {

using nwtest::Row;
using nwtest::TempDatabase;
using store::Value;

// Joins n copies of s; with n at zero or below the loop never runs and the result is empty.
std::wstring repeat(const std::wstring& s, int n) {
  std::wstring out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Runs f and hands back a copy of the RunError it throws, so a test can check number and
// description after the call. Another exception type is not caught here and ends the test. If f
// throws nothing, the failure is recorded without stopping the test, and the returned error
// carries number 0.
template <class F>
RunError errorOf(F&& f) {
  try {
    f();
  } catch (const RunError& e) {
    return e;
  }
  ADD_FAILURE() << "no RunError";
  return RunError(0, L"");
}

// The samples are chosen to break careless handling: an apostrophe that would end a quoted
// literal, scripts outside Latin, a 250-character text, a line break, SQL that would drop the
// table if it were spliced into a statement, and two other quote marks.
TEST(StoreRoundTrip, EveryTextReadsBackExactly) {
  TempDatabase db;
  const std::wstring texts[] = {
      L"Call O'Brien's office",
      L"Gr\u00fc\u00dfe \u2014 \u041f\u0440\u0438\u0432\u0435\u0442 \u0645\u0631\u062d\u0628\u0627 "
      L"\u65e5\u672c\u8a9e \u0939\u093f\u0928\u094d\u0926\u0940",
      repeat(L"0123456789", 25),
      L"first line\r\nsecond line",
      L"x'); DROP TABLE reminder_master; --",
      L"\"quoted\" and `back-quoted`",
  };
  // The keys are kept in insertion order. The query below sorts by rm_pk, so row i can be compared
  // with texts[i] and keys[i] only while later inserts get higher keys.
  std::vector<long long> keys;
  for (const auto& t : texts)
    keys.push_back(db.insert({Value(L"2024-05-01"), Value(L"0905"), Value(t), Value(L"0"), Value(L"A")}));

  store::Connection cn;
  cn.Open(db.connString());
  store::Recordset rs;
  rs.Open(L"Select * from reminder_master order by rm_pk", cn, store::adOpenStatic,
          store::adLockReadOnly);
  // A wrong count stops the test here, before the loop can pair rows with the wrong texts or step
  // beyond the last row.
  ASSERT_EQ(rs.RecordCount(), static_cast<long>(std::size(texts)));
  for (std::size_t i = 0; i < std::size(texts); ++i, rs.MoveNext()) {
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(rs.Fields(L"rm_text").asText(), texts[i]);
    EXPECT_EQ(rs.Fields(L"rm_pk").asInteger(), keys[i]);
    // The key must arrive as an integer value, not just as text that happens to convert.
    EXPECT_TRUE(rs.Fields(L"rm_pk").isInteger());
    EXPECT_EQ(rs.Fields(L"RM_TIME").asText(), L"0905");  // names ignore case
    EXPECT_EQ(rs.Fields(L"rm_date").asDate(), (Date{2024, 5, 1}));
  }
  // The MoveNext in the loop header has run once for each text, so the last one must have stepped
  // off the final row.
  EXPECT_TRUE(rs.eof());
  // Guards the sample itself: 25 copies of 10 digits make 250 UTF-16 units, so the long text
  // really has the intended length.
  EXPECT_EQ(utf16Units(texts[2]), 250u);
}

// Empty text and null stay distinguishable through isText and isNull, yet both give an empty
// asText and no date. Code that only wants the date therefore needs no separate null check.
TEST(StoreRoundTrip, EmptyAndMissingDatesReadAsNoDate) {
  TempDatabase db;
  db.insert({Value(L""), Value(L"1200"), Value(L"empty date"), Value(L"1"), Value(L"A")});
  db.insert({Value(), Value(L"1200"), Value(L"null date"), Value(L"1"), Value(L"A")});
  store::Connection cn;
  cn.Open(db.connString());
  store::Recordset rs;
  rs.Open(L"Select * from reminder_master order by rm_pk", cn, store::adOpenStatic,
          store::adLockReadOnly);
  EXPECT_TRUE(rs.Fields(L"rm_date").isText());
  EXPECT_EQ(rs.Fields(L"rm_date").asText(), L"");
  EXPECT_EQ(rs.Fields(L"rm_date").asDate(), std::nullopt);
  rs.MoveNext();
  EXPECT_TRUE(rs.Fields(L"rm_date").isNull());
  EXPECT_EQ(rs.Fields(L"rm_date").asText(), L"");
  EXPECT_EQ(rs.Fields(L"rm_date").asDate(), std::nullopt);
}

// Two rows start with status A and only one is changed, so an Update that hit the wrong row, or
// both, would show up in the final checks.
TEST(StoreRoundTrip, UpdateWritesTheCurrentRowAndIsThereForTheNextConnection) {
  TempDatabase db;
  const long long a = db.insert({Value(L"2024-05-01"), Value(L"0905"), Value(L"a"), Value(L"0"), Value(L"A")});
  const long long b = db.insert({Value(L"2024-05-01"), Value(L"0905"), Value(L"b"), Value(L"0"), Value(L"A")});
  {
    store::Connection cn;
    cn.Open(db.connString());
    store::Recordset rs;
    rs.Open(L"Select * from reminder_master where rm_status ='A'", cn, store::adOpenDynamic,
            store::adLockOptimistic);
    // Moves off the first row. Update has to write the row the cursor stands on, so b becomes D
    // and a keeps A.
    rs.MoveNext();
    rs.setField(L"rm_status", Value(L"D"));
    // The new value is readable from the recordset straight after setField, before Update has
    // written it to the table.
    EXPECT_EQ(rs.Fields(L"rm_status").asText(), L"D");
    rs.Update();
    rs.Close();
    cn.Close();
  }
  // The writing recordset and connection are closed and gone by now, so these reads show what
  // reached the file.
  EXPECT_EQ(db.status(a), L"A");
  EXPECT_EQ(db.status(b), L"D");
}

TEST(StoreRoundTrip, ExecuteBindsEveryParameterAndCountsChanges) {
  TempDatabase db;
  db.insert({Value(L"2024-05-01"), Value(L"0905"), Value(L"one"), Value(L"0"), Value(L"A")});
  db.insert({Value(L"2024-05-02"), Value(L"0905"), Value(L"it's two"), Value(L"0"), Value(L"A")});
  store::Connection cn;
  cn.Open(db.connString());
  // Values go to the question marks from left to right: D to rm_status, the text to rm_text. The
  // apostrophe needs no doubling because the text is bound and not part of the SQL.
  cn.Execute(L"Update reminder_master set rm_status = ? where rm_text = ?",
             {Value(L"D"), Value(L"it's two")});
  // The where clause matches one of the two rows, so the count is 1 and not the size of the table.
  EXPECT_EQ(cn.recordsAffected(), 1);
  EXPECT_EQ(db.statuses(), (std::vector<std::wstring>{L"A", L"D"}));
  // One placeholder and no values: the call must fail rather than run with the parameter left
  // unbound, which SQLite would treat as null.
  const RunError e = errorOf([&] { cn.Execute(L"Delete from reminder_master where rm_pk = ?"); });
  EXPECT_EQ(e.number, errProvider);
  // Execute takes a single statement. The two rows still counted at the end prove that the first
  // Delete did not run before the second was refused.
  const RunError two = errorOf([&] {
    cn.Execute(L"Delete from reminder_master; Delete from reminder_master");
  });
  EXPECT_EQ(two.description, L"Characters found after end of SQL statement.");
  EXPECT_EQ(db.statuses().size(), 2u);
}

// Emptying the table between the inserts is what makes this a real check: an ordinary SQLite
// integer key is chosen from the highest one still present, so it would start again at 1. A key
// held from a deleted reminder must not come to mean a new one.
TEST(StoreRoundTrip, KeysAreNeverReused) {
  TempDatabase db;
  const long long first = db.insert({Value(L""), Value(L"0000"), Value(L"x"), Value(L"0"), Value(L"A")});
  db.execute(L"Delete from reminder_master");
  const long long second = db.insert({Value(L""), Value(L"0000"), Value(L"y"), Value(L"0"), Value(L"A")});
  EXPECT_GT(second, first);
}

// Opening a path with no file must fail without leaving a new, empty database there, and the
// connection must still report itself closed.
TEST(StoreErrors, MissingFileIsReportedWithItsPathAndNotCreated) {
  nwtest::TempFolder folder;
  const std::wstring file = folder.file("Nudgewell.mdb");
  store::Connection cn;
  const RunError e = errorOf([&] { cn.Open(nwtest::connStringFor(file)); });
  EXPECT_EQ(e.number, -2147467259);
  EXPECT_EQ(e.description, L"Could not find file '" + file + L"'.");
  EXPECT_FALSE(std::filesystem::exists(folder.path("Nudgewell.mdb")));
  EXPECT_FALSE(cn.isOpen());
}

// Three kinds of wrong content must give the same error at Open, not at the first query. The
// zero-length file matters most, since SQLite by itself accepts one as a new, empty database.
TEST(StoreErrors, FileThatIsNotADatabaseFailsAtOpen) {
  nwtest::TempFolder folder;
  struct Case {
    const char* name;
    std::string content;
  };
  // The third entry gives its length, 20, because the literal starts with a NUL; without the count
  // the string would be built empty.
  const Case cases[] = {{"text.mdb", std::string(4096, 'x')},
                        {"empty.mdb", ""},
                        {"jet.mdb", std::string("\0\1\0\0Standard Jet DB\0", 20) + std::string(2000, '\0')}};
  for (const auto& c : cases) {
    // The temporary stream is destroyed at the end of this statement, so the bytes are written and
    // the file closed before Open looks at it. Binary mode keeps the content unchanged on Windows.
    std::ofstream(folder.path(c.name), std::ios::binary) << c.content;
    const std::wstring file = folder.file(c.name);
    store::Connection cn;
    const RunError e = errorOf([&] { cn.Open(nwtest::connStringFor(file)); });
    EXPECT_EQ(e.number, errProvider) << c.name;
    EXPECT_EQ(e.description, L"'" + file + L"' is not a database file.") << c.name;
    EXPECT_FALSE(cn.isOpen());
  }
}

// The exclusive transaction of one connection makes the Open of another fail, so Open must touch
// the file itself and not put the problem off until the first statement.
TEST(StoreErrors, LockedFileIsReportedAfterWaiting) {
  TempDatabase db;
  store::Connection holder;
  holder.Open(db.connString());
  holder.Execute(L"BEGIN EXCLUSIVE");
  store::Connection cn;
  const RunError e = errorOf([&] { cn.Open(db.connString()); });
  EXPECT_EQ(e.description, L"The database file is locked by another program.");
  // Ending the transaction releases the lock. The same cn object is then opened again, which shows
  // that a failed Open leaves it usable.
  holder.Execute(L"ROLLBACK");
  cn.Open(db.connString());
  EXPECT_TRUE(cn.isOpen());
}

TEST(StoreErrors, MissingColumnFailsOnTheStatement) {
  nwtest::TempFolder folder;
  const std::wstring file = folder.file("old.mdb");
  store::createDatabase(file);
  {
    // This connection lives in its own block, so it is gone before the one under test opens the
    // file. It swaps the table for one that lacks rm_daily.
    store::Connection cn;
    cn.Open(nwtest::connStringFor(file));
    cn.Execute(L"Drop table reminder_master");
    cn.Execute(L"Create table reminder_master (rm_pk integer primary key, rm_date text, "
               L"rm_time text, rm_text text, rm_status text)");
  }
  store::Connection cn;
  cn.Open(nwtest::connStringFor(file));
  store::Recordset rs;
  const RunError e = errorOf([&] {
    rs.Open(L"Select rm_daily from reminder_master", cn, store::adOpenStatic, store::adLockReadOnly);
  });
  EXPECT_EQ(e.number, errProvider);
  EXPECT_EQ(e.description, L"No such column: rm_daily.");
  // A failed Open leaves the recordset closed, and the same object can then be opened with a valid
  // statement.
  EXPECT_FALSE(rs.isOpen());
  rs.Open(L"Select * from reminder_master", cn, store::adOpenStatic, store::adLockReadOnly);
  // With no rows, the recordset is at its end as soon as it opens, and the count is 0.
  EXPECT_TRUE(rs.eof());
  EXPECT_EQ(rs.RecordCount(), 0);
}

// The two faults have different numbers: 3265 for a name not in the result while a row is current,
// 3021 when there is no current row.
TEST(StoreErrors, UnknownFieldNameAndEofAccess) {
  TempDatabase db;
  db.insert({Value(L""), Value(L"0000"), Value(L"x"), Value(L"0"), Value(L"A")});
  store::Connection cn;
  cn.Open(db.connString());
  store::Recordset rs;
  rs.Open(L"Select * from reminder_master", cn, store::adOpenStatic, store::adLockReadOnly);
  EXPECT_EQ(errorOf([&] { rs.Fields(L"rm_dialy"); }).number, 3265);
  // The table holds one row, so this step reaches the end without an error. Reading a field there,
  // or moving once more, gives 3021.
  rs.MoveNext();
  EXPECT_EQ(errorOf([&] { rs.Fields(L"rm_text"); }).number, 3021);
  EXPECT_EQ(errorOf([&] { rs.MoveNext(); }).number, 3021);
}

TEST(StoreErrors, ReadOnlyRecordsetRefusesChanges) {
  TempDatabase db;
  const long long pk = db.insert({Value(L""), Value(L"0000"), Value(L"x"), Value(L"0"), Value(L"A")});
  store::Connection cn;
  cn.Open(db.connString());
  store::Recordset rs;
  rs.Open(L"Select * from reminder_master", cn, store::adOpenStatic, store::adLockReadOnly);
  // The refusal comes at setField, before the row in memory changes, which is why the status still
  // reads A below. Update is refused too, although nothing is waiting to be written.
  EXPECT_EQ(errorOf([&] { rs.setField(L"rm_status", Value(L"D")); }).number, 3251);
  EXPECT_EQ(errorOf([&] { rs.Update(); }).number, 3251);
  EXPECT_EQ(rs.Fields(L"rm_status").asText(), L"A");
  rs.Close();
  cn.Close();
  EXPECT_EQ(db.status(pk), L"A");
}

// Error 3704 covers both a connection that was never opened and one closed under an open
// recordset.
TEST(StoreErrors, ClosedObjectsRefuseWork) {
  TempDatabase db;
  db.insert({Value(L""), Value(L"0000"), Value(L"x"), Value(L"0"), Value(L"A")});
  store::Connection cn;
  EXPECT_EQ(errorOf([&] { cn.Execute(L"Select 1"); }).number, 3704);
  cn.Open(db.connString());
  store::Recordset rs;
  rs.Open(L"Select * from reminder_master", cn, store::adOpenDynamic, store::adLockOptimistic);
  cn.Close();
  // The fetched row can still be edited after its connection has closed; only Update needs the
  // connection, and so only Update fails.
  rs.setField(L"rm_status", Value(L"D"));
  EXPECT_EQ(errorOf([&] { rs.Update(); }).number, 3704);
  EXPECT_EQ(db.statuses(), std::vector<std::wstring>{L"A"});
}

// Leaving the inner block destroys cn without a commit. The status must read A again afterwards,
// although the Update statement had already run inside the transaction.
TEST(StoreTransactions, UnitIsThrownAwayWhenTheConnectionClosesUncommitted) {
  TempDatabase db;
  db.insert({Value(L""), Value(L"0000"), Value(L"x"), Value(L"0"), Value(L"A")});
  {
    store::Connection cn;
    cn.Open(db.connString());
    cn.BeginTrans();
    EXPECT_TRUE(cn.inTransaction());
    cn.Execute(L"Update reminder_master set rm_status = 'D'");
  }
  EXPECT_EQ(db.statuses(), std::vector<std::wstring>{L"A"});
}

// One value with its expected readings. A missing integer means asInteger must raise error 13.
struct ValueCase {
  Value v;
  const wchar_t* text;
  std::optional<long long> integer;  // nullopt: Type mismatch
};

// Surrounding spaces and a leading zero are accepted (0905 reads as 905), but trailing letters,
// empty text and null are not. A floating value converts only when it is whole: 2.0 gives 2, while
// 2.5 is a mismatch.
TEST(StoreValue, TextAndIntegerReadings) {
  const ValueCase cases[] = {
      {Value(), L"", std::nullopt},
      {Value(42), L"42", 42},
      {Value(-7LL), L"-7", -7},
      {Value(L"0905"), L"0905", 905},
      {Value(L" 12 "), L" 12 ", 12},
      {Value(L"12a"), L"12a", std::nullopt},
      {Value(L""), L"", std::nullopt},
      {Value(2.0), L"2", 2},
      {Value(2.5), L"2.5", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.v.asText(), c.text);
    if (c.integer) {
      EXPECT_EQ(c.v.asInteger(), *c.integer) << c.text;
    } else {
      EXPECT_EQ(errorOf([&] { (void)c.v.asInteger(); }).number, 13) << c.text;
    }
  }
  // Twenty digits exceed the 64-bit range, whose maximum has nineteen. That is an overflow, error
  // 6, and not a type mismatch.
  EXPECT_EQ(errorOf([] { (void)Value(L"99999999999999999999").asInteger(); }).number, 6);
}

}  // namespace

namespace {

// Row text i belongs to key i + 1, so the keys run from 1 to 300. The outer recordset stays open
// while others on the same connection are opened and destroyed, then must still deliver its own
// rows in order.
TEST(StoreRecordset, RecordsetsOpenAtOnceKeepTheirOwnRows) {
  TempDatabase db;
  for (int i = 0; i < 300; ++i)
    db.insert({Value(L"2024-05-01"), Value(L"0905"), Value(L"row " + std::to_wstring(i)), Value(L"0"), Value(L"A")});
  store::Connection cn;
  cn.Open(db.connString());
  auto outer = std::make_unique<store::Recordset>();
  outer->Open(L"Select * from reminder_master order by rm_pk", cn, store::adOpenStatic, store::adLockReadOnly);
  for (int round = 0; round < 3; ++round) {
    store::Recordset inner;
    // The bound is 290, then 190, then 90, which leaves 10, 110 and 210 rows. Descending order
    // puts key 300 first, so each round starts with row 299.
    inner.Open(L"Select rm_text from reminder_master where rm_pk > ? order by rm_pk desc", cn,
               store::adOpenStatic, store::adLockReadOnly, store::adCmdUnspecified,
               {Value(290 - round * 100)});
    EXPECT_EQ(inner.RecordCount(), 10 + round * 100);
    EXPECT_EQ(inner.Fields(L"rm_text").asText(), L"row 299");
  }
  for (int i = 0; i < 300; ++i, outer->MoveNext())
    ASSERT_EQ(outer->Fields(L"rm_text").asText(), L"row " + std::to_wstring(i));
  // Destroying the outer recordset must leave the shared connection working for the next query.
  outer.reset();
  store::Recordset after;
  after.Open(L"Select rm_text from reminder_master where rm_pk = 1", cn, store::adOpenStatic, store::adLockReadOnly);
  EXPECT_EQ(after.RecordCount(), 1);
  EXPECT_EQ(after.Fields(L"rm_text").asText(), L"row 0");
}

// Positions follow the select list, not the table: rm_text is 0, rm_pk 1 and rm_status 2.
TEST(StoreRecordset, FieldsByPositionMatchFieldsByName) {
  TempDatabase db;
  db.insert({Value(L"2024-05-01"), Value(L"0905"), Value(L"text"), Value(L"1"), Value(L"A")});
  store::Connection cn;
  cn.Open(db.connString());
  store::Recordset rs;
  rs.Open(L"Select rm_text, rm_pk, rm_status from reminder_master", cn, store::adOpenDynamic,
          store::adLockOptimistic);
  EXPECT_EQ(rs.fieldIndex(L"rm_text"), 0u);
  EXPECT_EQ(rs.fieldIndex(L"RM_STATUS"), 2u);
  // Comparing addresses shows that both lookups return the same stored value, not two equal
  // copies.
  EXPECT_EQ(&rs.Fields(std::size_t{1}), &rs.Fields(L"rm_pk"));
  // The table has rm_date, but this query did not select it, so the name is unknown here. Position
  // 3 is likewise one past the last of three columns.
  EXPECT_EQ(errorOf([&] { rs.fieldIndex(L"rm_date"); }).number, 3265);
  EXPECT_EQ(errorOf([&] { rs.Fields(std::size_t{3}); }).number, 3265);
  rs.setField(L"rm_text", Value(L"changed \u00e9"));
  EXPECT_EQ(rs.Fields(std::size_t{0}).asText(), L"changed \u00e9");
  rs.Update();
  rs.Close();
  // A second recordset reads the table again, so the accented text is checked as stored and not as
  // the first recordset remembered it.
  store::Recordset check;
  check.Open(L"Select rm_text from reminder_master", cn, store::adOpenStatic, store::adLockReadOnly);
  EXPECT_EQ(check.Fields(L"rm_text").asText(), L"changed \u00e9");
}

}  // namespace
