#include "resident/core/AlertText.h"

#include <algorithm>
#include <optional>

#include "base/RunError.h"
#include "store/General.h"

namespace nw::resident {

std::wstring plainAlertText(const std::vector<AlertEntry>& entries) {
  std::wstring text;
  for (const AlertEntry& e : entries) {
    if (!text.empty()) text += kMessageSeparator;
    text += e.text;
  }
  return text;
}

std::wstring linedAlertText(const std::vector<AlertEntry>& entries,
                            const std::function<std::wstring(Date)>& longDate) {
  std::wstring text;
  // Thousands of entries after a long absence share far fewer dates, and they come sorted.
  std::optional<Date> spelled;
  std::wstring spelling;
  bool first = true;
  for (const AlertEntry& e : entries) {
    if (spelled != e.date) {
      try {
        spelling = longDate(e.date);
      } catch (const RunError&) {
        // A date the system cannot spell long (before 1601, from an old or imported file):
        // it is announced as it is stored, rather than taking the whole announcement with it.
        spelling = formatIsoDate(e.date);
      }
      spelled = e.date;
    }
    if (!first) text += kMessageSeparator;
    first = false;
    text += e.kind == AlertEntry::Kind::Missed    ? L"Missed: "
            : e.kind == AlertEntry::Kind::Snoozed ? L"Snoozed, first due: "
                                                  : L"Due: ";
    text += spelling;
    const std::wstring time = reminderTimeText(e.rm_time);
    if (!time.empty()) {
      text += L", ";
      text += time;
    }
    text += L"\r\n";
    text += e.text;
  }
  return text;
}

int minuteOfDay(const store::Value& rm_time) {
  const std::optional<ReminderTime> t = parseReminderTime(rm_time.utf8());
  return t ? t->hour * 60 + t->minute : 24 * 60;
}

void sortOldestFirst(std::vector<AlertEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const AlertEntry& a, const AlertEntry& b) {
    if (a.date != b.date) return a.date < b.date;
    return minuteOfDay(a.rm_time) < minuteOfDay(b.rm_time);
  });
}

}  // namespace nw::resident
