/*
 * Creates an empty database in the fixture's own folder and leaves sConnString naming it, so that
 * insert and row work on the file that sConnString names for everyone else. Both open a connection
 * for the one call and hold nothing between calls.
 */
#include "tests/win32/support/ReminderDatabase.h"

#include "store/Connection.h"
#include "store/General.h"
#include "store/Recordset.h"
#include "store/Schema.h"

namespace nw::test {

ReminderDatabase::ReminderDatabase() {
  sConnString = makeConnString(temp_.path());
  store::createDatabase(store::dataSourceOf(sConnString));
}

long long ReminderDatabase::insert(const StoredRow& r) const {
  store::Connection cn;
  cn.Open(sConnString);
  cn.Execute(L"insert into reminder_master (rm_date, rm_time, rm_text, rm_daily, rm_status) "
             L"values (?, ?, ?, ?, ?)",
             {r.date, r.time, r.text, r.daily, r.status});
  // The key is asked of the connection that did the insert, while it is still open.
  return cn.lastInsertId();
}

StoredRow ReminderDatabase::row(long long pk) const {
  store::Connection cn;
  cn.Open(sConnString);
  store::Recordset rs;
  rs.Open(L"select * from reminder_master where rm_pk = ?", cn, store::adOpenStatic, store::adLockReadOnly,
          store::adCmdUnspecified, {store::Value(pk)});
  if (rs.eof()) return {store::Value(), store::Value(), store::Value(L"<gone>"), store::Value(), store::Value()};
  return {rs.Fields(L"rm_date"), rs.Fields(L"rm_time"), rs.Fields(L"rm_text"), rs.Fields(L"rm_daily"),
          rs.Fields(L"rm_status")};
}

}  // namespace nw::test
