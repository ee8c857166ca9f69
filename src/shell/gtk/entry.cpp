// The GTK shell's side of the program's entry (shell/shell_entry.h).
#include <optional>

#include "platform/env.h"
#include "shell/gtk/gtk_shell.h"
#include "shell/gtk/single_instance.h"
#include "shell/gtk/ui_without_gl.h"
#include "shell/shell_config.h"
#include "shell/shell_entry.h"

namespace velmora::shell {

namespace {

// WebKit's system-wide memory monitor reads /proc/meminfo and the cgroup's counters every
// few seconds in this process, for as long as it runs (in the tray too, with no page left to
// warn). The page's own web process still trims itself at its limit (window.cpp), and a page
// hidden for a minute is released altogether.
void quiet_memory_monitor() {
  if (!platform::env_var("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR")) {
    platform::set_env_var("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "1");
  }
}

// With either variable set, WebKit serves the page's inspector on a TCP port without any
// authentication, and any local user could drive every command through it. Only Velmora's
// own development switches keep them: the inspector (VELMORA_DEVTOOLS=1), and, in a build
// configured for tests, automation (VELMORA_AUTOMATION=1), since WebKitWebDriver reaches
// the program through that server.
void drop_inspector_server_variables() {
  if (dev_switches().keeps_inspector_server()) return;
  for (const char* name : {"WEBKIT_INSPECTOR_HTTP_SERVER", "WEBKIT_INSPECTOR_SERVER"}) {
    platform::set_env_var(name, std::nullopt);
  }
}

}  // namespace

void prepare_process() {
  keep_gl_driver_out();
  quiet_memory_monitor();
  // Before anything starts WebKit's processes, which inherit the environment.
  drop_inspector_server_variables();
}

bool hand_over_to_running_instance(bool hidden) { return claim_single_instance(hidden) == InstanceRole::Forwarded; }

int run_desktop_shell(AppCtx& ctx, WorkerPool& pool, const ShellConfig& config) { return run_gtk_shell(ctx, pool, config); }

}  // namespace velmora::shell
