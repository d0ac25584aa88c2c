/*
 * Runs a query, copies the whole result into memory and lets the caller walk it, read fields and
 * write changes back. Open fills a flat cell array and one text arena, then finalizes its
 * statement, so reading needs no open query. Fields builds a Value on first use in a row; setField
 * changes the cell and marks the column dirty; Update, called directly or by MoveNext, writes the
 * dirty columns in one UPDATE. The Connection must outlive these writes, since only its address is
 * kept. Close and the destructor drop unsaved changes.
 */
#include "store/Recordset.h"

#include <cstring>
#include <utility>

#include "base/Text.h"
#include "store/Sqlite.h"

namespace store {

namespace {

[[noreturn]] void raiseClosed() {
  throw RunError(errObjectClosed, L"Operation is not allowed when the object is closed.");
}

wchar_t lowerAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

std::string quotedIdentifier(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

Recordset::~Recordset() { recycle(); }

Recordset::Storage& Recordset::spare() {
  // One pair of spare buffers per thread, so recycle and Open hand them over without a lock.
  thread_local Storage storage;
  return storage;
}

void Recordset::recycle() noexcept {
  // Keeps the larger of the two; a huge one-off result is not held on to.
  constexpr std::size_t kKeepBytes = 64u << 20;
  // Each buffer is judged by itself, so a thread retains at most 64 MiB of cells and 64 MiB of
  // text. After a swap the member holds the smaller old buffer, which the clearing below frees.
  Storage& s = spare();
  if (cells_.capacity() > s.cells.capacity() && cells_.capacity() * sizeof(Cell) <= kKeepBytes)
    s.cells.swap(cells_);
  if (arena_.capacity() > s.arena.capacity() && arena_.capacity() <= kKeepBytes) s.arena.swap(arena_);
  cells_.clear();
  cells_.shrink_to_fit();
  arena_.clear();
  arena_.shrink_to_fit();
}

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
    col.key = fromUtf8(col.name);
    for (wchar_t& ch : col.key) ch = lowerAscii(ch);
    const char* table = sqlite3_column_table_name(stmt.get(), c);
    const char* origin = sqlite3_column_origin_name(stmt.get(), c);
    const char* schema = sqlite3_column_database_name(stmt.get(), c);
    // A computed column has no table or origin; both stay empty, and setField later refuses it.
    if (table && origin) {
      col.table = table;
      col.origin = origin;
      int notNull = 0, primaryKey = 0, autoInc = 0;
      if (sqlite3_table_column_metadata(db, schema, table, origin, nullptr, nullptr, &notNull,
                                        &primaryKey, &autoInc) == SQLITE_OK)
        col.primaryKey = primaryKey != 0;
    }
  }

  // Moving the spares out means a second recordset opened meanwhile on this thread gets buffers of
  // its own. They may still hold an earlier result, hence the clears.
  std::vector<Cell> cells = std::move(spare().cells);
  std::string arena = std::move(spare().arena);
  cells.clear();
  arena.clear();
  std::size_t rows = 0;
  int rc;
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    for (int c = 0; c < count; ++c) {
      Cell cell;
      const int type = sqlite3_column_type(stmt.get(), c);
      if (type == SQLITE_INTEGER) {
        cell.number = sqlite3_column_int64(stmt.get(), c);
        cell.type = SQLITE_INTEGER;
      } else if (type == SQLITE_FLOAT) {
        const double d = sqlite3_column_double(stmt.get(), c);
        std::memcpy(&cell.number, &d, sizeof d);
        cell.type = SQLITE_FLOAT;
      } else if (type != SQLITE_NULL) {
        // Blobs come through here as well and are kept as text. The text call must precede the
        // byte count, which then measures the UTF-8 form.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), c));
        const int n = sqlite3_column_bytes(stmt.get(), c);
        cell.number = static_cast<long long>(arena.size());
        cell.size = static_cast<std::uint32_t>(n);
        cell.type = SQLITE_TEXT;
        if (p && n > 0) arena.append(p, static_cast<std::size_t>(n));
      }
      cells.push_back(cell);
    }
    ++rows;
  }
  if (rc != SQLITE_DONE) raiseSqlite(db, rc, active.path());

  // Members are set only after the last row was read, so a failure above leaves the recordset
  // closed.
  conn_ = &active;
  db_ = db;
  lock_ = lock;
  columns_ = std::move(columns);
  cells_ = std::move(cells);
  arena_ = std::move(arena);
  dirty_.assign(columns_.size(), 0);
  rowValues_.assign(columns_.size(), Value());
  rowMade_.assign(columns_.size(), 0);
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
      // One call writes all changed columns. If it throws, the cursor stays on this row with its
      // changes still marked.
      Update();
      break;
    }
  }
  ++current_;
  enterRow();
}

// Only the flags are reset and values are rebuilt on demand, so a reference from Fields must not
// be kept across rows.
void Recordset::enterRow() { std::fill(rowMade_.begin(), rowMade_.end(), 0); }

Value Recordset::valueOf(const Cell& cell) const {
  switch (cell.type) {
    case SQLITE_INTEGER:
      return Value(cell.number);
    case SQLITE_FLOAT: {
      double d;
      std::memcpy(&d, &cell.number, sizeof d);
      return Value(d);
    }
    case SQLITE_TEXT:
      return Value::fromUtf8(arena_.substr(static_cast<std::size_t>(cell.number), cell.size));
    default:
      return Value();
  }
}

// New text is appended, and the old bytes stay unused in the arena: with 10 bytes there, "0905"
// gets offset 10 and size 4. A null leaves the default cell, as in Open.
void Recordset::putCell(Cell& cell, const Value& v) {
  cell = Cell();
  if (v.isInteger()) {
    cell.number = v.asInteger();
    cell.type = SQLITE_INTEGER;
  } else if (v.isReal()) {
    const double d = v.asReal();
    std::memcpy(&cell.number, &d, sizeof d);
    cell.type = SQLITE_FLOAT;
  } else if (v.isText()) {
    const std::string_view t = v.utf8();
    cell.number = static_cast<long long>(arena_.size());
    cell.size = static_cast<std::uint32_t>(t.size());
    cell.type = SQLITE_TEXT;
    arena_.append(t);
  }
}

long Recordset::RecordCount() const {
  if (!open_) raiseClosed();
  return static_cast<long>(rows_);
}

// Field names compare without regard to ASCII case, as the program has always written them in
// whatever case came to hand.
std::size_t Recordset::columnIndex(std::wstring_view name) const {
  // When two columns share a name, as a join can produce, the first one wins.
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    const std::wstring& key = columns_[c].key;
    if (key.size() != name.size()) continue;
    std::size_t i = 0;
    while (i < name.size() && key[i] == lowerAscii(name[i])) ++i;
    if (i == name.size()) return c;
  }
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

const Value& Recordset::Fields(std::wstring_view name) const {
  requireCurrent();
  return Fields(columnIndex(name));
}

// Lets a caller resolve a name once and then read by index, row after row. It needs an open
// recordset but no current row.
std::size_t Recordset::fieldIndex(std::wstring_view name) const {
  if (!open_) raiseClosed();
  return columnIndex(name);
}

const Value& Recordset::Fields(std::size_t c) const {
  requireCurrent();
  if (c >= columns_.size())
    throw RunError(errItemNotFound,
                   L"Item cannot be found in the collection corresponding to the requested name "
                   L"or ordinal.");
  if (!rowMade_[c]) {
    // Cells lie row after row: with 5 columns, column 3 of row 2 is cell 2 * 5 + 3 = 13.
    const Cell& cell = cells_[current_ * columns_.size() + c];
    if (cell.type == SQLITE_TEXT)
      rowValues_[c].assignUtf8(std::string_view(arena_).substr(static_cast<std::size_t>(cell.number), cell.size));
    else
      rowValues_[c] = valueOf(cell);
    rowMade_[c] = 1;
  }
  return rowValues_[c];
}

void Recordset::requireUpdatable() const {
  if (lock_ == adLockReadOnly)
    throw RunError(errNotUpdatable,
                   L"Current Recordset does not support updating. This may be a limitation of "
                   L"the provider, or of the selected locktype.");
}

void Recordset::setField(std::wstring_view name, Value v) {
  requireCurrent();
  requireUpdatable();
  const std::size_t c = columnIndex(name);
  if (columns_[c].origin.empty())
    throw RunError(errProvider, L"The field '" + std::wstring(name) + L"' is not a column of a table and cannot be updated.");
  // The cell is written before v is moved from. Marking the value as made lets Fields return the
  // new one at once, before Update has run.
  putCell(cells_[current_ * columns_.size() + c], v);
  rowValues_[c] = std::move(v);
  rowMade_[c] = 1;
  dirty_[c] = 1;
}

void Recordset::Update() {
  requireCurrent();
  requireUpdatable();
  // Refuses a connection that was closed, or reopened under another handle, since Open: db_ no
  // longer belongs to it.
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

  // The column count stands for "not found". The query must select the table's primary key for its
  // rows to be updatable.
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
    // The statement is reused while the same columns change from row to row. Preparing into a
    // local first keeps update_ and updateSql_ matching if it throws.
    detail::Stmt fresh = detail::prepareOne(db_, sql, path);
    update_.reset(fresh.release());
    updateSql_ = sql;
  }
  sqlite3_stmt* stmt = update_.get();
  sqlite3_reset(stmt);
  std::vector<Value> params;
  params.reserve(changed.size() + 1);
  const std::size_t row = current_ * columns_.size();
  for (std::size_t c : changed) params.push_back(valueOf(cells_[row + c]));
  params.push_back(valueOf(cells_[row + key]));
  detail::bindAll(db_, stmt, params, path);
  const int rc = sqlite3_step(stmt);
  // Resetting at once ends the statement, so it holds no lock while it waits for reuse.
  sqlite3_reset(stmt);
  if (rc != SQLITE_DONE) raiseSqlite(db_, rc, path);
  // Zero means the key is no longer in the table. The dirty marks are cleared only past this test,
  // so a failed update can be tried again.
  if (sqlite3_changes(db_) != 1)
    throw RunError(errProvider,
                   L"Row cannot be located for updating. Some values may have been changed "
                   L"since it was last read.");
  dirty_.assign(columns_.size(), 0);
}

// Unlike the destructor, this raises when already closed. Afterwards Open may be called again.
void Recordset::Close() {
  if (!open_) raiseClosed();
  update_.reset();
  updateSql_.clear();
  recycle();
  rowValues_.clear();
  rowMade_.clear();
  columns_.clear();
  dirty_.clear();
  rows_ = current_ = 0;
  conn_ = nullptr;
  db_ = nullptr;
  open_ = false;
}

}  // namespace store
