#pragma once
// Each profile's account and usage figures, read from the application's own local records
// in the profile's folder. The followed logs stay in memory for the life of the process, so
// a refresh reads only what was appended since the last one.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/app_ctx.h"
#include "usage/usage_report.h"

namespace velmora {

struct UsageRow {
  Profile profile;
  usage::ProfileUsage usage;
};

[[nodiscard]] std::int64_t usage_now();
// Grows whenever a read finds figures that differ from the last ones shown: the tray, which
// shows them too, is rebuilt then.
[[nodiscard]] std::uint64_t usage_generation();
// The figures of every profile (or of one), brought up to date with the logs.
[[nodiscard]] Result<std::vector<UsageRow>> profiles_usage(AppCtx& ctx, const std::optional<Uuid>& only);
// One profile's figures as last read (nothing is read here): for the tray menu, which is
// rebuilt often and must never wait on a log.
[[nodiscard]] std::optional<usage::ProfileUsage> last_known_usage(const Profile& p);
// Who the profile is signed in as (its account record, or a login file's presence); none for
// a kind whose application keeps no record Velmora reads.
[[nodiscard]] std::optional<usage::AccountIdentity> account_of(const Profile& p);
// Whether the kind's application keeps a record account_of reads.
[[nodiscard]] bool keeps_account_record(AppKind kind);
// "jo@example.com (Acme)", "signed in", "not signed in"; empty when unknown.
[[nodiscard]] std::string account_text(const usage::AccountIdentity& a);
// [{id, name, appKind, account, claude, codex, atLimit, roomPercent}]
[[nodiscard]] json usage_rows_json(const std::vector<UsageRow>& rows, std::int64_t now);

// The profile of `kind` to run now: `preferred` unless it is at its limit, else the one of
// that kind with the most room. `why` says which was taken and for what reason.
struct Pick {
  Profile profile;
  std::string why;
};
[[nodiscard]] Result<Pick> pick_by_headroom(AppCtx& ctx, AppKind kind, const std::optional<Profile>& preferred);
// Pure: the choice among figures already read (nullopt for no rows), and why.
struct IndexPick {
  std::size_t index;
  std::string why;
};
[[nodiscard]] std::optional<IndexPick> pick_index(const std::vector<UsageRow>& rows, std::optional<std::size_t> preferred,
                                                  std::int64_t now);

}  // namespace velmora
