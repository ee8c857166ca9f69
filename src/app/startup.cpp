#include "app/startup.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "base/log.h"
#include "model/system_language.h"
#include "platform/env.h"
#include "platform/files.h"
#include "store/legacy_migration.h"
#include "store/owned_files.h"
#include "store/preferences_file.h"
#include "store/profiles_file.h"
#include "store/store_setup.h"

namespace velmora {

void fatal_stop(const std::string& message, const std::string& description) {
  log_unprefixed_line(message + ": " + description);
  std::exit(101);
}

Preferences load_preferences_keeping_damaged(const fs::path& file) {
  auto loaded = read_preferences(file);
  if (loaded) return loaded->value_or(Preferences{});
  // The defaults take over, but the user's file is set aside first: the next save would
  // otherwise overwrite the only copy of what they had.
  log_line(file.string() + " cannot be used (" + loaded.error().message() + "); using the defaults");
  if (platform::is_regular_file(file)) {
    if (auto copy = keep_damaged_copy(file, std::chrono::system_clock::now())) {
      log_line("the damaged file is kept as " + copy->string());
    } else {
      log_line("could not keep a copy of " + file.string() + ": " + copy.error().message());
    }
  }
  return Preferences{};
}

Expected<std::unique_ptr<AppCtx>, StartupStop> start_backend() {
  const fs::path home = platform::home_dir().value_or(fs::path("/"));
  const fs::path roaming = platform::roaming_dir().value_or(home / "AppData" / "Roaming");

  // The former product's data moves into place before the roots are derived, so the
  // moved list is the one loaded below.
  migrate_legacy_data(home, roaming, platform::legacy_wrappers_dir(home));

  ProfileStore store = resolve_storage_roots(home, roaming, platform::wrappers_root(home));
  if (auto st = initialize_store(store); !st) {
    StartupStop stop{.message = "failed to initialize Velmora profile store", .description = st.error().message(), .damaged_file = {}};
    // Only a list that is there and cannot be read is worth setting aside; a folder that
    // cannot be made is not cured by that.
    const fs::path& list = store.roots.profiles_config;
    if (platform::is_regular_file(list) && !load_profiles(list)) stop.damaged_file = list;
    return Unexpected<StartupStop>(std::move(stop));
  }

  fs::path prefs_path = store.roots.app_support_root / "preferences.json";
  Preferences prefs = load_preferences_keeping_damaged(prefs_path);
  // Until the user has chosen, the system's language; a stored choice always wins.
  if (auto text = read_file_bytes(prefs_path); !text || !names_language(*text)) prefs.language = system_language();
  auto ctx = std::make_unique<AppCtx>(std::move(prefs_path), std::move(prefs), std::move(store));
  // The file as read above: it is read again only once it changes, so the language chosen
  // for a file that names none stays.
  ctx->preferences_stamp = platform::file_stamp(ctx->preferences_path);
  return ctx;
}

std::unique_ptr<AppCtx> start_backend_or_exit() {
  auto ctx = start_backend();
  if (!ctx) fatal_stop(ctx.error().message, ctx.error().description);
  return std::move(*ctx);
}

Result<fs::path> keep_damaged_copy(const fs::path& file, std::chrono::system_clock::time_point now) {
  // Under the file's lock, so no other Velmora process writes a new list in between.
  auto lock = lock_owned_file(file);
  if (!lock) return fail(lock.error());
  // UTC parts through <chrono>, the same on every platform (no gmtime_r on Windows).
  const auto day = std::chrono::floor<std::chrono::days>(now);
  const std::chrono::year_month_day date{day};
  const std::chrono::hh_mm_ss time{std::chrono::floor<std::chrono::seconds>(now - day)};
  char stamp[32] = {};
  std::snprintf(stamp, sizeof stamp, "%04d%02u%02u-%02d%02d%02d", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  const std::string base = file.filename().string() + ".damaged-" + std::string(stamp);
  for (int n = 1; n <= 100; ++n) {
    fs::path copy = file.parent_path() / (n == 1 ? base : base + "-" + std::to_string(n));
    auto st = platform::move_no_replace(file, copy);
    if (st) return copy;
    if (platform::file_type(copy) == platform::FileType::Missing) return fail(st.error());  // not a name clash
  }
  return fail(AppError::of<Err::NoFreeName>(file.string()));
}

}  // namespace velmora
