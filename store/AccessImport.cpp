#include "store/AccessImport.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "base/RunError.h"
#include "base/Text.h"
#include "store/Connection.h"
#include "store/General.h"
#include "store/Schema.h"

namespace store {

namespace {

#ifdef _WIN32
constexpr wchar_t kSeparator = L'\\';
std::filesystem::path fsPath(const std::wstring& p) { return std::filesystem::path(p); }
#else
constexpr wchar_t kSeparator = L'/';
std::filesystem::path fsPath(const std::wstring& p) { return std::filesystem::path(toUtf8(p)); }
#endif

constexpr const wchar_t* kFileName = L"Nudgewell.mdb";
constexpr const wchar_t* kPending = L".importing";
constexpr std::size_t kMostListed = 20;

std::wstring quoted(const std::wstring& s) { return L"'" + s + L"'"; }

[[noreturn]] void fileError(const std::wstring& what, const std::wstring& path, const std::error_code& ec) {
  throw RunError(errPathAccess, what + L" " + quoted(path) + L": " + fromUtf8(ec.message()) + L".");
}

// "reminder 12" for the box; a row without a key is named by its text.
std::wstring nameOf(const CarriedRow& row) {
  if (row.pk.isInteger()) return L"Reminder " + std::to_wstring(row.pk.asInteger());
  return L"The reminder \"" + leftUnits(row.text.asText(), 40) + L"\"";
}

// A text column's value; one kept in a form this program does not read (a memo, a binary) stops
// the import rather than lose the value.
Value textOf(const jet::Cell& c, const wchar_t* column) {
  switch (c.kind) {
    case jet::Cell::Kind::Null:
      return Value();
    case jet::Cell::Kind::Text:
      return Value(c.text);
    case jet::Cell::Kind::Integer:
    case jet::Cell::Kind::Boolean:
      return Value(std::to_wstring(c.integer));
    case jet::Cell::Kind::Real:
      return Value(c.real);
    default:
      throw RunError(errProvider, std::wstring(L"its reminder_master keeps ") + column +
                                      L" in a form this program does not read.");
  }
}

std::wstring number(double d) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10g", d);
  return fromUtf8(buf);
}

}  // namespace

// ---- the files ---------------------------------------------------------------------------------

bool ImportFiles::readAll(const std::wstring& path, std::vector<std::uint8_t>& out) {
  std::error_code ec;
  if (!std::filesystem::exists(fsPath(path), ec)) return false;
  std::ifstream in(fsPath(path), std::ios::binary);
  if (!in)
    throw RunError(errPathAccess, L"Could not open file " + quoted(path) +
                                      L"; it may be in use or you may lack permission.");
  out.assign(std::istreambuf_iterator<char>(in), {});
  if (in.bad()) throw RunError(errPathAccess, L"The file " + quoted(path) + L" could not be read.");
  return true;
}

bool ImportFiles::readHead(const std::wstring& path, std::size_t count, std::vector<std::uint8_t>& out) {
  std::ifstream in(fsPath(path), std::ios::binary);
  if (!in) return false;
  out.resize(count);
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(count));
  out.resize(static_cast<std::size_t>(in.gcount()));
  return true;
}

void ImportFiles::writeAll(const std::wstring& path, const std::vector<std::uint8_t>& bytes) {
  {
    std::ofstream out(fsPath(path), std::ios::binary | std::ios::trunc);
    if (out)
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (out) out.flush();
    if (out) return;
  }
  throw RunError(errPathAccess, L"The file " + quoted(path) + L" could not be written.");
}

void ImportFiles::replace(const std::wstring& from, const std::wstring& to) {
  std::error_code ec;
  std::filesystem::rename(fsPath(from), fsPath(to), ec);
  if (ec) fileError(L"Could not rename " + quoted(from) + L" to", to, ec);
}

void ImportFiles::remove(const std::wstring& path) {
  std::error_code ec;
  std::filesystem::remove(fsPath(path), ec);
  if (ec) fileError(L"Could not remove", path, ec);
}

bool ImportFiles::exists(const std::wstring& path) {
  std::error_code ec;
  return std::filesystem::exists(fsPath(path), ec);
}

// ---- what is carried ---------------------------------------------------------------------------

Carried carryReminders(const jet::Table& table) {
  const wchar_t* names[] = {L"rm_pk", L"rm_date", L"rm_time", L"rm_text", L"rm_daily", L"rm_status"};
  int at[6];
  for (int i = 0; i < 6; ++i) {
    at[i] = table.columnIndex(names[i]);
    if (at[i] < 0)
      throw RunError(errProvider, std::wstring(L"its reminder_master has no column ") + names[i] + L".");
  }
  Carried out;
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    bool known = false;
    for (int i : at) known = known || static_cast<std::size_t>(i) == c;
    if (!known)
      out.listed.push_back(L"The column " + table.columns[c].name +
                           L" of the Access file's reminder_master is not one this program keeps; it stays "
                           L"in the Access file.");
  }
  for (const auto& cells : table.rows) {
    CarriedRow row;
    const jet::Cell& pk = cells[at[0]];
    if (pk.kind == jet::Cell::Kind::Integer) row.pk = Value(pk.integer);
    row.time = textOf(cells[at[2]], names[2]);
    row.text = textOf(cells[at[3]], names[3]);
    row.daily = textOf(cells[at[4]], names[4]);
    row.status = textOf(cells[at[5]], names[5]);

    const jet::Cell& date = cells[at[1]];
    if (date.kind == jet::Cell::Kind::DateTime) {
      jet::CivilDate d;
      if (jet::jetDateToCivil(date.real, d)) {
        wchar_t buf[16];
        std::swprintf(buf, 16, L"%04d-%02d-%02d", d.year, d.month, d.day);
        row.date = Value(std::wstring(buf));
      } else {
        out.listed.push_back(nameOf(row) + L": its date (day " + number(date.real) +
                             L" of the Access calendar) lies outside the years 0100 to 9999; it was brought "
                             L"over without a date.");
      }
    } else if (!date.isNull()) {
      row.date = textOf(date, names[1]);
    }
    if (!pk.isNull() && pk.kind != jet::Cell::Kind::Integer) {
      out.listed.push_back(nameOf(row) + L": its key is not a number; it was given a new one.");
    } else if (pk.isNull()) {
      out.listed.push_back(nameOf(row) + L" had no key; it was given a new one.");
    }
    if (!row.time.isNull() && !parseReminderTime(row.time.asText())) {
      out.listed.push_back(nameOf(row) + L": its time \"" + row.time.asText() +
                           L"\" is no time of day, so it will not come until a time is set in the manager.");
    }
    out.rows.push_back(std::move(row));
  }
  return out;
}

// ---- the steps ---------------------------------------------------------------------------------

namespace {

void writeDatabase(const std::wstring& path, const std::vector<CarriedRow>& rows) {
  createDatabase(path);
  Connection db;
  db.Open(L"Data Source=" + path);
  db.BeginTrans();
  for (const CarriedRow& r : rows)
    db.Execute(
        L"insert into reminder_master (rm_pk, rm_date, rm_time, rm_text, rm_daily, rm_status) "
        L"values (?, ?, ?, ?, ?, ?)",
        {r.pk, r.date, r.time, r.text, r.daily, r.status});
  db.CommitTrans();
  db.Close();
}

}  // namespace

ImportResult importAccessFile(const std::wstring& folder, ImportFiles& files) {
  ImportResult result;
  const std::wstring base = folder + kSeparator;
  const std::wstring target = base + kFileName;
  // Every start looks: the first bytes say whether it is an Access file at all.
  std::vector<std::uint8_t> bytes;
  if (!files.readHead(target, 32, bytes) || !jet::File::looksLikeJet(bytes.data(), bytes.size()))
    return result;
  if (!files.readAll(target, bytes) || !jet::File::looksLikeJet(bytes.data(), bytes.size())) return result;

  Carried carried;
  try {
    const jet::File access(bytes);
    carried = carryReminders(access.readTable(L"reminder_master"));
  } catch (const jet::JetError& e) {
    throw RunError(errProvider,
                   quoted(target) + L" is an Access file that could not be read: " + e.message());
  } catch (const RunError& e) {
    throw RunError(errProvider,
                   quoted(target) + L" is an Access file that could not be read: " + e.description);
  }

  // 2. The new file, beside it under a name of its own.
  const std::wstring pending = target + kPending;
  files.remove(pending + L"-journal");
  files.remove(pending);
  files.step();
  writeDatabase(pending, carried.rows);
  files.step();

  // 3. The copy of the Access file.
  std::wstring keptAs;
  for (int n = 1; n < 100 && keptAs.empty(); ++n) {
    const std::wstring name =
        n == 1 ? L"Nudgewell (Access).mdb" : L"Nudgewell (Access " + std::to_wstring(n) + L").mdb";
    std::vector<std::uint8_t> there;
    if (!files.readAll(base + name, there)) {
      const std::wstring copy = base + name + kPending;
      files.writeAll(copy, bytes);
      files.step();
      std::vector<std::uint8_t> back;
      if (!files.readAll(copy, back) || back != bytes)
        throw RunError(errPathAccess,
                       L"The copy " + quoted(copy) + L" of the Access file did not read back as written.");
      files.replace(copy, base + name);
      files.step();
      keptAs = name;
    } else if (there == bytes) {
      keptAs = name;
    }
  }
  if (keptAs.empty())
    throw RunError(errPathAccess, L"There is no free name for a copy of " + quoted(target) + L".");

  // 4. Journals that would be played into the new file once it has the name.
  for (const wchar_t* suffix : {L"-journal", L"-wal", L"-shm"}) files.remove(target + suffix);
  files.step();

  // 5. The new file takes the name.
  files.replace(pending, target);
  files.step();

  result.imported = true;
  result.rows = carried.rows.size();
  result.keptAs = keptAs;
  result.listed = std::move(carried.listed);
  return result;
}

ImportResult importAccessFile(const std::wstring& folder) {
  ImportFiles files;
  return importAccessFile(folder, files);
}

std::wstring importMessage(const ImportResult& r) {
  std::wstring text;
  if (r.rows == 0)
    text = L"The Access file held no reminders; it is kept as " + r.keptAs + L".";
  else if (r.rows == 1)
    text = L"Your 1 reminder was brought over from the Access file, which is kept as " + r.keptAs + L".";
  else
    text = L"Your " + std::to_wstring(r.rows) +
           L" reminders were brought over from the Access file, which is kept as " + r.keptAs + L".";
  if (!r.listed.empty()) {
    text += L"\n\nNot everything could be brought over as it was:";
    for (std::size_t i = 0; i < r.listed.size() && i < kMostListed; ++i) text += L"\n- " + r.listed[i];
    if (r.listed.size() > kMostListed)
      text += L"\n- and " + std::to_wstring(r.listed.size() - kMostListed) + L" more of the same kinds.";
  }
  return text;
}

}  // namespace store
