/*
 * Adapts launch, stop, wrapper and desktop commands to the operations that do the work. Each
 * handler decodes its argument, returns the decode error if there is one, calls the operation with
 * the shared context or platform layer, and turns the outcome into JSON.
 */
#include "lib/launch_commands.h"

#include "platform/platform.h"
#include "process/launch.h"
#include "process/stop.h"
#include "wrapper/wrapper.h"

namespace velmora::launch_commands {

Result<json> generate_wrapper(CommandCall& c) {
  auto id = c.id();
  if (!id) return fail(id.error());
  // The velmora:: prefix names the operation, not this handler of the same name.
  auto path = velmora::generate_wrapper(c.ctx, *id);
  if (!path) return fail(path.error());
  return json(*path);
}

Result<json> regenerate_all_wrappers(CommandCall& c) {
  // Without a kind the operation receives an empty optional instead of an error.
  auto kind = c.optional_kind();
  if (!kind) return fail(kind.error());
  auto result = velmora::regenerate_all_wrappers(c.ctx, *kind);
  if (!result) return fail(result.error());
  return regenerate_result_to_json(*result);
}

Result<json> launch_official(CommandCall& c) {
  auto kind = c.kind();
  if (!kind) return fail(kind.error());
  auto app = velmora::launch_official(c.ctx, *kind);
  if (!app) return fail(app.error());
  return installed_app_to_json(*app);
}

Result<json> launch_profile(CommandCall& c) {
  auto id = c.id();
  if (!id) return fail(id.error());
  auto r = velmora::launch_profile(c.ctx, c.shell, *id);
  if (!r) return fail(r.error());
  return launch_result_to_json(*r);
}

Result<json> restart_profile(CommandCall& c) {
  auto id = c.id();
  if (!id) return fail(id.error());
  auto r = velmora::restart_profile(c.ctx, c.shell, *id);
  if (!r) return fail(r.error());
  return launch_result_to_json(*r);
}

Result<json> stop_profile(CommandCall& c) {
  auto id = c.id();
  if (!id) return fail(id.error());
  auto n = velmora::stop_profile(c.ctx, c.shell, *id);
  // Tests the Result, not the value inside it, so a value of zero would still be answered as a
  // success.
  if (!n) return fail(n.error());
  return json(*n);
}

Result<json> reveal_path(CommandCall& c) {
  auto path = c.text("path");
  if (!path) return fail(path.error());
  // Starting the file manager can fail unseen; the command answers null regardless.
  platform::reveal_path(*path);
  return json(nullptr);
}

Result<json> open_external(CommandCall& c) {
  auto url = c.text("url");
  if (!url) return fail(url.error());
  // Unlike reveal_path, a failure to open is reported to the caller.
  if (auto st = platform::open_url(*url); !st) return fail(st.error());
  return json(nullptr);
}

}  // namespace velmora::launch_commands
