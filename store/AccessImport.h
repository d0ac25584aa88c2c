#pragma once
// Bringing reminders over from an Access Nudgewell.mdb. The earlier program kept the same
// reminder table in a Microsoft Access (Jet) file of the same name; when the start finds one,
// its reminder_master is read, a new database file with exactly those rows is written under a
// temporary name, the Access file is kept beside it as "Nudgewell (Access).mdb", byte for byte,
// and the new file takes its place with one rename.
//
// The steps are ordered so that a kill at any moment leaves either the Access file where it was
// (the next start brings it over again) or the new file with the Access copy beside it:
//   1. Nudgewell.mdb is read whole; a file that cannot be read raises RunError naming it and is
//      left as it is.
//   2. "Nudgewell.mdb.importing" is written with the rows and closed.
//   3. The copy is written as "<copy>.importing", read back and compared, and renamed to its
//      name. A copy of the same bytes left by a start that was stopped is used as it is; a
//      different file of that name is never touched, the copy takes the next free name
//      ("Nudgewell (Access 2).mdb").
//   4. Journals of an earlier SQLite file of the name, which would be played into the new one,
//      are removed.
//   5. "Nudgewell.mdb.importing" is renamed over Nudgewell.mdb.
// Until step 5 Nudgewell.mdb is the Access file untouched; from it on it is the new file, with
// the complete copy beside it. Leftovers of a stopped start (the .importing files) are replaced.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "store/Value.h"
#include "store/jet/JetFile.h"

namespace store {

// The file operations the import makes, one call each, so that the tests can stop it anywhere.
class ImportFiles {
 public:
  virtual ~ImportFiles() = default;
  // The whole file; false when there is none. A file that is there but cannot be read raises
  // RunError.
  virtual bool readAll(const std::wstring& path, std::vector<std::uint8_t>& out);
  // Its first bytes (fewer when it is shorter); false when there is no file.
  virtual bool readHead(const std::wstring& path, std::size_t count, std::vector<std::uint8_t>& out);
  // Creates or replaces the file with these bytes, flushed before it returns.
  virtual void writeAll(const std::wstring& path, const std::vector<std::uint8_t>& bytes);
  // Renames from over to in one step (to may exist).
  virtual void replace(const std::wstring& from, const std::wstring& to);
  // Removes the file; one that is not there is no error.
  virtual void remove(const std::wstring& path);
  virtual bool exists(const std::wstring& path);
  // Between two steps that write: a test stops the import here.
  virtual void step() {}
};

// One reminder as it will be stored, and what about it the user should hear.
struct CarriedRow {
  Value pk, date, time, text, daily, status;
};
struct Carried {
  std::vector<CarriedRow> rows;
  std::vector<std::wstring> listed;  // one sentence each, for the box
};
// What the rows of an Access reminder_master become: every row is carried; a key, a text, a
// daily flag and a status as they are; a date as YYYY-MM-DD, one outside the years 0100-9999
// left empty and listed; a time that names no time of day kept as it is and listed, since it
// never comes. A text longer than the 250 characters the edit window takes is kept whole: the
// lists and the alert show it, the edit window asks for a shorter one before it saves.
// RunError when the table lacks one of the six columns, or keeps a value in a form this
// program does not read (a memo), which would be lost.
Carried carryReminders(const jet::Table& table);

struct ImportResult {
  bool imported = false;  // false: Nudgewell.mdb is no Access file (or is not there)
  std::size_t rows = 0;
  std::wstring keptAs;  // the file name of the Access copy
  std::vector<std::wstring> listed;
};

// Brings the Access Nudgewell.mdb in the folder over, as above; does nothing for any other file.
ImportResult importAccessFile(const std::wstring& folder, ImportFiles& files);
ImportResult importAccessFile(const std::wstring& folder);

// What the start says about it: "Your 8 reminders were brought over from the Access file, which
// is kept as Nudgewell (Access).mdb.", then what was listed.
std::wstring importMessage(const ImportResult& result);

}  // namespace store
