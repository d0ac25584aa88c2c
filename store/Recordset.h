#pragma once
// The stand-in for an ADO recordset. Rows are read whole at Open, so RecordCount is always
// known and an Update never races the statement that produced the row.
#include <memory>
#include <string>
#include <vector>

#include "store/Connection.h"

struct sqlite3_stmt;

namespace store {

class Recordset {
 public:
  Recordset() = default;
  Recordset(Recordset&&) noexcept = default;
  Recordset& operator=(Recordset&&) noexcept = default;
  Recordset(const Recordset&) = delete;
  Recordset& operator=(const Recordset&) = delete;

  void Open(const std::wstring& sql, Connection& active, CursorType cursor, LockType lock,
            long options = adCmdUnspecified, const std::vector<Value>& params = {});
  bool eof() const;
  void MoveNext();
  long RecordCount() const;
  // By name, ignoring ASCII case. An unknown name raises RunError 3265; at EOF, 3021.
  const Value& Fields(const std::wstring& name) const;
  // Only with adLockOptimistic or adLockPessimistic; otherwise RunError 3251.
  void setField(const std::wstring& name, Value v);
  // Writes the changed fields of the current row by its primary key; durable when it returns
  // (or, inside a transaction, when that commits).
  void Update();
  void Close();
  bool isOpen() const { return open_; }

 private:
  struct Column {
    std::string name;        // as the statement names it (UTF-8)
    std::string table;       // origin table, empty for an expression
    std::string origin;      // origin column
    bool primaryKey = false;
  };
  std::size_t columnIndex(const std::wstring& name) const;
  void requireCurrent() const;

  struct StmtCloser {
    void operator()(sqlite3_stmt* s) const noexcept;
  };

  Connection* conn_ = nullptr;
  sqlite3* db_ = nullptr;  // the handle the rows came from
  bool open_ = false;
  LockType lock_ = adLockReadOnly;
  std::vector<Column> columns_;
  std::vector<Value> cells_;          // row after row, columns_.size() values each
  std::vector<unsigned char> dirty_;  // per column of the current row
  std::size_t rows_ = 0;
  std::size_t current_ = 0;
  // The last UPDATE prepared, kept while the same columns change row after row.
  std::unique_ptr<sqlite3_stmt, StmtCloser> update_;
  std::string updateSql_;
};

}  // namespace store
