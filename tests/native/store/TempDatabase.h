#pragma once
// A fresh reminder database in a temporary folder, removed again with the fixture.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/Text.h"
#include "store/Connection.h"
#include "store/General.h"
#include "store/Recordset.h"
#include "store/Schema.h"

namespace nwtest {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "nudgewell-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::wstring folder() const { return fromUtf8(dir_.string()); }
  std::wstring file(const std::string& name) const { return fromUtf8((dir_ / name).string()); }
  std::filesystem::path path(const std::string& name) const { return dir_ / name; }

 private:
  std::filesystem::path dir_;
};

// Builds the connection string the way the program does; on Linux the folder separator it
// appends is a backslash, so the file name is given without one.
inline std::wstring connStringFor(const std::wstring& file) {
  return L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file + L";Persist Security Info=False";
}

struct Row {
  store::Value date, time, text, daily, status;
};

class TempDatabase {
 public:
  TempDatabase() : file_(folder_.file("Nudgewell.mdb")) { store::createDatabase(file_); }

  const std::wstring& file() const { return file_; }
  std::wstring connString() const { return connStringFor(file_); }
  const TempFolder& folder() const { return folder_; }

  long long insert(const Row& r) {
    store::Connection cn;
    cn.Open(connString());
    cn.Execute(L"Insert into reminder_master (rm_date, rm_time, rm_text, rm_daily, rm_status) "
               L"values (?, ?, ?, ?, ?)",
               {r.date, r.time, r.text, r.daily, r.status});
    return cn.lastInsertId();
  }

  // rm_status of every row, in key order.
  std::vector<std::wstring> statuses() const {
    std::vector<std::wstring> out;
    store::Connection cn;
    cn.Open(connString());
    store::Recordset rs;
    rs.Open(L"Select rm_status from reminder_master order by rm_pk", cn, store::adOpenStatic,
            store::adLockReadOnly);
    for (; !rs.eof(); rs.MoveNext()) out.push_back(rs.Fields(L"rm_status").asText());
    return out;
  }

  std::wstring status(long long pk) const {
    store::Connection cn;
    cn.Open(connString());
    store::Recordset rs;
    rs.Open(L"Select rm_status from reminder_master where rm_pk = ?", cn, store::adOpenStatic,
            store::adLockReadOnly, store::adCmdUnspecified, {store::Value(pk)});
    return rs.eof() ? L"<gone>" : rs.Fields(L"rm_status").asText();
  }

  // One column of the row pk as text (a column name of the table, given by the test).
  std::wstring field(long long pk, const std::wstring& column) const {
    store::Connection cn;
    cn.Open(connString());
    store::Recordset rs;
    rs.Open(L"Select " + column + L" from reminder_master where rm_pk = ?", cn, store::adOpenStatic,
            store::adLockReadOnly, store::adCmdUnspecified, {store::Value(pk)});
    return rs.eof() ? L"<gone>" : rs.Fields(column).asText();
  }

  void execute(const std::wstring& sql) const {
    store::Connection cn;
    cn.Open(connString());
    cn.Execute(sql);
  }

 private:
  TempFolder folder_;
  std::wstring file_;
};

}  // namespace nwtest
