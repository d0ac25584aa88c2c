#pragma once
// The last minute the scheduler checked, kept so that a start goes on from it: the minutes
// between the last run's last check and the start are looked at once, and none twice.
// It lives in a table of its own beside reminder_master (last_check: one row, lc_minute the
// wall-clock minute as "YYYY-MM-DD HH:MM", lc_utc the real time of that check in milliseconds
// since 1970 UTC, lc_seq the count of marks the file has taken, lc_id the file's own random
// id), made by the first check that writes it, inside that check's transaction; a file made
// before it works unchanged, and a program that knows only reminder_master never sees it.
// A check that writes something else writes its mark there, in the same transaction; a check
// that writes nothing else leaves its mark in the record (MarkRecord.h), which follows the
// file's mark of that count, so that no minute costs a commit of its own.
#include <optional>
#include <string>

#include "resident/core/MarkRecord.h"
#include "resident/core/MinuteTracker.h"
#include "store/Connection.h"

namespace nw::resident {

inline constexpr const wchar_t* kLastCheckTable = L"last_check";

// The file's mark as kept, with the count and the id a record names (seq 0 and no id in a
// table from before they were kept).
struct FileMark {
  TrackerMark mark;
  long long seq = 0;
  std::string fileId;
  friend bool operator==(const FileMark&, const FileMark&) = default;
};

// The mark the file holds; none when the file has no such table or its row cannot be read as
// one.
std::optional<FileMark> readFileMark(store::Connection& cn);
// The mark the file holds (a start then begins at its own minute without one).
std::optional<TrackerMark> readLastChecked(store::Connection& cn);
std::optional<TrackerMark> readLastChecked(const std::wstring& connString);
// The mark a start goes on from: the record's when it follows the file's latest mark (the
// same id, opened from the same place, the same count), the file's otherwise.
std::optional<TrackerMark> readLastChecked(const std::wstring& connString, MarkRecord& record);
// Inside the transaction the caller has open: the mark replaces the one kept, and the count
// goes up by one (a file without an id gets one).
void writeLastChecked(store::Connection& cn, const TrackerMark& mark);
// Outside a transaction, for a check that wrote nothing: the mark goes in the record, after
// the file's latest one. False when it cannot (the file has no mark with an id yet, or the
// record cannot be written): the caller then writes it in the file.
bool recordLastChecked(store::Connection& cn, const std::wstring& connString, const TrackerMark& mark,
                       MarkRecord& record);

}  // namespace nw::resident
