/*
 * Turns the logs and account records in profile folders into usage figures, and uses those figures
 * to choose a profile to run. profiles_usage refreshes the wanted profiles through followers kept
 * in a process-wide registry, while last_known_usage returns only what an earlier refresh stored.
 * pick_by_headroom refreshes first and then leaves the choice to pick_index, which reads no files.
 * The registry lock covers only the lookup and is released before a follower's own lock is taken,
 * so one slow log does not hold up other profiles.
 */
#include "app/usage_ops.h"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>

#include "app/profile_edit.h"
#include "base/json.h"

namespace velmora {
namespace {

// One follower per profile folder and kind; its reading is serialised by its own mutex so
// two refreshes of one profile never read the same bytes twice.
struct Followed {
  // Guards the three fields below; held for a whole refresh, file reading included.
  std::mutex lock;
  // Built by the first refresh. The kind is part of the registry key, so one follower fills either
  // this or codex, not both.
  std::optional<usage::ClaudeUsage> claude;
  std::optional<usage::CodexLimits> codex;
  // The result of the last finished refresh; empty until there is one.
  std::optional<usage::ProfileUsage> last;
};

std::mutex& registry_lock() {
  static std::mutex m;
  return m;
}
// Use only under registry_lock(). Nothing here erases an entry, so the reference from followed_for
// stays valid after that lock is released.
std::map<std::string, std::unique_ptr<Followed>>& registry() {
  static std::map<std::string, std::unique_ptr<Followed>> r;
  return r;
}

// Atomic because refreshes of different profiles hold different locks and may increment it at
// once.
std::atomic<std::uint64_t>& figures_generation() {
  static std::atomic<std::uint64_t> g{0};
  return g;
}

// Two kinds sharing one folder get separate followers, and a profile moved to another folder
// starts a new one.
std::string key_of(const Profile& p) { return std::string(wire_name(p.app_kind)) + "\n" + p.data_dir; }

Followed& followed_for(const Profile& p) {
  std::lock_guard guard(registry_lock());
  auto& slot = registry()[key_of(p)];
  if (!slot) slot = std::make_unique<Followed>();
  return *slot;
}

bool reads_claude_logs(AppKind k) { return k == AppKind::ClaudeCli; }
// Goes by the isolation variable, so another kind isolated through CODEX_HOME is covered without a
// change here.
bool reads_codex_logs(AppKind k) { return facts(k).isolation_var == std::string_view("CODEX_HOME"); }

usage::ProfileUsage refresh_one(const Profile& p, std::int64_t now) {
  usage::ProfileUsage u;
  const auto home = home_path(p.app_kind, fs::path(p.data_dir));
  if (!home) return u;  // desktop Claude keeps no record of its own that Velmora reads
  Followed& f = followed_for(p);
  std::lock_guard guard(f.lock);
  // Read afresh on each refresh, unlike the logs; without a record u.account keeps its default.
  if (auto account = account_of(p)) u.account = std::move(*account);
  if (reads_claude_logs(p.app_kind)) {
    if (!f.claude) f.claude.emplace(*home);
    f.claude->refresh(now);
    u.claude = f.claude->figures(now);
  } else if (reads_codex_logs(p.app_kind)) {
    if (!f.codex) f.codex.emplace(*home);
    f.codex->refresh();
    u.codex = f.codex->latest();
  }
  // Both sides are rendered for the same now, so passing time alone does not count as a change. A
  // first reading always counts, and that test also keeps the empty last from being dereferenced.
  if (!f.last || usage::usage_to_json(*f.last, now) != usage::usage_to_json(u, now)) ++figures_generation();
  f.last = u;
  return u;
}

double room_or(const usage::ProfileUsage& u, std::int64_t now) {
  // Below its limit, a profile whose application reports no figure counts as having room,
  // but less than a measured profile with room to spare cannot be told apart from: rank it
  // in the middle.
  if (auto r = usage::room_percent(u, now)) return *r;
  return 50.0;
}

}  // namespace

std::uint64_t usage_generation() { return figures_generation().load(); }

std::int64_t usage_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// One now serves all rows, so their figures are comparable. An empty store gives an empty list
// when no id was asked for; an unknown id is an error.
Result<std::vector<UsageRow>> profiles_usage(AppCtx& ctx, const std::optional<Uuid>& only) {
  auto snapshot = profiles_snapshot(ctx);
  if (!snapshot) return fail(snapshot.error());
  const auto now = usage_now();
  std::vector<UsageRow> rows;
  bool found = !only;
  for (const auto& p : snapshot->profiles) {
    if (only && p.id != *only) continue;
    found = true;
    rows.push_back({p, refresh_one(p, now)});
  }
  if (!found) return fail(AppError::profile_not_found());
  return rows;
}

// Returns nullopt when the profile was never refreshed, when a refresh holds its lock, or when its
// first refresh has not finished.
std::optional<usage::ProfileUsage> last_known_usage(const Profile& p) {
  std::unique_ptr<Followed>* slot = nullptr;
  {
    std::lock_guard guard(registry_lock());
    auto it = registry().find(key_of(p));
    if (it == registry().end()) return std::nullopt;
    slot = &it->second;
  }
  // A refresh in progress holds the follower: the tray shows what it had rather than wait.
  std::unique_lock guard((*slot)->lock, std::try_to_lock);
  if (!guard.owns_lock()) return std::nullopt;
  return (*slot)->last;
}

bool keeps_account_record(AppKind kind) { return reads_claude_logs(kind) || reads_codex_logs(kind); }

// Takes no follower lock, which lets refresh_one call it while holding one.
std::optional<usage::AccountIdentity> account_of(const Profile& p) {
  const auto home = home_path(p.app_kind, fs::path(p.data_dir));
  if (!home) return std::nullopt;
  if (reads_claude_logs(p.app_kind)) return usage::claude_account(*home);
  if (reads_codex_logs(p.app_kind)) return usage::codex_account(*home);
  return std::nullopt;
}

std::string account_text(const usage::AccountIdentity& a) {
  if (a.email) return *a.email + (a.organization ? " (" + *a.organization + ")" : std::string());
  return a.signed_in ? "signed in" : "not signed in";
}

json usage_rows_json(const std::vector<UsageRow>& rows, std::int64_t now) {
  json out = json::array();
  for (const auto& r : rows) {
    json j = json::object();
    j["id"] = to_string(r.profile.id);
    j["name"] = r.profile.name;
    j["appKind"] = wire_name(r.profile.app_kind);
    usage::append_usage_json(j, r.usage, now);
    out.push_back(std::move(j));
  }
  return out;
}

// A given preferred must be a valid index into rows; it is not checked here.
std::optional<IndexPick> pick_index(const std::vector<UsageRow>& rows, std::optional<std::size_t> preferred, std::int64_t now) {
  if (rows.empty()) return std::nullopt;
  if (preferred && !usage::at_limit(rows[*preferred].usage, now)) return IndexPick{*preferred, "not at its limit"};
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (usage::at_limit(rows[i].usage, now)) continue;
    // The strict comparison keeps the earlier row on a tie: with 40 % left, no figure (ranked as
    // 50) and 50 % left, the second row wins.
    if (!best || room_or(rows[i].usage, now) > room_or(rows[*best].usage, now)) best = i;
  }
  if (!best) {
    // Every profile is at its limit: the preferred one still runs, and the user is told.
    return IndexPick{preferred.value_or(0), "every profile of this kind is at its limit"};
  }
  // Asks for the measured figure again instead of using room_or, so the assumed 50 is never
  // reported as a fact. The cast drops the fraction: 62.9 reads as 62 %.
  const auto room = usage::room_percent(rows[*best].usage, now);
  return IndexPick{*best,
                   (preferred ? rows[*preferred].profile.name + " is at its limit; " : std::string()) +
                       (room ? "most room left (" + std::to_string(static_cast<int>(*room)) + " %)" : std::string("not at its limit"))};
}

Result<Pick> pick_by_headroom(AppCtx& ctx, AppKind kind, const std::optional<Profile>& preferred) {
  auto all = profiles_usage(ctx, std::nullopt);
  if (!all) return fail(all.error());
  std::vector<UsageRow> rows;
  std::optional<std::size_t> pref;
  for (auto& r : *all) {
    if (r.profile.app_kind != kind) continue;
    // The index counts rows of this kind only, so it is taken just before the push. If the
    // preferred profile is third overall but second of its kind, pref is 1. One that is deleted or
    // of another kind leaves pref empty, and the most room decides.
    if (preferred && r.profile.id == preferred->id) pref = rows.size();
    rows.push_back(std::move(r));
  }
  auto at = pick_index(rows, pref, usage_now());
  if (!at) return fail(AppError::profile_not_found());
  return Pick{rows[at->index].profile, std::move(at->why)};
}

}  // namespace velmora
