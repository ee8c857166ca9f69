#include "lib/maintenance_commands.h"

#include "maintenance/maintenance.h"
#include "store/login_reset.h"

namespace velmora {

// These run on the worker pool; an exception escaping them is the "job ended abnormally"
// case, which the dispatcher turns into the command's join text.

Result<json> profile_data_size_cmd(CommandCall& c) {
  auto id = c.id();
  if (!id) return fail(id.error());
  auto size = profile_data_size(c.ctx, *id);
  if (!size) return fail(size.error());
  return data_size_to_json(*size);
}

Result<json> purge_profile_cache_cmd(CommandCall& c) {
  auto id = c.id();
  if (!id) return fail(id.error());
  auto purged = purge_profile_cache(c.ctx, *id);
  if (!purged) return fail(purged.error());
  return purge_result_to_json(*purged);
}

Result<json> purge_all_caches_cmd(CommandCall& c) { return batch_purge_result_to_json(purge_all_caches(c.ctx)); }

Result<json> reset_profile_login_cmd(CommandCall& c) {
  auto id = c.id();
  if (!id) return fail(id.error());
  auto reset = reset_profile_login(c.ctx, *id);
  if (!reset) return fail(reset.error());
  return login_reset_result_to_json(*reset);
}

}  // namespace velmora
