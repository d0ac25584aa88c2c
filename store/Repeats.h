#pragma once
// The repeat rules beyond daily, kept in a table of their own beside reminder_master:
// reminder_repeat (rr_rm_pk the reminder's key, rr_rule its rule's letter, rr_anchor the date
// the rule was set from, YYYY-MM-DD). A program that knows only reminder_master reads such a
// reminder as a one-time reminder on its rm_date, which is always the next day it is due. The
// table is made by the first write that needs it, inside that write's transaction.
#include <optional>
#include <unordered_map>

#include "base/Dates.h"
#include "base/Repeats.h"
#include "store/Connection.h"

namespace store {

inline constexpr const wchar_t* kRepeatTable = L"reminder_repeat";

struct RepeatRule {
  Repeat repeat = Repeat::None;
  Date anchor;
  friend bool operator==(const RepeatRule&, const RepeatRule&) = default;
};

using RepeatRules = std::unordered_map<long long, RepeatRule>;

// Every reminder's rule beyond daily, by rm_pk; empty when the file has no table. A row whose
// letter or anchor cannot be read is left out (its reminder is a one-time reminder).
RepeatRules readRepeatRules(Connection& cn);
// The rule kept for the reminder with this rm_pk that moves its date on; nullptr for none (and
// for a NULL key).
const RepeatRule* ruleFor(const RepeatRules& rules, const Value& key);
std::optional<RepeatRule> readRepeatRule(Connection& cn, long long pk);
// The rule of reminder pk becomes `rule`; None and Daily remove any rule kept for it. Runs
// inside the caller's transaction, so the row and its rule go in together or not at all.
void writeRepeatRule(Connection& cn, long long pk, const RepeatRule& rule);
// Removes the rule of a reminder that is deleted (nothing when the file has no table).
void forgetRepeatRule(Connection& cn, long long pk);

}  // namespace store
