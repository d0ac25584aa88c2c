#pragma once
// What the store's own files share about sqlite: preparing statements, binding and reading
// values.
#include <sqlite3.h>

#include <string>
#include <vector>

#include "store/SqliteHandles.h"
#include "store/Value.h"

namespace store::detail {

// Prepares exactly one statement; text after it other than spaces and semicolons is refused.
Stmt prepareOne(sqlite3* db, const std::string& sqlUtf8, const std::wstring& path);
void bindAll(sqlite3* db, sqlite3_stmt* stmt, const std::vector<Value>& params,
             const std::wstring& path);
Value columnValue(sqlite3_stmt* stmt, int column);
// sqlite's file test, in UTF-8 as its VFS takes paths on every platform.
bool fileExists(const std::string& pathUtf8);

}  // namespace store::detail
