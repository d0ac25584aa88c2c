#pragma once
// The stand-in for an ADO recordset. Rows are read whole at Open, so RecordCount is always
// known and an Update never races the statement that produced the row.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "store/Connection.h"
#include "store/SqliteHandles.h"

namespace store {

class Recordset {
 public:
  Recordset() = default;
  ~Recordset();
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
  // The reference stays good until the cursor moves or the recordset closes.
  const Value& Fields(std::wstring_view name) const;
  // The same by position, for a loop that looked the names up once with fieldIndex.
  const Value& Fields(std::size_t index) const;
  std::size_t fieldIndex(std::wstring_view name) const;  // unknown name: RunError 3265
  // Only with adLockOptimistic or adLockPessimistic; otherwise RunError 3251.
  void setField(std::wstring_view name, Value v);
  // Writes the changed fields of the current row by its primary key; durable when it returns
  // (or, inside a transaction, when that commits).
  void Update();
  void Close();
  bool isOpen() const { return open_; }

 private:
  struct Column {
    std::string name;        // as the statement names it (UTF-8)
    std::wstring key;        // the name as looked up: ASCII letters in lower case
    std::string table;       // origin table, empty for an expression
    std::string origin;      // origin column
    bool primaryKey = false;
  };
  // One field as read: a number, or the place of its text in arena_. Rows are kept this way
  // rather than as Values so that reading ten thousand rows costs little more than stepping
  // the statement; a Value is made only for the fields someone asks for.
  struct Cell {
    long long number = 0;    // integer, real's bits, or the text's offset in arena_
    std::uint32_t size = 0;  // text bytes
    unsigned char type = 0;  // a sqlite type code; 0 for NULL
  };
  // The rows' storage outlives a recordset: the next one on the thread reuses it, so a tick
  // does not fault in fresh memory for every row it reads.
  struct Storage {
    std::vector<Cell> cells;
    std::string arena;
  };
  static Storage& spare();
  void recycle() noexcept;

  std::size_t columnIndex(std::wstring_view name) const;
  void requireCurrent() const;
  void requireUpdatable() const;
  Value valueOf(const Cell& cell) const;
  void putCell(Cell& cell, const Value& v);
  void enterRow();

  Connection* conn_ = nullptr;
  sqlite3* db_ = nullptr;  // the handle the rows came from
  bool open_ = false;
  LockType lock_ = adLockReadOnly;
  std::vector<Column> columns_;
  std::vector<Cell> cells_;           // row after row, columns_.size() cells each
  std::string arena_;                 // every text, one after the other
  std::vector<unsigned char> dirty_;  // per column of the current row
  std::size_t rows_ = 0;
  std::size_t current_ = 0;
  // The current row's fields as Values, made on first use; Fields() hands out references to
  // these, good until the cursor moves.
  mutable std::vector<Value> rowValues_;
  mutable std::vector<unsigned char> rowMade_;
  // The last UPDATE prepared, kept while the same columns change row after row.
  detail::Stmt update_;
  std::string updateSql_;
};

}  // namespace store
