/*
 * Stores at most one repeat rule per reminder, as a code and an ISO anchor date, and turns the
 * pair back into a RepeatRule through ruleOf. Reads and deletes ask hasTable first, so a file
 * without the table simply has no rules. No transaction is opened here; the caller's must cover
 * these writes.
 */
#include "store/Repeats.h"

#include "store/Recordset.h"

namespace store {
namespace {

// The primary key on rr_rm_pk is what lets a later write replace a reminder's rule instead of
// adding a second one.
constexpr const wchar_t* kCreateSql =
    L"create table if not exists reminder_repeat ("
    L"rr_rm_pk integer primary key, rr_rule text, rr_anchor text)";

std::optional<RepeatRule> ruleOf(const Value& code, const Value& anchor) {
  if (code.isNull() || anchor.isNull()) return std::nullopt;
  const std::optional<Repeat> r = repeatFromCode(code.asText());
  const std::optional<Date> d = parseIsoDate(anchor.asText());
  // Both halves must be readable; a good code with a bad anchor counts as no rule.
  if (!r || !d) return std::nullopt;
  return RepeatRule{*r, *d};
}

}  // namespace

RepeatRules readRepeatRules(Connection& cn) {
  RepeatRules rules;
  if (!hasTable(cn, kRepeatTable)) return rules;
  Recordset rs;
  rs.Open(L"select rr_rm_pk, rr_rule, rr_anchor from reminder_repeat", cn, adOpenForwardOnly,
          adLockReadOnly);
  for (; !rs.eof(); rs.MoveNext()) {
    const Value& pk = rs.Fields(L"rr_rm_pk");
    if (pk.isNull()) continue;
    if (std::optional<RepeatRule> rule = ruleOf(rs.Fields(L"rr_rule"), rs.Fields(L"rr_anchor")))
      rules.emplace(pk.asInteger(), *rule);
  }
  return rules;
}

const RepeatRule* ruleFor(const RepeatRules& rules, const Value& key) {
  if (rules.empty() || key.isNull()) return nullptr;
  const auto it = rules.find(key.asInteger());
  // The pointer leads into the caller's map, so it lasts only as long as that entry does.
  return it != rules.end() && movesDate(it->second.repeat) ? &it->second : nullptr;
}

std::optional<RepeatRule> readRepeatRule(Connection& cn, long long pk) {
  if (!hasTable(cn, kRepeatTable)) return std::nullopt;
  Recordset rs;
  rs.Open(L"select rr_rule, rr_anchor from reminder_repeat where rr_rm_pk = ?", cn, adOpenForwardOnly,
          adLockReadOnly, adCmdUnspecified, {Value(pk)});
  if (rs.eof()) return std::nullopt;
  return ruleOf(rs.Fields(L"rr_rule"), rs.Fields(L"rr_anchor"));
}

void writeRepeatRule(Connection& cn, long long pk, const RepeatRule& rule) {
  // Taking this branch before the create means that clearing a rule never makes the table.
  if (!movesDate(rule.repeat)) {
    forgetRepeatRule(cn, pk);
    return;
  }
  cn.Execute(kCreateSql);
  cn.Execute(L"insert or replace into reminder_repeat (rr_rm_pk, rr_rule, rr_anchor) values (?, ?, ?)",
             {Value(pk), Value(repeatCode(rule.repeat)), Value(formatIsoDate(rule.anchor))});
}

void forgetRepeatRule(Connection& cn, long long pk) {
  // Without the check, the delete would fail in a file that has no such table.
  if (hasTable(cn, kRepeatTable)) cn.Execute(L"delete from reminder_repeat where rr_rm_pk = ?", {Value(pk)});
}

}  // namespace store
