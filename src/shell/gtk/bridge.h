#pragma once
// The page's transport in the GTK shell: requests posted to the "velmora" script-message
// handler, each answered through its own WebKit reply, and events run as scripts in the
// page. What a request and an event mean is the shell core's (shell/shell_core.h).
#include <webkit2/webkit2.h>

#include <string>
#include <thread>

#include "base/app_error.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/shell_core.h"

namespace velmora::shell {

// Work for the GTK main thread, the only one that may touch GTK and WebKit. Replies and
// events are produced on worker threads as well.
using MainTask = UiTask;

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
  struct Options {
    bool bench = false;  // report start-up timings (VELMORA_BENCH)
  };

  Bridge(ShellCore& core, Options options) : core_(core), options_(options) {}
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // Receives the page's requests from `content`.
  [[nodiscard]] Status listen(WebKitUserContentManager* content);
  // The view whose page is served (null while there is none); each load it starts is a new
  // document for the core.
  void set_page(WebKitWebView* view);
  // Main thread: runs an event's script in the page, if there is one.
  void run_script(const std::string& script);

 private:
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer self);
  void handle_message(JSCValue* value, WebKitScriptMessageReply* reply);
  void after_list_reply();

  ShellCore& core_;
  Options options_;
  WebKitWebView* view_ = nullptr;
  gulong load_handler_ = 0;
  bool first_command_seen_ = false;
  bool list_drawn_reported_ = false;
};

}  // namespace velmora::shell
