#pragma once
// The command table: one row per command name, each with how it runs and its handler.
// Every handler has one shape: it names its arguments through CommandCall (whose decoders
// fail with the exact invalid-args text), runs one operation, and writes its JSON result.
// A new command is a row and a handler in commands.cpp, its operation in src/app/ (and the
// engine functions it needs), its entry in the page's COMMANDS (ui/src/lib/bridge.ts) and a
// row in docs/bridge.md; the page-facts and bridge-doc tests fail until those agree with the
// table (docs/architecture.md, "Where new things go").
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "app/arg_decode.h"
#include "base/app_error.h"
#include "base/json.h"

namespace velmora {

struct AppCtx;
class ShellPort;
class WorkerPool;

class CommandCall {
 public:
  CommandCall(AppCtx& ctx, ShellPort& shell, WorkerPool& pool, std::string_view name, const json& args)
      : ctx(ctx), shell(shell), pool(pool), name(name), args_(args) {}

  AppCtx& ctx;
  ShellPort& shell;
  WorkerPool& pool;
  std::string_view name;

  [[nodiscard]] Result<Uuid> id(std::string_view key = "id") const { return take<Uuid>(key, &decode::uuid); }
  [[nodiscard]] Result<AppKind> kind(std::string_view key = "kind") const { return take<AppKind>(key, &decode::app_kind); }
  // Null or a missing key: no kind.
  [[nodiscard]] Result<std::optional<AppKind>> optional_kind(std::string_view key = "kind") const;
  [[nodiscard]] Result<std::string> text(std::string_view key) const { return take<std::string>(key, &decode::string); }
  [[nodiscard]] Result<ProfileColor> color(std::string_view key = "color") const { return take<ProfileColor>(key, &decode::color); }
  [[nodiscard]] Result<bool> flag(std::string_view key) const { return take<bool>(key, &decode::boolean); }
  [[nodiscard]] Result<std::vector<Uuid>> id_list(std::string_view key) const { return take<std::vector<Uuid>>(key, &decode::uuid_list); }
  [[nodiscard]] Result<Preferences> preferences(std::string_view key = "preferences") const {
    return take<Preferences>(key, &decode::preferences);
  }
  [[nodiscard]] Result<CreateProfileArgs> create_args(std::string_view key = "args") const {
    return take<CreateProfileArgs>(key, &decode::create_profile_args);
  }

 private:
  [[nodiscard]] const json* find(std::string_view key) const;
  [[nodiscard]] AppError invalid(std::string_view key, std::string_view reason) const;

  template <class T>
  Result<T> take(std::string_view key, Decoded<T> (*decoder)(const json&)) const {
    const json* v = find(key);
    if (v == nullptr) return fail(invalid(key, decode::missing_key(name, key)));
    auto d = decoder(*v);
    if (!d) return fail(invalid(key, d.error()));
    return std::move(*d);
  }

  const json& args_;
};

using CommandHandler = Result<json> (*)(CommandCall&);

// Inline: on the caller's thread, answered before dispatch returns: quick steps that wait
// for no data file's lock (reads of the memory, the history, the import's cancel flag,
// handing an address or a program start to the desktop). Pool: on a worker, any number at once (copies, walks, probes,
// program starts). Ordered: on a worker, one at a time in the order asked (quick changes of
// the list or the preferences, which wait for the data file's lock: never on the caller's
// thread, and two drags or renames in a row land in the order they were made).
enum class RunsOn : std::uint8_t { Inline, Pool, Ordered };

struct CommandEntry {
  std::string_view name;
  RunsOn runs_on;
  // Pooled commands: prefix of the failure text when the work ends abnormally.
  std::string_view join_prefix;
  CommandHandler handler;
  // The arguments as help shows them, e.g. "{id, name}".
  std::string_view arguments = "{}";
  [[nodiscard]] bool pooled() const { return runs_on != RunsOn::Inline; }
};

// The events the back-end sends to the page, with what their payload is.
struct EventInfo {
  std::string_view name;
  std::string_view payload;
};
inline constexpr EventInfo kEvents[] = {
    {"tray-action", "{kind, payload}: a tray menu item was chosen"},
    {"global-shortcut", "\"toggle-app\" | \"launch-last\": a global shortcut was pressed"},
    {"profile-import-busy", "true | false: an import of the official data started or ended"},
    {"cache-purged", "bytes freed by the purge after a stop"},
    {"profile-import-progress", "{copied, total}: bytes of the official data copied so far"},
};

// Every command with its arguments and every event, as `velmoractl --help` prints them.
[[nodiscard]] std::string command_help_text();

[[nodiscard]] std::span<const CommandEntry> command_table();
[[nodiscard]] const CommandEntry* find_command(std::string_view name);

}  // namespace velmora
