#include "store/Connection.h"

#include <cctype>
#include <cwctype>
#include <utility>

#include "base/Text.h"
#include "store/Recordset.h"
#include "store/Sqlite.h"

namespace store {

namespace {

constexpr int kBusyTimeoutMs = 3000;

std::wstring quoted(const std::wstring& path) { return L"'" + path + L"'"; }

std::wstring sentence(const char* message) {
  std::wstring text = fromUtf8(message ? message : "unknown error");
  if (!text.empty() && text[0] < 0x80) text[0] = static_cast<wchar_t>(std::towupper(text[0]));
  if (!text.empty() && text.back() != L'.') text += L'.';
  return text;
}

[[noreturn]] void raiseClosed() {
  throw RunError(errObjectClosed, L"Operation is not allowed when the object is closed.");
}

}  // namespace

namespace detail {
void CloseDatabase::operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
void FinalizeStatement::operator()(sqlite3_stmt* stmt) const noexcept { sqlite3_finalize(stmt); }
}  // namespace detail

void raiseSqlite(sqlite3* db, int rc, const std::wstring& path) {
  const int primary = rc & 0xFF;
  const std::wstring where = path.empty() ? std::wstring() : L" (" + path + L")";
  switch (primary) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      throw RunError(errProvider, L"The database file is locked by another program.");
    case SQLITE_NOTADB:
      throw RunError(errProvider,
                     (path.empty() ? std::wstring(L"The file") : quoted(path)) +
                         L" is not a database file.");
    case SQLITE_CORRUPT:
      throw RunError(errProvider, L"The database file" + where + L" is damaged.");
    case SQLITE_READONLY:
      throw RunError(errProvider,
                     L"Cannot update. The database file" + where + L" is read-only.");
    case SQLITE_FULL:
      throw RunError(errProvider, L"The disk is full" + where + L".");
    case SQLITE_IOERR:
      throw RunError(errProvider,
                     L"The database file" + where + L" could not be read or written (" +
                         sentence(sqlite3_errstr(rc)) + L")");
    default:
      break;
  }
  std::wstring message = sentence(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
  throw RunError(errProvider, message);
}

namespace {

bool isBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

std::wstring_view trimBlanks(std::wstring_view v) {
  while (!v.empty() && isBlank(v.front())) v.remove_prefix(1);
  while (!v.empty() && isBlank(v.back())) v.remove_suffix(1);
  return v;
}

bool sameName(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

// "name=value" where the name is a setting's name (letters, digits, blanks, ':', '_', '.') and
// the value names no path. An empty piece (a trailing ';') counts too.
bool isPlainSetting(std::wstring_view piece) {
  piece = trimBlanks(piece);
  if (piece.empty()) return true;
  const std::size_t eq = piece.find(L'=');
  if (eq == 0 || eq == std::wstring_view::npos) return false;
  for (wchar_t c : piece.substr(0, eq))
    if (!(std::iswalnum(c) || isBlank(c) || c == L':' || c == L'_' || c == L'.')) return false;
  return piece.find_first_of(L"\\/", eq) == std::wstring_view::npos;
}

// Whether the text after a ';' is nothing but further plain settings.
bool isSettingsTail(std::wstring_view rest) {
  for (;;) {
    const std::size_t semi = rest.find(L';');
    if (!isPlainSetting(rest.substr(0, semi))) return false;
    if (semi == std::wstring_view::npos) return true;
    rest.remove_prefix(semi + 1);
  }
}

}  // namespace

std::wstring dataSourceOf(const std::wstring& cs) {
  const std::wstring_view all(cs);
  std::size_t pos = 0;
  while (pos < all.size()) {
    std::size_t end = all.find(L';', pos);
    if (end == std::wstring_view::npos) end = all.size();
    const std::wstring_view piece = all.substr(pos, end - pos);
    const std::size_t eq = piece.find(L'=');
    if (eq != std::wstring_view::npos && sameName(trimBlanks(piece.substr(0, eq)), L"data source")) {
      std::wstring_view value = all.substr(pos + eq + 1);
      while (!value.empty() && isBlank(value.front())) value.remove_prefix(1);
      if (!value.empty() && (value.front() == L'"' || value.front() == L'\'')) {
        const std::size_t close = value.find(value.front(), 1);
        if (close != std::wstring_view::npos) return std::wstring(value.substr(1, close - 1));
      }
      // The folder is the user's choice and may hold ';' and '=' of its own, and the text
      // keeps it unquoted. So a ';' ends the path only where what follows reads as further
      // settings; every ';' inside a folder name still has the rest of the path (a '\' at
      // least) in the piece after it.
      std::size_t cut = 0;
      for (;;) {
        cut = value.find(L';', cut);
        if (cut == std::wstring_view::npos || isSettingsTail(value.substr(cut + 1))) break;
        ++cut;
      }
      return std::wstring(trimBlanks(value.substr(0, cut)));
    }
    pos = end + 1;
  }
  return std::wstring();
}

Connection::Connection() = default;
Connection::~Connection() = default;
Connection::Connection(Connection&&) noexcept = default;
Connection& Connection::operator=(Connection&&) noexcept = default;

void Connection::Open(const std::wstring& connectionString, const std::wstring&,
                      const std::wstring&, long) {
  if (db_) throw RunError(errObjectOpen, L"Operation is not allowed when the object is open.");
  const std::wstring path = dataSourceOf(connectionString);
  if (path.empty())
    throw RunError(errProvider, L"The connection string names no database file (Data Source).");
  const std::string pathUtf8 = toUtf8(path);

  sqlite3* raw = nullptr;
  // Read-write without CREATE: the program never makes its database, a missing file is an error.
  // A connection belongs to the one procedure that opened it, so sqlite's own locking of the
  // handle is not needed.
  const int rc = sqlite3_open_v2(pathUtf8.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
  detail::Database db(raw);
  if (rc != SQLITE_OK) {
    if ((rc & 0xFF) == SQLITE_CANTOPEN) {
      if (!detail::fileExists(pathUtf8))
        throw RunError(errProvider, L"Could not find file " + quoted(path) + L".");
      throw RunError(errProvider, L"Could not open file " + quoted(path) +
                                      L"; it may be in use or you may lack permission.");
    }
    raiseSqlite(db.get(), rc, path);
  }
  sqlite3_extended_result_codes(db.get(), 1);
  sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);

  auto exec = [&](const char* sql) {
    const int r = sqlite3_exec(db.get(), sql, nullptr, nullptr, nullptr);
    if (r != SQLITE_OK) raiseSqlite(db.get(), r, path);
  };
  exec("PRAGMA synchronous=FULL");
  // Reading the header now makes a file that is not a database fail here rather than at the
  // first statement. An empty file would pass as an empty database, so it is refused too.
  detail::Stmt probe = detail::prepareOne(db.get(), "PRAGMA page_count", path);
  const int step = sqlite3_step(probe.get());
  if (step != SQLITE_ROW) raiseSqlite(db.get(), step, path);
  if (sqlite3_column_int64(probe.get(), 0) == 0)
    throw RunError(errProvider, quoted(path) + L" is not a database file.");
  probe.reset();

  db_ = std::move(db);
  path_ = path;
}

void Connection::Execute(const std::wstring& sql, const std::vector<Value>& params, long) {
  if (!db_) raiseClosed();
  detail::Stmt stmt = detail::prepareOne(db_.get(), toUtf8(sql), path_);
  detail::bindAll(db_.get(), stmt.get(), params, path_);
  int rc;
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) raiseSqlite(db_.get(), rc, path_);
}

long long Connection::lastInsertId() const {
  if (!db_) raiseClosed();
  return sqlite3_last_insert_rowid(db_.get());
}

long long Connection::recordsAffected() const {
  if (!db_) raiseClosed();
  return sqlite3_changes64(db_.get());
}

// IMMEDIATE: the write lock is taken (waiting up to the busy timeout) before anything is
// written, so a unit of several updates cannot be refused half-way for want of the lock.
void Connection::BeginTrans() {
  if (!db_) raiseClosed();
  const int rc = sqlite3_exec(db_.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) raiseSqlite(db_.get(), rc, path_);
}

void Connection::CommitTrans() {
  if (!db_) raiseClosed();
  const int rc = sqlite3_exec(db_.get(), "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) raiseSqlite(db_.get(), rc, path_);
}

void Connection::RollbackTrans() {
  if (!db_) raiseClosed();
  if (sqlite3_get_autocommit(db_.get())) return;
  const int rc = sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) raiseSqlite(db_.get(), rc, path_);
}

bool Connection::inTransaction() const { return db_ && !sqlite3_get_autocommit(db_.get()); }

// Closing with a transaction open throws it away: sqlite rolls it back as the handle closes.
void Connection::Close() {
  db_.reset();
  path_.clear();
}

bool Connection::isOpen() const { return static_cast<bool>(db_); }

sqlite3* Connection::handle() const { return db_.get(); }

namespace detail {

Stmt prepareOne(sqlite3* db, const std::string& sql, const std::wstring& path) {
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &raw, &tail);
  Stmt stmt(raw);
  if (rc != SQLITE_OK) raiseSqlite(db, rc, path);
  if (!stmt) throw RunError(errProvider, L"The statement is empty.");
  for (const char* p = tail; p && *p; ++p) {
    if (!std::isspace(static_cast<unsigned char>(*p)) && *p != ';')
      throw RunError(errProvider, L"Characters found after end of SQL statement.");
  }
  return stmt;
}

void bindAll(sqlite3* db, sqlite3_stmt* stmt, const std::vector<Value>& params,
             const std::wstring& path) {
  const int wanted = sqlite3_bind_parameter_count(stmt);
  if (wanted != static_cast<int>(params.size()))
    throw RunError(errProvider, wanted > static_cast<int>(params.size())
                                    ? L"No value given for one or more required parameters."
                                    : L"More values given than the statement has parameters.");
  for (int i = 0; i < wanted; ++i) {
    const Value& v = params[static_cast<std::size_t>(i)];
    int rc;
    if (v.isInteger()) {
      rc = sqlite3_bind_int64(stmt, i + 1, v.asInteger());
    } else if (v.isReal()) {
      rc = sqlite3_bind_double(stmt, i + 1, v.asReal());
    } else if (v.isText()) {
      const std::string_view t = v.utf8();
      rc = sqlite3_bind_text64(stmt, i + 1, t.data(), t.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    } else {
      rc = sqlite3_bind_null(stmt, i + 1);
    }
    if (rc != SQLITE_OK) raiseSqlite(db, rc, path);
  }
}

Value columnValue(sqlite3_stmt* stmt, int c) {
  switch (sqlite3_column_type(stmt, c)) {
    case SQLITE_INTEGER:
      return Value(static_cast<long long>(sqlite3_column_int64(stmt, c)));
    case SQLITE_FLOAT:
      return Value(sqlite3_column_double(stmt, c));
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
      const int n = sqlite3_column_bytes(stmt, c);
      return Value::fromUtf8(std::string(p ? p : "", p ? static_cast<std::size_t>(n) : 0));
    }
    default:
      return Value();
  }
}

bool fileExists(const std::string& pathUtf8) {
  sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
  int exists = 0;
  if (!vfs || vfs->xAccess(vfs, pathUtf8.c_str(), SQLITE_ACCESS_EXISTS, &exists) != SQLITE_OK)
    return false;
  return exists != 0;
}

}  // namespace detail
bool hasTable(Connection& cn, const wchar_t* table) {
  Recordset rs;
  rs.Open(L"select name from sqlite_master where type = 'table' and name = ?", cn, adOpenForwardOnly,
          adLockReadOnly, adCmdUnspecified, {Value(table)});
  return !rs.eof();
}

}  // namespace store
