#pragma once
// The command table: one row per command name, each with how it runs, its handler and its
// arguments. Every handler has one shape: it takes its decoded arguments as parameters, runs
// one operation, and writes its JSON result; the row names the parameters' keys, and their
// types come from the handler's signature, so an argument is declared once. A new command is
// a row and a handler in commands.cpp, its operation in src/app/ (and the engine functions it
// needs), its entry in the page's COMMANDS (ui/src/lib/bridge.ts) and a row in
// docs/bridge.md; the page-facts and bridge-doc tests fail until those agree with the table
// (docs/architecture.md, "Where new things go").
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "app/arg_decode.h"
#include "base/app_error.h"
#include "base/json.h"

namespace velmora {

struct AppCtx;
class ShellPort;
class WorkerPool;

// What a command's argument is. The handler's parameter type names it (ArgTraits below), and
// its decoder, its help text, docs/bridge.md and the page's facts follow from that.
enum class ArgType : std::uint8_t { Id, Kind, Text, Color, Flag, IdList, Preferences, CreateProfile };

// One argument as the command table declares it: its key, its type, whether it may be left
// out (or null).
struct ArgSpec {
  std::string_view name;
  ArgType type;
  bool required = true;
};

template <class T>
struct ArgTraits;
template <ArgType Type, class T, Result<T> (*Decoder)(const json&)>
struct ArgTraitsOf {
  static constexpr ArgType type = Type;
  static Result<T> decode(const json& v) { return Decoder(v); }
};
template <>
struct ArgTraits<Uuid> : ArgTraitsOf<ArgType::Id, Uuid, &decode::uuid> {};
template <>
struct ArgTraits<AppKind> : ArgTraitsOf<ArgType::Kind, AppKind, &decode::app_kind> {};
template <>
struct ArgTraits<std::string> : ArgTraitsOf<ArgType::Text, std::string, &decode::string> {};
template <>
struct ArgTraits<ProfileColor> : ArgTraitsOf<ArgType::Color, ProfileColor, &decode::color> {};
template <>
struct ArgTraits<bool> : ArgTraitsOf<ArgType::Flag, bool, &decode::boolean> {};
template <>
struct ArgTraits<std::vector<Uuid>> : ArgTraitsOf<ArgType::IdList, std::vector<Uuid>, &decode::uuid_list> {};
template <>
struct ArgTraits<Preferences> : ArgTraitsOf<ArgType::Preferences, Preferences, &decode::preferences> {};
template <>
struct ArgTraits<CreateProfileArgs> : ArgTraitsOf<ArgType::CreateProfile, CreateProfileArgs, &decode::create_profile_args> {};

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

class CommandCall {
 public:
  CommandCall(AppCtx& ctx, ShellPort& shell, WorkerPool& pool, std::string_view name, const json& args)
      : ctx(ctx), shell(shell), pool(pool), name(name), args_(args) {}

  AppCtx& ctx;
  ShellPort& shell;
  WorkerPool& pool;
  std::string_view name;

  // The argument `key` decoded as T; a missing key fails with the exact invalid-args text.
  // std::optional<T>: a missing key or null is no value.
  template <class T>
  [[nodiscard]] Result<T> arg(std::string_view key) const {
    const json* v = find(key);
    if constexpr (is_optional<T>::value) {
      if (v == nullptr || v->is_null()) return T{};
      auto d = ArgTraits<typename T::value_type>::decode(*v);
      if (!d) return fail(invalid(key, d.error().detail()));
      return T(std::move(*d));
    } else {
      if (v == nullptr) return fail(invalid(key, decode::missing_key(name, key)));
      auto d = ArgTraits<T>::decode(*v);
      if (!d) return fail(invalid(key, d.error().detail()));
      return std::move(*d);
    }
  }

 private:
  [[nodiscard]] const json* find(std::string_view key) const;
  [[nodiscard]] AppError invalid(std::string_view key, std::string_view reason) const;

  const json& args_;
};

template <class T>
struct ArgTraits<std::optional<T>> {
  static constexpr ArgType type = ArgTraits<T>::type;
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
  // Pooled commands: the work a failure that ends it abnormally names ("WORK failed: WHAT").
  std::string_view work;
  CommandHandler handler;
  // Declared with the handler (row<> in commands.cpp), in the order it takes them.
  std::span<const ArgSpec> args = {};
  // The arguments as help and docs/bridge.md show them: "{id, name}", "{kind?}", "{}".
  [[nodiscard]] std::string arguments() const;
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
