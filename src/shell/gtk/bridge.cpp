#include "shell/gtk/bridge.h"

#include <utility>

#include "base/log.h"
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

// ---- requests ---------------------------------------------------------------------------

Status Bridge::listen(WebKitUserContentManager* content) {
  g_signal_connect(content, "script-message-with-reply-received::velmora", G_CALLBACK(&Bridge::on_script_message), this);
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(content, std::string(kBridgeHandlerName).c_str(), nullptr)) {
    return fail(AppError::of<Err::BridgeRegisterFailed>());
  }
  return {};
}

gboolean Bridge::on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer self) {
  static_cast<Bridge*>(self)->handle_message(value, reply);
  return TRUE;  // the reply is answered, possibly later
}

void Bridge::set_page(WebKitWebView* view) {
  if (view_ && load_handler_) g_signal_handler_disconnect(view_, load_handler_);
  load_handler_ = 0;
  view_ = view;
  core_.set_page(view != nullptr);
  // A page built again reports its own timings.
  first_command_seen_ = false;
  list_drawn_reported_ = false;
  if (!view_) return;
  // A reload (or any new document) is a new generation: the first load's start and the
  // commit of the new document both begin one, so nothing of the old document reaches it.
  load_handler_ = g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer self) {
                                     if (e == WEBKIT_LOAD_STARTED || e == WEBKIT_LOAD_COMMITTED)
                                       static_cast<Bridge*>(self)->core_.page_loading();
                                   }),
                                   this);
}

void Bridge::handle_message(JSCValue* value, WebKitScriptMessageReply* reply) {
  if (options_.bench && !first_command_seen_) log_line("bench first-command " + std::to_string(wall_us()));
  first_command_seen_ = true;

  GCharPtr text((value && !jsc_value_is_undefined(value)) ? jsc_value_to_json(value, 0) : nullptr);
  auto parsed = parse_bridge_request(text ? text.get() : "");
  const bool list = parsed && parsed->cmd == "list_profiles";
  const char* page_uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
  // The delivery owns its references to WebKit's objects; the core runs or drops it on the
  // main thread.
  core_.on_request(std::move(parsed), page_uri ? page_uri : "",
                   [this, r = ScriptReplyPtr(webkit_script_message_reply_ref(reply)), c = ref_object(jsc_value_get_context(value)),
                    list](const json& envelope) mutable {
                     const std::string json_text = envelope.dump(-1, ' ', false, json::error_handler_t::replace);
                     GObjectPtr<JSCValue> v(jsc_value_new_from_json(c.get(), json_text.c_str()));
                     webkit_script_message_reply_return_value(r.get(), v.get());
                     if (list && options_.bench && !list_drawn_reported_) log_line("bench list-reply " + std::to_string(wall_us()));
                     if (list) after_list_reply();
                   });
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
        log_line("bench list-drawn " + std::to_string(now));
        log_line(std::string("bench page-timing ") + (timing ? timing.get() : "{}"));
      },
      nullptr);
}

// ---- events -----------------------------------------------------------------------------

void Bridge::run_script(const std::string& script) {
  if (!view_) return;
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

}  // namespace velmora::shell
