#pragma once
// The owners of sqlite's handles, for the store's own files: a database handle is closed and a
// statement finalized when its owner goes. Declared without sqlite3.h, so that the public
// headers can hold them.
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace store::detail {

struct CloseDatabase {
  void operator()(sqlite3* db) const noexcept;
};
struct FinalizeStatement {
  void operator()(sqlite3_stmt* stmt) const noexcept;
};

using Database = std::unique_ptr<sqlite3, CloseDatabase>;
using Stmt = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

}  // namespace store::detail
