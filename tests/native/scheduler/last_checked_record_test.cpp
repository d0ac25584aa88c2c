// The last minute checked between the file's marks: the record's bytes, its file beside the
// database, and which mark a start goes on from.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "TempDatabase.h"
#include "base/Clock.h"
#include "resident/core/LastChecked.h"
#include "resident/core/MarkRecord.h"
#include "resident/core/MinuteCheck.h"
#include "resident/core/MinuteTracker.h"

namespace {

using nw::resident::FileMarkRecord;
using nw::resident::MarkRecordFields;
using nw::resident::minuteNumber;
using nw::resident::TrackerMark;
using nwtest::Row;
using nwtest::TempDatabase;
using store::Value;

const Date kToday{2025, 6, 10};
LocalDateTime at(int h, int mi, Date d = kToday) { return {d, h, mi, 0}; }
TrackerMark markAt(const LocalDateTime& t) { return {minuteNumber(t), utcMsOf(t) + 20}; }
nw::resident::MinuteSpan minuteOf(const LocalDateTime& t) {
  const long long n = minuteNumber(t);
  return {n, n, n};
}

std::string bytesOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

const MarkRecordFields kFields{"0123456789abcdef00112233445566ff", 0x1122334455667788ull, 7,
                               TrackerMark{29158470, 1749547800020}};

TEST(MarkRecordBytes, ReadBackAsWrittenAndNothingElseReadsAsARecord) {
  const std::string bytes = nw::resident::encodeMarkRecord(kFields);
  EXPECT_EQ(nw::resident::decodeMarkRecord(bytes), kFields);
  EXPECT_EQ(bytes.substr(0, 4), "NWLC");
  EXPECT_EQ(bytes.size(), 56u);
  EXPECT_EQ(bytes[4], 7);  // the count first, least significant byte first
  // Any bit changed, a byte cut off or one more: no record.
  for (std::size_t i = 0; i < bytes.size(); ++i)
    for (int bit = 0; bit < 8; ++bit) {
      std::string changed = bytes;
      changed[i] = static_cast<char>(changed[i] ^ (1 << bit));
      EXPECT_FALSE(nw::resident::decodeMarkRecord(changed)) << "byte " << i << " bit " << bit;
    }
  EXPECT_FALSE(nw::resident::decodeMarkRecord(bytes.substr(0, bytes.size() - 1)));
  EXPECT_FALSE(nw::resident::decodeMarkRecord(bytes + '\0'));
  EXPECT_FALSE(nw::resident::decodeMarkRecord(""));
  // The place tells one connection string from another.
  EXPECT_NE(nw::resident::placeOf(L"Data Source=C:\\a\\Nudgewell.mdb"),
            nw::resident::placeOf(L"Data Source=C:\\b\\Nudgewell.mdb"));
}

TEST(MarkRecordFile, ASaveCutShortLeavesTheOneBefore) {
  nwtest::TempFolder folder;
  FileMarkRecord record(folder.path("LastChecked").string());
  EXPECT_FALSE(record.load()) << "no file yet";
  ASSERT_TRUE(record.save("first"));
  EXPECT_EQ(record.load(), "first");
  ASSERT_TRUE(record.save("second, longer"));
  EXPECT_EQ(record.load(), "second, longer");
  ASSERT_TRUE(record.save("third"));
  EXPECT_EQ(record.load(), "third");

  // The newest slot spoiled half-way, as by a write the end of the process cut short: the
  // bytes before it.
  std::string raw = bytesOf(record.path());
  const std::size_t third = raw.find("third");
  ASSERT_NE(third, std::string::npos);
  raw[third + 2] = 'X';
  writeBytes(record.path(), raw);
  EXPECT_EQ(record.load(), "second, longer");
  // The next save takes the spoiled slot's place, and the newest is read again.
  ASSERT_TRUE(record.save("fourth"));
  EXPECT_EQ(record.load(), "fourth");

  writeBytes(record.path(), std::string(1024, 'x'));
  EXPECT_FALSE(record.load()) << "a file of other bytes";
  writeBytes(record.path(), "");
  EXPECT_FALSE(record.load()) << "an empty file";
}

Row dueAt(const wchar_t* time, const wchar_t* text) {
  return {Value(L"2025-06-10"), Value(time), Value(text), Value(L"0"), Value(L"A")};
}

// A run: 09:30 has a reminder due, so its mark goes in the file; 09:31 has none, so its mark
// goes in the record and the file is left as it was.
struct CheckedRun {
  CheckedRun() {
    db.insert(dueAt(L"0930", L"due at 09:30"));
    found0930 = check(at(9, 30)).found;
    fileAfterTheCommit = bytesOf(db.file());
    found0931 = check(at(9, 31)).found;
  }
  nw::resident::MinuteCheckResult check(const LocalDateTime& t) {
    return nw::resident::checkMinutes(db.connString(), minuteOf(t), markAt(t), std::nullopt, &record);
  }
  void execute(const wchar_t* sql, const std::vector<Value>& params = {}) {
    store::Connection cn;
    cn.Open(db.connString());
    cn.Execute(sql, params);
  }

  TempDatabase db;
  FileMarkRecord record{db.folder().path("LastChecked").string()};
  std::string fileAfterTheCommit;
  bool found0930 = false, found0931 = true;
};

std::optional<nw::resident::FileMark> fileMark(const std::wstring& connString) {
  store::Connection cn;
  cn.Open(connString);
  return nw::resident::readFileMark(cn);
}

TEST(LastCheckedRecord, AMinuteWithNothingDueWritesTheRecordAndNotTheFile) {
  CheckedRun run;
  ASSERT_TRUE(run.found0930);
  ASSERT_FALSE(run.found0931);
  TempDatabase& db_ = run.db;
  FileMarkRecord& record_ = run.record;
  EXPECT_TRUE(bytesOf(db_.file()) == run.fileAfterTheCommit) << "the file changed in a minute with nothing due";
  EXPECT_EQ(nw::resident::readLastChecked(db_.connString()), markAt(at(9, 30))) << "the file's own mark";
  EXPECT_EQ(nw::resident::readLastChecked(db_.connString(), record_), markAt(at(9, 31)));
  const std::optional<nw::resident::FileMark> first = fileMark(db_.connString());
  ASSERT_TRUE(first);
  EXPECT_EQ(first->seq, 1);
  EXPECT_EQ(first->fileId.size(), 32u);

  // A minute with a reminder due: its mark in the file again, one more, the same id.
  db_.insert(dueAt(L"0933", L"due at 09:33"));
  ASSERT_TRUE(run.check(at(9, 33)).found);
  const std::optional<nw::resident::FileMark> second = fileMark(db_.connString());
  ASSERT_TRUE(second);
  EXPECT_EQ(second->mark, markAt(at(9, 33)));
  EXPECT_EQ(second->seq, 2);
  EXPECT_EQ(second->fileId, first->fileId);
  EXPECT_EQ(nw::resident::readLastChecked(db_.connString(), record_), markAt(at(9, 33)));

  // Another file gets an id of its own.
  TempDatabase other;
  nw::resident::checkMinutes(other.connString(), minuteOf(at(9, 30)), markAt(at(9, 30)));
  const std::optional<nw::resident::FileMark> otherMark = fileMark(other.connString());
  ASSERT_TRUE(otherMark);
  EXPECT_NE(otherMark->fileId, first->fileId);
}

// Which minute a start checks first, after what happened to the file and the record since the
// run above ended.
TEST(LastCheckedRecord, TheStartGoesOnFromTheRecordOnlyWhileItFollowsTheFilesMark) {
  const LocalDateTime tenOClock = at(10, 0);
  struct Case {
    const char* what;
    std::function<void(CheckedRun&)> since;
    LocalDateTime start;
    LocalDateTime firstChecked;
    bool fromACopy = false;  // the start opens a copy of the file made elsewhere
  };
  const Case cases[] = {
      {"as the run left them", [](CheckedRun&) {}, tenOClock, at(9, 32)},
      {"no record", [](CheckedRun& r) { std::filesystem::remove(r.record.path()); }, tenOClock, at(9, 31)},
      {"the record behind the file's count", [](CheckedRun& r) { r.execute(L"update last_check set lc_seq = 2"); },
       tenOClock, at(9, 31)},
      {"the record ahead of the file's count (an older copy put back)",
       [](CheckedRun& r) { r.execute(L"update last_check set lc_seq = 0"); }, tenOClock, at(9, 31)},
      {"the record of another file",
       [](CheckedRun& r) { r.execute(L"update last_check set lc_id = 'ffffffffffffffffffffffffffffffff'"); }, tenOClock,
       at(9, 31)},
      {"the file copied elsewhere",
       [](CheckedRun& r) {
         std::filesystem::create_directory(r.db.folder().path("copy"));
         std::filesystem::copy_file(r.db.file(), r.db.folder().path("copy") / "Nudgewell.mdb");
       },
       tenOClock, at(9, 31), true},
      {"a file from before the count and the id",
       [](CheckedRun& r) {
         r.execute(L"drop table last_check");
         r.execute(L"create table last_check (lc_pk integer primary key, lc_minute text, lc_utc integer)");
         r.execute(L"insert into last_check values (1, '2025-06-10 09:20', ?)", {Value(markAt(at(9, 20)).utcMs)});
       },
       tenOClock, at(9, 21)},
      {"a garbled record",
       [](CheckedRun& r) {
         std::string raw = bytesOf(r.record.path());
         ASSERT_GT(raw.size(), 20u);
         raw[20] = static_cast<char>(raw[20] ^ 0x10);
         writeBytes(r.record.path(), raw);
       },
       tenOClock, at(9, 31)},
      {"a record of other bytes", [](CheckedRun& r) { ASSERT_TRUE(r.record.save("not a record")); }, tenOClock, at(9, 31)},
      {"the record's mark more than a week before the start", [](CheckedRun&) {}, at(9, 40, {2025, 6, 17}),
       at(9, 40, {2025, 6, 17})},
      {"the record's mark a minute less than a week before the start", [](CheckedRun&) {}, at(9, 30, {2025, 6, 17}),
       at(9, 32)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CheckedRun run;
    ASSERT_TRUE(run.found0930);
    ASSERT_FALSE(run.found0931);
    c.since(run);
    const std::wstring file = c.fromACopy ? run.db.folder().file("copy/Nudgewell.mdb") : run.db.file();
    nw::resident::MinuteTracker tracker;
    const ClockReading now{c.start, utcMsOf(c.start) + 20};
    tracker.resume(nw::resident::readLastChecked(nwtest::connStringFor(file), run.record), now);
    const nw::resident::MinuteSpan span = tracker.minutesToCheck(now);
    EXPECT_EQ(span.first, minuteNumber(c.firstChecked));
    EXPECT_EQ(span.last, minuteNumber(c.start));
  }
}

}  // namespace
