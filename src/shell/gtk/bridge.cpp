#include "shell/gtk/bridge.h"

#include <cstdio>
#include <utility>
#include <variant>

#include "shell/shell_config.h"

namespace velmora::shell {

namespace {

// Wall-clock microseconds, comparable with `date +%s%N` in the benchmark scripts.
long long wall_us() { return static_cast<long long>(g_get_real_time()); }

gboolean run_boxed_task(gpointer data) {
  (*static_cast<MainTask*>(data))();
  return G_SOURCE_REMOVE;
}
void delete_boxed_task(gpointer data) { delete static_cast<MainTask*>(data); }

}  // namespace

// ---- main thread ------------------------------------------------------------------------

void MainThread::run(MainTask task) const {
  if (std::this_thread::get_id() == id_) {
    task();
    return;
  }
  g_idle_add_full(G_PRIORITY_DEFAULT, &run_boxed_task, new MainTask(std::move(task)), &delete_boxed_task);
}

void MainThread::run_after(unsigned ms, MainTask task) {
  g_timeout_add_full(G_PRIORITY_DEFAULT, ms, &run_boxed_task, new MainTask(std::move(task)), &delete_boxed_task);
}

// ---- replies ----------------------------------------------------------------------------

Bridge::Reply::Reply(Bridge& bridge, WebKitScriptMessageReply* reply, JSCContext* js, std::string cmd)
    : bridge_(bridge), reply_(webkit_script_message_reply_ref(reply)), js_(ref_object(js)), cmd_(std::move(cmd)) {}

Bridge::Reply::~Reply() {
  if (!answered_.load()) answer(err_envelope("command " + cmd_ + " ended without a reply"));
  // The last references may be dropped on a worker thread; WebKit's must go on the main one.
  bridge_.main_.run([r = std::move(reply_), c = std::move(js_)]() mutable {
    r.reset();
    c.reset();
  });
}

void Bridge::Reply::answer(json envelope) {
  if (answered_.exchange(true)) return;
  std::string text = envelope.dump(-1, ' ', false, json::error_handler_t::replace);
  bool ok = envelope.contains("ok");
  if (bridge_.options_.debug) std::fprintf(stderr, "[velmora] command %s -> %s\n", cmd_.c_str(), ok ? "ok" : text.c_str());
  Bridge* b = &bridge_;
  bool list = cmd_ == "list_profiles";
  // References of the task's own: this reply may be gone before the task runs.
  b->main_.run([b, r = ScriptReplyPtr(webkit_script_message_reply_ref(reply_.get())), c = ref_object(js_.get()), text = std::move(text),
                list]() mutable {
    GObjectPtr<JSCValue> v(jsc_value_new_from_json(c.get(), text.c_str()));
    webkit_script_message_reply_return_value(r.get(), v.get());
    v.reset();
    r.reset();
    c.reset();
    if (list && b->options_.bench && !b->list_drawn_reported_) std::fprintf(stderr, "[velmora] bench list-reply %lld\n", wall_us());
    if (list) b->after_list_reply();
  });
}

// ---- requests ---------------------------------------------------------------------------

Status Bridge::listen(WebKitUserContentManager* content) {
  g_signal_connect(content, "script-message-with-reply-received::velmora", G_CALLBACK(&Bridge::on_script_message), this);
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(content, std::string(kBridgeHandlerName).c_str(), nullptr)) {
    return fail(AppError::message("cannot register the page bridge"));
  }
  return {};
}

gboolean Bridge::on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer self) {
  static_cast<Bridge*>(self)->handle_message(value, reply);
  return TRUE;  // the reply is answered, possibly later
}

void Bridge::set_page(WebKitWebView* view) {
  view_ = view;
  page_ready_ = false;
  held_events_.clear();
  // A page built again reports its own timings.
  first_command_seen_ = false;
  list_drawn_reported_ = false;
}

void Bridge::handle_message(JSCValue* value, WebKitScriptMessageReply* reply) {
  if (options_.bench && !first_command_seen_) std::fprintf(stderr, "[velmora] bench first-command %lld\n", wall_us());
  first_command_seen_ = true;
  if (!page_ready_ && view_) {
    // Its first request runs after the page's start-up code, which has installed the
    // event listeners by then.
    page_ready_ = true;
    while (!held_events_.empty()) {
      const std::string& script = held_events_.front();
      webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr, nullptr,
                                          nullptr);
      held_events_.pop_front();
    }
  }

  GCharPtr text((value && !jsc_value_is_undefined(value)) ? jsc_value_to_json(value, 0) : nullptr);
  std::string message = text ? text.get() : "";
  auto parsed = parse_bridge_request(message);
  std::string name = parsed ? parsed->cmd : std::string("?");
  auto pending = std::make_shared<Reply>(*this, reply, jsc_value_get_context(value), name);
  if (!parsed) {
    pending->answer(error_envelope(parsed.error()));
    return;
  }
  BridgeCall call = std::move(*parsed);

  // Only the app's own page may call anything: the view never navigates elsewhere, but a
  // page that somehow got there must not reach the back-end. WebKitGTK names no sender for
  // a script message (the signal passes the value and a WebKitScriptMessageReply, which
  // only answers), so the sender is the main frame by construction: the page's policy lets
  // no frame load a document and every navigation of any frame must stay on the app's
  // origin (MainWindow::on_decide_policy); what is checked here is that main frame.
  const char* page_uri = webkit_web_view_get_uri(view_);
  if (!page_uri || !is_app_uri(page_uri)) {
    pending->answer(err_envelope(not_allowed_text(call.cmd)));
    return;
  }
  if (options_.debug) std::fprintf(stderr, "[velmora] request %s\n", call.cmd.c_str());

  if (is_shell_operation(call.cmd)) {
    handlers_.shell_operation(call, pending);
    return;
  }
  std::string cmd = call.cmd;
  CommandRequest request{std::move(call.cmd), std::move(call.args), [pending](velmora::Reply r) {
                           pending->answer(r.ok ? ok_envelope(std::move(r.value)) : err_envelope(r.error, r.code, r.params));
                         }};
  if (!handlers_.command(std::move(request))) {
    pending->answer(err_envelope(command_not_found_text(cmd)));
  }
}

void Bridge::after_list_reply() {
  if (!options_.bench || list_drawn_reported_ || !view_) return;
  list_drawn_reported_ = true;
  // Two animation frames after the reply: the page has rendered the list and it was painted.
  // The page's own timings come back with it, in milliseconds since its time origin.
  const char* body =
      "const frame1 = await new Promise(r => requestAnimationFrame(r));"
      "const frame2 = await new Promise(r => requestAnimationFrame(r));"
      "const n = performance.getEntriesByType('navigation')[0] || {};"
      "const m = (name) => { const e = performance.getEntriesByName(name)[0]; return e ? e.startTime : -1; };"
      "return JSON.stringify({origin: performance.timeOrigin, responseEnd: n.responseEnd, domInteractive: n.domInteractive,"
      " script: m('velmora-script'), render: m('velmora-render'), frame1, frame2, now: performance.now()});";
  webkit_web_view_call_async_javascript_function(
      view_, body, -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer) {
        const long long now = wall_us();
        GObjectPtr<JSCValue> v(webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, nullptr));
        GCharPtr timing(v && jsc_value_is_string(v.get()) ? jsc_value_to_string(v.get()) : nullptr);
        std::fprintf(stderr, "[velmora] bench list-drawn %lld\n[velmora] bench page-timing %s\n", now, timing ? timing.get() : "{}");
      },
      nullptr);
}

// ---- events -----------------------------------------------------------------------------

void Bridge::emit(const std::string& name, const json& payload) {
  std::string script = event_script(name, payload);
  if (options_.debug) {
    std::fprintf(stderr, "[velmora] event %s %s\n", name.c_str(), payload.dump(-1, ' ', false, json::error_handler_t::replace).c_str());
  }
  main_.run([this, script = std::move(script)]() mutable {
    if (!view_) return;  // no page: it reads the current state when it is built again
    if (!page_ready_) {
      if (held_events_.size() == kHeldEvents) held_events_.pop_front();
      held_events_.push_back(std::move(script));
      return;
    }
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
  });
}

}  // namespace velmora::shell
