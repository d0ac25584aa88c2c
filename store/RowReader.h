#pragma once
// A forward-only read of a query's rows, each row stepped as it is asked for and none kept: a
// walk over ten thousand rows that looks at a few fields of each costs little more than the
// statement itself. It only reads; the connection takes no writes until the reader is at its
// end or gone (a Recordset reads its rows whole for that).
#include <string>
#include <string_view>
#include <vector>

#include "store/Connection.h"
#include "store/SqliteHandles.h"
#include "store/Value.h"

namespace store {

class RowReader {
 public:
  RowReader(Connection& active, const std::wstring& sql, const std::vector<Value>& params = {});
  ~RowReader();
  RowReader(const RowReader&) = delete;
  RowReader& operator=(const RowReader&) = delete;

  // On to the next row (the first, on the first call); false at the end, when the statement is
  // done. RunError when the database cannot be read.
  bool next();
  std::size_t fieldIndex(std::wstring_view name) const;  // ignoring ASCII case; unknown: RunError 3265
  // The current row's field as a Recordset gives it.
  Value value(std::size_t column) const;
  // Its text's UTF-8 bytes without making a Value: what value(column).utf8() would be. Good
  // until the reader moves.
  std::string_view utf8(std::size_t column) const;
  long long integer(std::size_t column) const;  // a whole number as stored; anything else reads as 0

 private:
  detail::Stmt stmt_;
  sqlite3* db_ = nullptr;
  std::wstring path_;
  std::vector<std::wstring> keys_;  // the column names in lower case
};

}  // namespace store
