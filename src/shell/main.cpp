// The desktop program: back-end start-up, then the desktop shell until the user quits. The
// same for every shell; what differs is behind shell/shell_entry.h.
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_ctx.h"
#include "app/startup.h"
#include "base/version.h"
#include "base/worker_pool.h"
#include "shell/bench_marks.h"
#include "shell/shell_config.h"
#include "shell/shell_entry.h"
#include "shell/update_service.h"

namespace {

constexpr std::size_t kContextStack = 8u * 1024u * 1024u;

struct ContextJob {
  velmora::shell::UpdaterSettings updater;
  std::optional<velmora::shell::ShellConfig> config;
  std::string error;
};

void* build_context(void* arg) {
  auto* job = static_cast<ContextJob*>(arg);
  auto made = velmora::shell::make_shell_config(job->updater);
  if (made) {
    job->config = std::move(*made);
  } else {
    job->error = made.error().message();
  }
  return nullptr;
}

// The shell's configuration and asset context is built on its own thread with an 8 MiB
// stack, as the main thread's stack is not the place to construct it.
velmora::shell::ShellConfig build_context_or_exit() {
  ContextJob job;
  job.updater = velmora::shell::updater_settings_from_build();
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, kContextStack);
  pthread_t thread{};
  if (rc == 0) rc = pthread_create(&thread, &attr, &build_context, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) velmora::fatal_stop("unable to create thread with 8MiB stack", std::strerror(rc));
  pthread_join(thread, nullptr);
  if (!job.config) {
    std::fprintf(stderr, "[velmora] the generated context failed during creation: %s\n", job.error.c_str());
    std::exit(101);
  }
  return std::move(*job.config);
}

}  // namespace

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
  // Step 9: the shell's plug-ins live in the shell object; the pool runs pooled commands.
  velmora::WorkerPool pool;
  // Step 10.
  velmora::shell::ShellConfig config = build_context_or_exit();
  config.start_hidden = options.hidden;
  velmora::shell::bench_mark("config-ready");
  // Steps 11-13.
  int code = velmora::shell::run_desktop_shell(*ctx, pool, config);
  std::fflush(nullptr);
  // The pool finishes its queued work when it goes out of scope; nothing there waits for
  // the main loop, so this cannot hang.
  return code;
}
