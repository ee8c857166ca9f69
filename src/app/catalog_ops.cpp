/*
 * Starts a tool's install command and notes it in the history; a failed start leaves no history
 * entry.
 */
#include "app/catalog_ops.h"

#include "catalog/discovery.h"

namespace velmora {

Result<std::string> install_cli(AppCtx& ctx, AppKind kind) {
  auto command = start_cli_install(kind);
  if (!command) return fail(command.error());
  record_history(ctx, HistoryKind::OfficialOpened, std::nullopt, "started install: " + *command, "install-started", {*command});
  return command;
}

}  // namespace velmora
