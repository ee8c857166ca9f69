#include "shell/win32/bridge.h"

#include <cstdio>
#include <utility>
#include <variant>

#include "shell/shell_config.h"
#include "shell/web_message.h"

namespace velmora::shell::win32 {

WebBridge::Reply::~Reply() {
  if (!answered_.load()) answer(err_envelope("command " + cmd_ + " ended without a reply"));
}

void WebBridge::Reply::answer(json envelope) {
  if (answered_.exchange(true)) return;
  if (bridge_.debug_) {
    const bool ok = envelope.contains("ok");
    std::fprintf(stderr, "[velmora] command %s -> %s\n", cmd_.c_str(),
                 ok ? "ok" : envelope.dump(-1, ' ', false, json::error_handler_t::replace).c_str());
  }
  std::string text = web_reply_message(id_, envelope);
  WebBridge* b = &bridge_;
  b->ui_.run([b, page = page_, text = std::move(text)] {
    if (b->page_present_ && b->page_ == page) b->handlers_.post(text);
  });
}

void WebBridge::set_page(bool present) {
  page_present_ = present;
  page_ready_ = false;
  ++page_;
  held_events_.clear();
}

void WebBridge::handle_message(const std::string& json_text, const std::string& source) {
  WebMessageRequest request = parse_web_message(json_text);
  if (!request.id) {
    // Nothing to answer to: the page's transport always numbers its requests.
    std::fprintf(stderr, "[velmora] a web message without a request number was ignored\n");
    return;
  }
  if (page_present_ && !page_ready_) {
    // Its first request runs after the page's start-up code, which has installed the
    // event listener by then.
    page_ready_ = true;
    while (!held_events_.empty()) {
      handlers_.post(held_events_.front());
      held_events_.pop_front();
    }
  }
  const std::string name = request.call ? request.call->cmd : "?";
  auto pending = std::make_shared<Reply>(*this, *request.id, name, page_);
  if (!request.call) {
    pending->answer(error_envelope(request.call.error()));
    return;
  }
  BridgeCall call = std::move(*request.call);
  // Only the app's own page may call anything: the view never navigates elsewhere, but a
  // page that somehow got there must not reach the back-end.
  if (!is_uri_on_origin(source, kWebViewOrigin)) {
    pending->answer(err_envelope(not_allowed_text(call.cmd)));
    return;
  }
  if (debug_) std::fprintf(stderr, "[velmora] request %s\n", call.cmd.c_str());
  if (is_shell_operation(call.cmd)) {
    handlers_.shell_operation(call, pending);
    return;
  }
  std::string cmd = call.cmd;
  CommandRequest command{std::move(call.cmd), std::move(call.args), [pending](velmora::Reply r) {
                           pending->answer(r.ok ? ok_envelope(std::move(r.value)) : err_envelope(r.error, r.code, r.params));
                         }};
  if (!handlers_.command(std::move(command))) pending->answer(err_envelope(command_not_found_text(cmd)));
}

void WebBridge::emit(const std::string& name, const json& payload) {
  std::string text = web_event_message(name, payload);
  if (debug_) {
    std::fprintf(stderr, "[velmora] event %s %s\n", name.c_str(), payload.dump(-1, ' ', false, json::error_handler_t::replace).c_str());
  }
  ui_.run([this, text = std::move(text)]() mutable {
    if (!page_present_) return;  // no page: it reads the current state when it is built
    if (!page_ready_) {
      if (held_events_.size() == kHeldEvents) held_events_.pop_front();
      held_events_.push_back(std::move(text));
      return;
    }
    handlers_.post(text);
  });
}

}  // namespace velmora::shell::win32
