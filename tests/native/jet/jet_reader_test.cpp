// The reader against files whose rows are known: the reminder table as other writers made it,
// and Access's own files as Debian's mdb-export reads them.
#include <gtest/gtest.h>
#include <stdio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "JetFixtures.h"

namespace {

using nwtest::jetFixtures;
using store::jet::Cell;

// This check stands alone so that a wrong setup shows as one message, with the folder looked in
// and the variable to set, and can be told from a reader that fails.
TEST(JetFixtures, AreThere) {
  ASSERT_TRUE(std::filesystem::is_directory(jetFixtures()))
      << "the Access test files are missing: " << jetFixtures()
      << " (set NUDGEWELL_JET_FIXTURES to their folder)";
}

// Each parameter is a file name without its ending. The same name finds both the database and its
// expected rows, so a new case needs the two of them and a line in the list below.
class ReminderFixture : public testing::TestWithParam<const char*> {};

TEST_P(ReminderFixture, ReadsBackExactlyItsExpectedRows) {
  const std::string name = GetParam();
  const store::jet::File file(nwtest::readBytes(jetFixtures() / (name + ".mdb")));
  EXPECT_EQ(file.tableNames(), std::vector<std::wstring>{L"reminder_master"});
  // The name is asked for in capitals although the file lists it in small letters: looking up a
  // table must not depend on case.
  const store::jet::Table t = file.readTable(L"REMINDER_MASTER");
  std::vector<std::wstring> names;
  for (const auto& c : t.columns) names.push_back(c.name);
  // The order of the columns counts as well as their names, since cells are found by position: the
  // text of a reminder is cell 3 of its row.
  EXPECT_EQ(names, (std::vector<std::wstring>{L"rm_pk", L"rm_date", L"rm_time", L"rm_text", L"rm_daily",
                                              L"rm_status"}));
  EXPECT_EQ(nwtest::tsvRows(t), nwtest::expectedRows(name));
}

// The last argument names each test after its file. GoogleTest takes only letters, digits and
// underscores there, so a file name with a dash or a dot would need another naming rule.
INSTANTIATE_TEST_SUITE_P(All, ReminderFixture,
                         testing::Values("nw_v2000_basic", "nw_v2000_nocomp", "nw_v2003_basic",
                                         "nw_v2000_empty", "nw_v2000_deleted", "nw_v2000_updated",
                                         "nw_v2000_large"),
                         [](const auto& info) { return std::string(info.param); });

// A plain TEST runs once and has no parameter. The parameterized tests run under
// "All/ReminderFixture", so the two do not mix.
TEST(ReminderFixture, VersionsAndCodePage) {
  EXPECT_EQ(store::jet::File(nwtest::readBytes(jetFixtures() / "nw_v2000_basic.mdb")).version(),
            store::jet::Version::Jet4);
  // Jet 3 keeps texts in the code page of the file, where Jet 4 has Unicode, so its code page has
  // to be read from the file too.
  const store::jet::File v97(nwtest::readBytes(jetFixtures() / "access-made/testV1997.mdb"));
  EXPECT_EQ(v97.version(), store::jet::Version::Jet3);
  EXPECT_EQ(v97.codePage(), 1252);
}

TEST(ReminderFixture, NoSuchTableIsAFailure) {
  const store::jet::File file(nwtest::readBytes(jetFixtures() / "nw_v2000_basic.mdb"));
  // The name asked for is the beginning of a real one: the whole name has to match, not a prefix.
  EXPECT_THROW(file.readTable(L"reminder_mast"), store::jet::JetError);
}

// ---- days ----------------------------------------------------------------------------------

TEST(JetDate, DayOfTheValue) {
  struct Case {
    double value;
    bool ok;
    int y, m, d;
  };
  // The whole part counts days from 1899-12-30 and is cut toward zero; the fraction is the time of
  // day, also below zero. So -1.25 is day -1, 1899-12-29, at 06:00. 1900 has no 29 February: day
  // 60 is the 28th and 61 is 1 March. The limits hold for the day without its fraction: -657434.9
  // is still the first day of year 100. NaN, the infinities and 1e300 must be refused before any
  // conversion to an integer, which C++ leaves undefined for them.
  const Case cases[] = {
      {0.0, true, 1899, 12, 30},         {0.75, true, 1899, 12, 30},
      {-0.5, true, 1899, 12, 30},  // half a day before is still the zero day, at noon
      {-1.0, true, 1899, 12, 29},        {-1.25, true, 1899, 12, 29},
      {-18095.0, true, 1850, 6, 15},     {1.0, true, 1899, 12, 31},
      {60.0, true, 1900, 2, 28},         {61.0, true, 1900, 3, 1},
      {45351.0, true, 2024, 2, 29},      {2958465.0, true, 9999, 12, 31},
      {2958465.999, true, 9999, 12, 31}, {2958466.0, false, 0, 0, 0},
      {-657434.0, true, 100, 1, 1},      {-657434.9, true, 100, 1, 1},
      {-657435.0, false, 0, 0, 0},       {NAN, false, 0, 0, 0},
      {INFINITY, false, 0, 0, 0},        {1e300, false, 0, 0, 0},
      {-1e300, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    store::jet::CivilDate d;
    const bool ok = store::jet::jetDateToCivil(c.value, d);
    EXPECT_EQ(ok, c.ok) << c.value;
    // A refused value promises no date, so the parts are compared only where both sides accept it;
    // a disagreement has been reported just above.
    if (ok && c.ok) {
      EXPECT_EQ((std::vector<int>{d.year, d.month, d.day}), (std::vector<int>{c.y, c.m, c.d})) << c.value;
    }
  }
}

// ---- Access's own files, against mdb-export -------------------------------------------------

std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  // The count from fread goes to append, so a zero byte in the output does not end the text early.
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  // A command that fails gets a mark in front of its output. It then equals no expected text, and
  // what it printed can still be read in the test's message.
  if (pclose(p) != 0) out = "(failed) " + out;
  return out;
}

// Within single quotes the shell leaves spaces and signs such as $ as they are. The text itself
// must hold no single quote.
std::string quote(const std::string& s) { return "'" + s + "'"; }

// A cell as mdb-export -Q -e writes it with the formats given below; reals are compared as numbers.
std::string exportCell(const Cell& c) {
  char buf[64];
  switch (c.kind) {
    case Cell::Kind::Null:
      return "";
    case Cell::Kind::Currency:
      // The integer counts ten-thousandths: -12345 becomes "-1.2345". The sign is written apart
      // because -5000 / 10000 is 0 and would lose it; this way the result is "-0.5000".
      std::snprintf(buf, sizeof buf, "%s%lld.%04lld", c.integer < 0 ? "-" : "", std::llabs(c.integer) / 10000,
                    std::llabs(c.integer) % 10000);
      return buf;
    case Cell::Kind::DateTime: {
      store::jet::CivilDate d;
      if (!store::jet::jetDateToCivil(c.real, d)) return "(no day)";
      // The time is the distance from the whole day, without its sign: -1.25 gives 0.25, which is
      // 21600 seconds or 06:00:00. Rounding keeps a fraction just below a full second from losing
      // that second.
      const long long secs = std::llround(std::fabs(c.real - std::trunc(c.real)) * 86400.0);
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02lld:%02lld:%02lld", d.year, d.month, d.day,
                    secs / 3600, secs / 60 % 60, secs % 60);
      return buf;
    }
    case Cell::Kind::Bytes:
      // Sixteen bytes are written as a GUID. Its first three groups are stored low byte first and
      // so are turned round, bytes 00 01 02 03 becoming 03020100; the last eight stay in order.
      if (c.bytes.size() == 16) {
        const auto& b = c.bytes;
        std::snprintf(
            buf, sizeof buf, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[3],
            b[2], b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
        return buf;
      }
      return "(bytes)";
    default:
      return nwtest::tsvCell(c);
  }
}

std::vector<std::string> split(const std::string& s, const std::string& sep) {
  std::vector<std::string> out;
  std::size_t from = 0;
  // Empty pieces are kept, because an empty cell still has its place: two separators in a row give
  // an empty piece between them. What follows the last separator is added too, so n separators
  // give n + 1 pieces and an empty text gives one.
  for (std::size_t at; (at = s.find(sep, from)) != std::string::npos; from = at + sep.size())
    out.push_back(s.substr(from, at - from));
  out.push_back(s.substr(from));
  return out;
}

// Texts hold every control character, so the separators are words no text holds.
const std::string kCol = "<~col~>", kRow = "<~row~>";

TEST(AccessMade, EveryTableReadsAsMdbExportReadsIt) {
  // An assertion, not a skip: without the tool there is nothing to compare with, and the test must
  // not pass unseen.
  ASSERT_EQ(run("command -v mdb-export >/dev/null && echo yes"), "yes\n")
      << "mdb-export (Debian's mdbtools) is needed for this test";
  int tables = 0, rows = 0;
  for (const auto& entry : std::filesystem::directory_iterator(jetFixtures() / "access-made")) {
    const std::string path = entry.path().string();
    SCOPED_TRACE(path);
    const store::jet::File file(nwtest::readBytes(entry.path()));
    const std::string listed = run("mdb-tables -1 " + quote(path));
    std::vector<std::string> theirs;
    // The list ends in a line break, which leaves an empty last piece after the split.
    for (const auto& n : split(listed, "\n"))
      if (!n.empty()) theirs.push_back(n);
    std::vector<std::string> ours;
    for (const auto& n : file.tableNames()) ours.push_back(toUtf8(n));
    EXPECT_EQ(ours, theirs);
    for (const std::string& name : theirs) {
      SCOPED_TRACE(name);
      ++tables;
      const store::jet::Table t = file.readTable(fromUtf8(name));
      std::vector<std::string> lines;
      // The -T format has to give the same text as the DateTime case of exportCell; change the two
      // together.
      for (const auto& l : split(run("mdb-export -H -Q -e -d '" + kCol + "' -R '" + kRow +
                                     "' -T '%Y-%m-%d %H:%M:%S' " + quote(path) + " " + quote(name)),
                                 kRow))
        if (!l.empty() && l != "\n") lines.push_back(l);
      // This must stop the table's comparison on a difference, since the loops below use one row
      // number for both lists.
      ASSERT_EQ(lines.size(), t.rows.size());
      // Both in an order of their own (mdb-export visits moved rows where they now lie): put
      // both in the order of their cells, reals aside.
      std::vector<std::vector<std::string>> theirRows;
      for (const auto& l : lines) theirRows.push_back(split(l, kCol));
      // Reals stay out of the key because the two sides may print the same number with different
      // digits and would then sort apart. The separator after each cell keeps "ab", "c" from
      // giving the same key as "a", "bc".
      auto keyOf = [&](const std::vector<std::string>& cells) {
        std::string key;
        for (std::size_t c = 0; c < cells.size() && c < t.columns.size(); ++c)
          if (t.columns[c].type != store::jet::ColumnType::Double &&
              t.columns[c].type != store::jet::ColumnType::Single)
            key += cells[c] + kCol;
        return key;
      };
      // Each key carries the number of its row, which leads back to the cells after sorting and
      // settles the order of equal keys.
      std::vector<std::pair<std::string, std::size_t>> ourOrder, theirOrder;
      for (std::size_t r = 0; r < t.rows.size(); ++r) {
        std::vector<std::string> cells;
        for (const Cell& cell : t.rows[r]) cells.push_back(exportCell(cell));
        ourOrder.emplace_back(keyOf(cells), r);
        theirOrder.emplace_back(keyOf(theirRows[r]), r);
      }
      std::sort(ourOrder.begin(), ourOrder.end());
      std::sort(theirOrder.begin(), theirOrder.end());
      for (std::size_t k = 0; k < t.rows.size(); ++k, ++rows) {
        const auto& row = t.rows[ourOrder[k].second];
        const auto& cells = theirRows[theirOrder[k].second];
        ASSERT_EQ(cells.size(), row.size()) << lines[theirOrder[k].second];
        for (std::size_t c = 0; c < cells.size(); ++c) {
          const Cell& cell = row[c];
          // The tolerance is relative for large values and fixed for small ones: 0.001 at a
          // million, 1e-9 for anything up to 1.
          if (cell.kind == Cell::Kind::Real)
            EXPECT_NEAR(cell.real, std::stod(cells[c]), 1e-9 * std::max(1.0, std::fabs(cell.real)));
          else
            EXPECT_EQ(exportCell(cell), cells[c]) << "row " << k << " column " << c;
        }
      }
    }
  }
  // These lower bounds keep the test from passing when the folder holds few files or none.
  EXPECT_GE(tables, 10);
  EXPECT_GE(rows, 20);
}

}  // namespace

namespace {

// A compressed text switches to two bytes a character at a zero byte and back at the next:
// "Zero day..." rewritten in place as [00 5A 04 00] " day...": U+045A, then narrow again.
TEST(CompressedText, ZeroBytesSwitchBetweenOneAndTwoBytesACharacter) {
  auto bytes = nwtest::readBytes(jetFixtures() / "nw_v2000_basic.mdb");
  // FF FE opens a compressed text in Jet 4. The characters after it are ASCII and take one byte
  // each, so the text can be searched for as it is written here.
  const std::string text = "\xFF\xFEZero day of the Jet calendar";
  const std::vector<std::uint8_t> plain(text.begin(), text.end());
  auto at = std::search(bytes.begin(), bytes.end(), plain.begin(), plain.end());
  ASSERT_NE(at, bytes.end());
  const std::uint8_t switched[4] = {0x00, 0x5A, 0x04, 0x00};
  // Two bytes are skipped to keep the mark. The four new bytes replace "Zero" one for one, so no
  // length or offset in the page changes; 5A 04, low byte first, is the one character U+045A.
  std::copy(switched, switched + 4, at + 2);
  const store::jet::Table t = store::jet::File(std::move(bytes)).readTable(L"reminder_master");
  EXPECT_EQ(t.rows[0][3].text, L"\u045A day of the Jet calendar");
}

}  // namespace
