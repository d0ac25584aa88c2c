#pragma once
// The last minute the scheduler checked, kept in the file so that a start goes on from it: the
// minutes between the last run's last check and the start are looked at once, and none twice.
// It lives in a table of its own beside reminder_master (last_check: one row, lc_minute the
// wall-clock minute as "YYYY-MM-DD HH:MM", lc_utc the real time of that check in milliseconds
// since 1970 UTC), made by the first check that writes it, inside that check's transaction;
// a file made before it works unchanged, and a program that knows only reminder_master never
// sees it.
#include <optional>
#include <string>

#include "resident/core/MinuteTracker.h"
#include "store/Connection.h"

namespace nw::resident {

inline constexpr const wchar_t* kLastCheckTable = L"last_check";

// The mark the last check wrote; none when the file has no such table or its row cannot be
// read as one (a start then begins at its own minute).
std::optional<TrackerMark> readLastChecked(store::Connection& cn);
std::optional<TrackerMark> readLastChecked(const std::wstring& connString);
// Inside the transaction the caller has open: the mark replaces the one kept.
void writeLastChecked(store::Connection& cn, const TrackerMark& mark);

}  // namespace nw::resident
