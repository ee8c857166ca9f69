#include "shell/shell_core.h"

#include <chrono>
#include <utility>

#include "app/app_ctx.h"
#include "app/tray_model.h"
#include "base/log.h"
#include "base/worker_pool.h"
#include "shell/bench_marks.h"

namespace velmora::shell {

namespace {

std::string log_json(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace

// ---- replies ------------------------------------------------------------------------------

ShellCore::Reply::~Reply() {
  if (!answered_.load()) answer(error_envelope(AppError::of<Err::NoReply>(cmd_)));
}

void ShellCore::Reply::answer(json envelope) {
  if (answered_.exchange(true)) return;
  if (core_.options_.debug) {
    log_line("command " + cmd_ + " -> " + (envelope.contains("ok") ? std::string("ok") : log_json(envelope)));
  }
  ShellCore* core = &core_;
  // The task owns what it delivers: this reply may be gone before it runs. Dropped unrun, the
  // delivery still goes on the UI thread, where the transport's objects belong.
  core->host_.run_on_ui([core, generation = generation_, deliver = std::move(deliver_), envelope = std::move(envelope)]() mutable {
    if (core->page_present_ && core->generation_ == generation && deliver) deliver(envelope);
  });
}

// ---- the page -----------------------------------------------------------------------------

ShellCore::ShellCore(AppCtx& ctx, WorkerPool& pool, ShellHost& host, Options options)
    : ctx_(ctx), pool_(pool), host_(host), options_(std::move(options)) {}

void ShellCore::set_page(bool present) {
  page_present_ = present;
  page_ready_ = false;
  ++generation_;
  held_events_.clear();
}

void ShellCore::page_loading() {
  page_ready_ = false;
  ++generation_;
}

bool ShellCore::run_command(CommandRequest request) {
  if (options_.command) return options_.command(std::move(request));
  return dispatch_command(DispatchEnv{ctx_, *this, pool_}, std::move(request));
}

void ShellCore::on_request(Result<BridgeCall> call, std::string_view source, Deliver deliver) {
  const std::string name = call ? call->cmd : std::string("?");
  auto pending = std::make_shared<Reply>(*this, generation_, name, std::move(deliver));
  // Only the app's own page may call anything, nor may anything else count as that page
  // having started: the view never navigates elsewhere, but a page that somehow got there
  // must neither reach the back-end nor take the events meant for the app's page.
  if (!host_.is_own_page(source)) {
    pending->answer(error_envelope(AppError::of<Err::CommandNotAllowed>(name)));
    return;
  }
  if (page_present_ && !page_ready_) {
    // Its first request runs after the page's start-up code, which has installed the event
    // listeners by then.
    page_ready_ = true;
    while (!held_events_.empty()) {
      host_.post_event(held_events_.front());
      held_events_.pop_front();
    }
  }
  if (!call) {
    pending->answer(error_envelope(call.error()));
    return;
  }
  if (options_.debug) log_line("request " + call->cmd);
  if (is_shell_operation(call->cmd)) {
    run_shell_operation(*call, host_, [pending](json envelope) { pending->answer(std::move(envelope)); });
    return;
  }
  CommandRequest request{std::move(call->cmd), std::move(call->args), [pending](velmora::Reply r) {
                           pending->answer(r.ok ? ok_envelope(std::move(r.value)) : err_envelope(r.error, r.code, r.params));
                         }};
  if (!run_command(std::move(request))) pending->answer(error_envelope(AppError::of<Err::UnknownCommand>(name)));
}

void ShellCore::emit_event(const std::string& name, const json& payload) {
  std::string text = host_.event_text(name, payload);
  if (options_.debug) log_line("event " + name + " " + log_json(payload));
  host_.run_on_ui([this, text = std::move(text)]() mutable {
    if (!page_present_) return;  // no page: it reads the current state when it is built
    if (!page_ready_) {
      if (held_events_.size() == kHeldEvents) held_events_.pop_front();
      held_events_.push_back(std::move(text));
      return;
    }
    host_.post_event(text);
  });
}

// ---- outside the page ---------------------------------------------------------------------

void ShellCore::on_menu_item(const std::string& id) {
  if (id == kTrayQuitId) {
    host_.quit(0);
    return;
  }
  perform(react_to_menu_item(id));
}

void ShellCore::on_icon_click() { perform(react_to_icon_click(host_.window_visible())); }

void ShellCore::on_shortcut(std::string_view name, bool pressed) { perform(react_to_shortcut(name, pressed)); }

void ShellCore::perform(const ShellReaction& r) {
  const auto hide = [this] { host_.hide_window(); };
  // Decided before the window step, which may start building a page.
  if (r.event && !page_ready() && launch_without_page(r)) {
    carry_out({r.window, std::nullopt, nullptr}, *this, hide);
    return;
  }
  carry_out(r, *this, hide);
}

bool ShellCore::launch_without_page(const ShellReaction& r) {
  auto id = launch_requested(r, ctx_);
  if (!id) return false;
  if (id->empty()) return true;  // nothing to launch: done
  if (options_.debug) log_line("launch without a page " + *id);
  json args = json::object();
  args["id"] = *id;
  (void)run_command(CommandRequest{"launch_profile", std::move(args), [debug = options_.debug](velmora::Reply reply) {
                                     if (!reply.ok) {
                                       log_line("launch failed: " + reply.error);
                                     } else if (debug) {
                                       log_line("launch without a page -> ok");
                                     }
                                   }});
  return true;
}

void ShellCore::apply_stored_shortcuts() {
  velmora::apply_global_shortcuts(host_.shortcut_backend(), preferences_snapshot(ctx_).global_shortcuts_enabled);
}

// ---- ShellPort ----------------------------------------------------------------------------

void ShellCore::refresh_tray_menu() {
  host_.run_on_ui([this] { host_.refresh_tray(); });
}

void ShellCore::apply_global_shortcuts(bool enabled) {
  host_.run_on_ui([this, enabled] { velmora::apply_global_shortcuts(host_.shortcut_backend(), enabled); });
}

void ShellCore::show_main_window() {
  // On the UI thread this runs at once: within a shortcut's handler, while the toolkit still
  // knows the press that asked for it.
  host_.run_on_ui([this] { host_.show_window(); });
}

void ShellCore::spawn_background(std::function<void()> work) { pool_.submit(std::move(work)); }

// ---- the run sequence ---------------------------------------------------------------------

int run_shell(std::unique_ptr<ShellRun> shell, ShellCore& core) {
  constexpr const char* kCannotRun = "failed to run Velmora desktop shell";
  if (Status built = shell->build(); !built) fatal_stop(kCannotRun, built.error().message());
  bench_mark("window-built");
  // Failures to hold a chord are reported and do not stop the start.
  core.apply_stored_shortcuts();
  if (Status set_up = shell->set_up(); !set_up) fatal_stop(kCannotRun, set_up.error().message());
  bench_mark("main-loop");
  const int code = shell->run_loop();
  (void)shell.release();
  return code;
}

// ---- the start-up's stop ------------------------------------------------------------------

Expected<std::unique_ptr<AppCtx>, StartupStop> start_backend_asking(StartupStopHost& host, const StartBackend& start) {
  std::string note;
  for (;;) {
    auto started = start();
    if (started) return started;
    StartupStop stop = std::move(started.error());
    std::optional<StartupStopHost::Answer> answer;
    for (;;) {
      answer = host.ask(stop, note);
      // Only a damaged file can be looked at or set aside.
      if (answer != StartupStopHost::Answer::OpenFolder || stop.damaged_file.empty()) break;
      host.reveal_folder(stop.damaged_file.parent_path());
    }
    if (answer != StartupStopHost::Answer::KeepCopy || stop.damaged_file.empty()) return Unexpected<StartupStop>(std::move(stop));
    auto copy = keep_damaged_copy(stop.damaged_file, std::chrono::system_clock::now());
    if (copy) {
      log_line("the damaged " + std::string(reinterpret_cast<const char*>(stop.damaged_file.u8string().c_str())) + " was kept as " +
               reinterpret_cast<const char*>(copy->u8string().c_str()) + "; starting with an empty list");
      note.clear();
    } else {
      note = "The copy could not be made: " + copy.error().message();
    }
  }
}

std::unique_ptr<AppCtx> start_backend_or_explain_with(StartupStopHost& host) {
  auto started = start_backend_asking(host);
  if (!started) fatal_stop(started.error().message, started.error().description);
  return std::move(*started);
}

}  // namespace velmora::shell
