#pragma once
// What the store's own files share about sqlite: owning statement handles, binding and
// reading values.
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "store/Value.h"

namespace store::detail {

struct StmtFinalizer {
  void operator()(sqlite3_stmt* s) const noexcept { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// Prepares exactly one statement; text after it other than spaces and semicolons is refused.
Stmt prepareOne(sqlite3* db, const std::string& sqlUtf8, const std::wstring& path);
void bindAll(sqlite3* db, sqlite3_stmt* stmt, const std::vector<Value>& params,
             const std::wstring& path);
Value columnValue(sqlite3_stmt* stmt, int column);
// sqlite's file test, in UTF-8 as its VFS takes paths on every platform.
bool fileExists(const std::string& pathUtf8);

}  // namespace store::detail
