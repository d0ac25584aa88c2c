#pragma once
// The stand-in for an ADO connection: opens the database file named by `Data Source=` in the
// connection string, runs statements with bound parameters, closes. The file is never created.
#include <memory>
#include <string>
#include <vector>

#include "base/RunError.h"
#include "store/SqliteHandles.h"
#include "store/Value.h"

namespace store {

enum CursorType { adOpenForwardOnly = 0, adOpenKeyset = 1, adOpenDynamic = 2, adOpenStatic = 3 };
enum LockType { adLockReadOnly = 1, adLockPessimistic = 2, adLockOptimistic = 3 };
constexpr long adCmdUnspecified = -1, adConnectUnspecified = -1;

class Connection {
 public:
  Connection();
  ~Connection();  // closes; an open transaction is rolled back
  Connection(Connection&&) noexcept;
  Connection& operator=(Connection&&) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Data Source= names the file; every other part of the string is accepted and ignored.
  // A missing file, a locked file or one that is not a database raises RunError here.
  void Open(const std::wstring& connectionString, const std::wstring& user = L"",
            const std::wstring& password = L"", long options = adConnectUnspecified);
  // One statement; each ? takes the next value of params, bound, never spliced into the text.
  void Execute(const std::wstring& sql, const std::vector<Value>& params = {},
               long options = adCmdUnspecified);
  long long lastInsertId() const;
  long long recordsAffected() const;  // rows changed by the last Execute or Update
  void BeginTrans();
  void CommitTrans();
  void RollbackTrans();
  bool inTransaction() const;
  void Close();
  bool isOpen() const;

  const std::wstring& path() const { return path_; }
  sqlite3* handle() const;  // for the store itself; nullptr when closed

 private:
  detail::Database db_;
  std::wstring path_;
};

// Whether the file has the named table (the tables the program makes beside reminder_master
// are asked for before they are read).
bool hasTable(Connection& cn, const wchar_t* table);

// The file named by `Data Source=` in a connection string (empty when there is none).
std::wstring dataSourceOf(const std::wstring& connectionString);

// Raises the RunError for the sqlite result code rc on db (its message, made readable).
[[noreturn]] void raiseSqlite(sqlite3* db, int rc, const std::wstring& path = L"");

}  // namespace store
