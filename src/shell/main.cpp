// The desktop program: back-end start-up, then the desktop shell until the user quits. The
// same for every shell; what differs is behind shell/shell_entry.h.
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/app_ctx.h"
#include "app/startup.h"
#include "base/version.h"
#include "base/worker_pool.h"
#include "shell/bench_marks.h"
#include "shell/shell_config.h"
#include "shell/shell_entry.h"
#include "shell/update_service.h"

int main(int argc, char** argv) {
  // While only this thread runs: it changes the environment.
  velmora::shell::prepare_process();
  const auto options = velmora::shell::parse_program_options(std::vector<std::string_view>(argv + 1, argv + argc));
  switch (options.action) {
    case velmora::shell::ProgramOptions::Action::Help:
      std::fputs(velmora::shell::program_help_text().c_str(), stdout);
      return 0;
    case velmora::shell::ProgramOptions::Action::Version:
      std::printf("velmora %s\n", velmora::kVersion);
      return 0;
    case velmora::shell::ProgramOptions::Action::Refuse:
      std::fprintf(stderr, "velmora: %s\n%s", options.error.c_str(), velmora::shell::program_help_text().c_str());
      return 2;
    case velmora::shell::ProgramOptions::Action::Run:
      break;
  }
  // Before the back-end touches any file: a second start only shows the first one's window.
  if (velmora::shell::hand_over_to_running_instance(options.hidden)) return 0;
  velmora::shell::bench_mark("main");
  // Steps 1-8: roots, migration, store, preferences, history, context.
  std::unique_ptr<velmora::AppCtx> ctx = velmora::shell::start_backend_or_explain();
  velmora::shell::bench_mark("backend-ready");
  // Step 9: the pool runs pooled commands; the shell object, built in step 11, the rest.
  velmora::WorkerPool pool;
  // Step 10.
  auto made = velmora::shell::make_shell_config(velmora::shell::updater_settings_from_build());
  if (!made) velmora::fatal_stop("the shell's configuration cannot be made", made.error().message());
  velmora::shell::ShellConfig config = std::move(*made);
  config.start_hidden = options.hidden;
  velmora::shell::bench_mark("config-ready");
  // Steps 11-13.
  int code = velmora::shell::run_desktop_shell(*ctx, pool, config);
  std::fflush(nullptr);
  // The pool finishes its queued work when it goes out of scope; nothing there waits for
  // the main loop, so this cannot hang.
  return code;
}
