#pragma once
// What the alert has shown and the user has not yet acknowledged with OK. It is written in
// the same transaction that retires the reminders it came from, so a program that ends in any
// way (killed, a crash, a power cut, the end of the session) shows it again at its next start;
// OK lets it go. It lives in a table of its own beside reminder_master, made when it is first
// needed, so a file made before it works unchanged and a file that has it still works for a
// program that knows only reminder_master.
#include <string>
#include <vector>

#include "resident/core/AlertText.h"
#include "store/Connection.h"

namespace nw::resident {

inline constexpr const wchar_t* kBacklogTable = L"alert_backlog";

// Records the entries on cn, inside the transaction the caller has open, and gives each its
// id. Makes the table first when the file has none.
void recordInBacklog(store::Connection& cn, std::vector<AlertEntry>& entries);
// Whether an unacknowledged entry of the same reminder, due on the same day at the same time,
// is in the backlog already.
bool backlogHolds(store::Connection& cn, const AlertEntry& entry);
// Every entry still unacknowledged, oldest first (by date, time of day, then as recorded).
// None when the file has no backlog table.
std::vector<AlertEntry> readBacklog(const std::wstring& connString);
// OK on an alert that showed the entries up to upToId: they go, and with them the snoozes that
// came back as them, in one transaction.
void acknowledgeBacklog(const std::wstring& connString, long long upToId);
// The same on cn, inside the transaction the caller has open (or in one of its own).
void acknowledgeBacklog(store::Connection& cn, long long upToId);

}  // namespace nw::resident
