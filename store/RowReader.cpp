/*
 * Steps a prepared statement row by row, reading fields straight from the statement. The
 * constructor prepares, binds and records the column names; next() must then return true before
 * value, utf8 or integer is called. The raw database handle is kept, so the connection has to stay
 * open while the reader is in use.
 */
#include "store/RowReader.h"

#include "base/Text.h"
#include "store/Sqlite.h"

namespace store {

namespace {

wchar_t lowerAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

}  // namespace

RowReader::RowReader(Connection& active, const std::wstring& sql, const std::vector<Value>& params) {
  if (!active.isOpen())
    throw RunError(errObjectClosed, L"Operation is not allowed when the object is closed.");
  db_ = active.handle();
  path_ = active.path();
  stmt_ = detail::prepareOne(db_, toUtf8(sql), path_);
  detail::bindAll(db_, stmt_.get(), params, path_);
  const int count = sqlite3_column_count(stmt_.get());
  for (int c = 0; c < count; ++c) {
    // SQLite can return null for a name when memory runs out; an empty key still keeps the later
    // positions in line with the columns.
    const char* n = sqlite3_column_name(stmt_.get(), c);
    std::wstring key = fromUtf8(n ? n : "");
    for (wchar_t& ch : key) ch = lowerAscii(ch);
    keys_.push_back(std::move(key));
  }
}

RowReader::~RowReader() = default;

bool RowReader::next() {
  // Once the statement is released, further calls keep returning false instead of running the
  // query again.
  if (!stmt_) return false;
  const int rc = sqlite3_step(stmt_.get());
  if (rc == SQLITE_ROW) return true;
  // Released before the error check, so a failed step lets go of the statement too.
  stmt_.reset();  // done: the connection is free for writes
  if (rc != SQLITE_DONE) raiseSqlite(db_, rc, path_);
  return false;
}

std::size_t RowReader::fieldIndex(std::wstring_view name) const {
  std::wstring key(name);
  for (wchar_t& ch : key) ch = lowerAscii(ch);
  // When two columns share a name, the first one wins.
  for (std::size_t c = 0; c < keys_.size(); ++c)
    if (keys_[c] == key) return c;
  throw RunError(errItemNotFound,
                 L"Item cannot be found in the collection corresponding to the requested name or ordinal.");
}

Value RowReader::value(std::size_t column) const { return detail::columnValue(stmt_.get(), static_cast<int>(column)); }

std::string_view RowReader::utf8(std::size_t column) const {
  const int c = static_cast<int>(column);
  const int type = sqlite3_column_type(stmt_.get(), c);
  if (type != SQLITE_TEXT && type != SQLITE_BLOB) return {};
  // The text is fetched before its byte count because fetching may convert the value and change
  // its size.
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_.get(), c));
  if (!p) return {};
  return std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_.get(), c)));
}

long long RowReader::integer(std::size_t column) const {
  const int c = static_cast<int>(column);
  // SQLite would otherwise convert, so the text "12" would read as 12; here it gives 0.
  if (sqlite3_column_type(stmt_.get(), c) != SQLITE_INTEGER) return 0;
  return sqlite3_column_int64(stmt_.get(), c);
}

}  // namespace store
