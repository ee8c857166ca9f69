#pragma once
// The page's side of the shell: requests posted to the "velmora" script-message handler,
// each answered through its own reply, and events delivered to the page.
#include <webkit2/webkit2.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/dispatcher.h"
#include "base/app_error.h"
#include "base/json.h"
#include "shell/bridge_protocol.h"
#include "shell/gtk/gobject_ptr.h"

namespace velmora::shell {

// Work for the GTK main thread, the only one that may touch GTK and WebKit. Replies and
// events are produced on worker threads as well.
using MainTask = std::move_only_function<void()>;

class MainThread {
 public:
  // Construct on the main thread.
  MainThread() : id_(std::this_thread::get_id()) {}
  // At once when already on the main thread, else from an idle source.
  void run(MainTask task) const;
  // From a timeout source after `ms` milliseconds.
  static void run_after(unsigned ms, MainTask task);

 private:
  std::thread::id id_;
};

// One reference to a page request's reply channel.
using ScriptReplyPtr = GOwned<WebKitScriptMessageReply, webkit_script_message_reply_unref>;

class Bridge {
 public:
  // One reply channel per page request; answers exactly once, from any thread, and answers
  // with an error if it is dropped unanswered.
  class Reply {
   public:
    Reply(Bridge& bridge, WebKitScriptMessageReply* reply, JSCContext* js, std::string cmd);
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    ~Reply();
    void answer(json envelope);

   private:
    Bridge& bridge_;
    ScriptReplyPtr reply_;
    GObjectPtr<JSCContext> js_;
    std::string cmd_;
    std::atomic<bool> answered_{false};
  };
  using ReplyPtr = std::shared_ptr<Reply>;

  struct Handlers {
    // Hands a back-end command on; false when no command has that name.
    std::function<bool(CommandRequest)> command;
    // Carries out one of the shell's own operations (is_shell_operation).
    std::function<void(const BridgeCall&, const ReplyPtr&)> shell_operation;
  };
  struct Options {
    bool debug = false;  // log requests, replies and events (VELMORA_DEBUG_BRIDGE)
    bool bench = false;  // report start-up timings (VELMORA_BENCH)
  };

  Bridge(const MainThread& main, Options options, Handlers handlers) : main_(main), options_(options), handlers_(std::move(handlers)) {}
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // Receives the page's requests from `content`.
  [[nodiscard]] Status listen(WebKitUserContentManager* content);
  // The view whose page is served (null while there is none); requests are checked against
  // its address. A new page counts as ready once it has sent its first request.
  void set_page(WebKitWebView* view);
  // Main thread: a page is there and has started talking.
  [[nodiscard]] bool page_ready() const { return view_ != nullptr && page_ready_; }
  // Sends an event to the page; any thread, failures are ignored. With no page the event is
  // dropped; a page still loading gets the latest few once it is ready.
  void emit(const std::string& name, const json& payload);

  static constexpr std::size_t kHeldEvents = 16;

 private:
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer self);
  void handle_message(JSCValue* value, WebKitScriptMessageReply* reply);
  void after_list_reply();

  const MainThread& main_;
  Options options_;
  Handlers handlers_;
  WebKitWebView* view_ = nullptr;
  bool page_ready_ = false;
  std::deque<std::string> held_events_;  // scripts waiting for a loading page
  bool first_command_seen_ = false;
  bool list_drawn_reported_ = false;
};

}  // namespace velmora::shell
