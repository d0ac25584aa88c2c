#include "store/Schema.h"

#include <sqlite3.h>

#include "base/RunError.h"
#include "base/Text.h"
#include "store/Connection.h"
#include "store/Sqlite.h"
#include "store_schema_sql.h"  // kSchemaSql, made from schema.sql at build time

namespace store {

const char* schemaSql() { return kSchemaSql; }

void createDatabase(const std::wstring& path) {
  const std::string pathUtf8 = toUtf8(path);
  if (detail::fileExists(pathUtf8))
    throw RunError(errProvider, L"The file '" + path + L"' exists already.");
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(pathUtf8.c_str(), &raw,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  detail::Database db(raw);
  if (rc != SQLITE_OK) raiseSqlite(db.get(), rc, path);
  const int r = sqlite3_exec(db.get(), kSchemaSql, nullptr, nullptr, nullptr);
  if (r != SQLITE_OK) raiseSqlite(db.get(), r, path);
  // Closed here, and checked: a new file that cannot be closed may not be complete. When the
  // close fails, the owner still holds the handle and lets it go.
  if (sqlite3_close(db.get()) != SQLITE_OK)
    throw RunError(errProvider, L"The file '" + path + L"' could not be closed.");
  db.release();
}

}  // namespace store
