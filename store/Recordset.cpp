#include "store/Recordset.h"

#include <utility>

#include "store/Sqlite.h"
#include "store/Text.h"

namespace store {

namespace {

[[noreturn]] void raiseClosed() {
  throw RunError(errObjectClosed, L"Operation is not allowed when the object is closed.");
}

// Field names compare without regard to ASCII case, as the program has always written them in
// whatever case came to hand.
bool sameName(std::string_view utf8, const std::wstring& name) {
  if (utf8.size() < name.size()) return false;
  bool ascii = true;
  for (wchar_t c : name) ascii = ascii && static_cast<unsigned long>(c) < 0x80;
  if (!ascii) return utf8 == toUtf8(name);
  if (utf8.size() != name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    unsigned char a = static_cast<unsigned char>(utf8[i]);
    unsigned char b = static_cast<unsigned char>(name[i]);
    if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

std::string quotedIdentifier(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

void Recordset::StmtCloser::operator()(sqlite3_stmt* s) const noexcept { sqlite3_finalize(s); }

void Recordset::Open(const std::wstring& sql, Connection& active, CursorType, LockType lock,
                     long, const std::vector<Value>& params) {
  if (open_) throw RunError(errObjectOpen, L"Operation is not allowed when the object is open.");
  if (!active.isOpen()) raiseClosed();
  sqlite3* db = active.handle();
  detail::Stmt stmt = detail::prepareOne(db, toUtf8(sql), active.path());
  detail::bindAll(db, stmt.get(), params, active.path());

  const int count = sqlite3_column_count(stmt.get());
  std::vector<Column> columns(static_cast<std::size_t>(count));
  for (int c = 0; c < count; ++c) {
    Column& col = columns[static_cast<std::size_t>(c)];
    if (const char* n = sqlite3_column_name(stmt.get(), c)) col.name = n;
    const char* table = sqlite3_column_table_name(stmt.get(), c);
    const char* origin = sqlite3_column_origin_name(stmt.get(), c);
    const char* schema = sqlite3_column_database_name(stmt.get(), c);
    if (table && origin) {
      col.table = table;
      col.origin = origin;
      int notNull = 0, primaryKey = 0, autoInc = 0;
      if (sqlite3_table_column_metadata(db, schema, table, origin, nullptr, nullptr, &notNull,
                                        &primaryKey, &autoInc) == SQLITE_OK)
        col.primaryKey = primaryKey != 0;
    }
  }

  std::vector<Value> cells;
  std::size_t rows = 0;
  int rc;
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    if (cells.capacity() == cells.size())
      cells.reserve(cells.size() < 64 ? 64 * static_cast<std::size_t>(count) : cells.size() * 2);
    for (int c = 0; c < count; ++c) cells.push_back(detail::columnValue(stmt.get(), c));
    ++rows;
  }
  if (rc != SQLITE_DONE) raiseSqlite(db, rc, active.path());

  conn_ = &active;
  db_ = db;
  lock_ = lock;
  columns_ = std::move(columns);
  cells_ = std::move(cells);
  dirty_.assign(columns_.size(), 0);
  rows_ = rows;
  current_ = 0;
  update_.reset();
  updateSql_.clear();
  open_ = true;
}

bool Recordset::eof() const {
  if (!open_) raiseClosed();
  return current_ >= rows_;
}

void Recordset::MoveNext() {
  requireCurrent();
  // Moving off a changed row saves it, as an optimistic cursor does.
  for (unsigned char d : dirty_) {
    if (d) {
      Update();
      break;
    }
  }
  ++current_;
}

long Recordset::RecordCount() const {
  if (!open_) raiseClosed();
  return static_cast<long>(rows_);
}

std::size_t Recordset::columnIndex(const std::wstring& name) const {
  for (std::size_t c = 0; c < columns_.size(); ++c)
    if (sameName(columns_[c].name, name)) return c;
  throw RunError(errItemNotFound,
                 L"Item cannot be found in the collection corresponding to the requested name "
                 L"or ordinal.");
}

void Recordset::requireCurrent() const {
  if (!open_) raiseClosed();
  if (current_ >= rows_)
    throw RunError(errNoCurrentRecord,
                   L"Either BOF or EOF is True, or the current record has been deleted. "
                   L"Requested operation requires a current record.");
}

const Value& Recordset::Fields(const std::wstring& name) const {
  requireCurrent();
  const std::size_t c = columnIndex(name);
  return cells_[current_ * columns_.size() + c];
}

void Recordset::setField(const std::wstring& name, Value v) {
  requireCurrent();
  if (lock_ == adLockReadOnly)
    throw RunError(errNotUpdatable,
                   L"Current Recordset does not support updating. This may be a limitation of "
                   L"the provider, or of the selected locktype.");
  const std::size_t c = columnIndex(name);
  if (columns_[c].origin.empty())
    throw RunError(errProvider, L"The field '" + name + L"' is not a column of a table and cannot be updated.");
  cells_[current_ * columns_.size() + c] = std::move(v);
  dirty_[c] = 1;
}

void Recordset::Update() {
  requireCurrent();
  if (lock_ == adLockReadOnly)
    throw RunError(errNotUpdatable,
                   L"Current Recordset does not support updating. This may be a limitation of "
                   L"the provider, or of the selected locktype.");
  if (!conn_->isOpen() || conn_->handle() != db_) raiseClosed();

  std::string table;
  std::vector<std::size_t> changed;
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    if (!dirty_[c]) continue;
    if (table.empty()) table = columns_[c].table;
    if (columns_[c].table != table)
      throw RunError(errProvider, L"Fields of more than one table cannot be updated together.");
    changed.push_back(c);
  }
  if (changed.empty()) return;

  std::size_t key = columns_.size();
  for (std::size_t c = 0; c < columns_.size(); ++c)
    if (columns_[c].primaryKey && columns_[c].table == table) key = c;
  if (key == columns_.size())
    throw RunError(errProvider, L"Insufficient key column information for updating or refreshing.");

  std::string sql = "UPDATE " + quotedIdentifier(table) + " SET ";
  for (std::size_t i = 0; i < changed.size(); ++i) {
    if (i) sql += ", ";
    sql += quotedIdentifier(columns_[changed[i]].origin) + " = ?";
  }
  sql += " WHERE " + quotedIdentifier(columns_[key].origin) + " = ?";

  const std::wstring& path = conn_->path();
  if (!update_ || updateSql_ != sql) {
    detail::Stmt fresh = detail::prepareOne(db_, sql, path);
    update_.reset(fresh.release());
    updateSql_ = sql;
  }
  sqlite3_stmt* stmt = update_.get();
  sqlite3_reset(stmt);
  std::vector<Value> params;
  params.reserve(changed.size() + 1);
  const std::size_t row = current_ * columns_.size();
  for (std::size_t c : changed) params.push_back(cells_[row + c]);
  params.push_back(cells_[row + key]);
  detail::bindAll(db_, stmt, params, path);
  const int rc = sqlite3_step(stmt);
  sqlite3_reset(stmt);
  if (rc != SQLITE_DONE) raiseSqlite(db_, rc, path);
  if (sqlite3_changes(db_) != 1)
    throw RunError(errProvider,
                   L"Row cannot be located for updating. Some values may have been changed "
                   L"since it was last read.");
  dirty_.assign(columns_.size(), 0);
}

void Recordset::Close() {
  if (!open_) raiseClosed();
  update_.reset();
  updateSql_.clear();
  cells_.clear();
  cells_.shrink_to_fit();
  columns_.clear();
  dirty_.clear();
  rows_ = current_ = 0;
  conn_ = nullptr;
  db_ = nullptr;
  open_ = false;
}

}  // namespace store
