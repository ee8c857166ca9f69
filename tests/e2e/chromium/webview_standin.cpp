// The Windows shell's side of the page, without Windows: the embedded page with the headers
// the WebView2 host serves it with, and the shell core behind the Windows shell's web-message
// bridge, over standard streams, so that the page can run in a real Chromium (the engine of
// WebView2) against the real back-end. The test's server speaks HTTPS to the browser and
// relays to this program. Its host supplies the primitives of a shell without a window, a
// tray or shortcuts (docs/shell.md); everything else is the core both shells run.
//
//   velmora_webview_standin assets DIR   writes each page file under DIR and DIR/headers.json
//                                        ({"/index.html": [["Content-Type", ...], ...]})
//   velmora_webview_standin serve        reads one line per event of the view:
//                                          {"navigation": URI}   a document starts loading
//                                          {"source": URI, "message": TEXT}
//                                                                a web message (its JSON text)
//                                                                from the page at URI
//                                        and writes each reply and event message as one line
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app/app_ctx.h"
#include "app/startup.h"
#include "base/json.h"
#include "base/worker_pool.h"
#include "platform/env.h"
#include "shell/assets.h"
#include "shell/shell_config.h"
#include "shell/shell_core.h"
#include "shell/update_service.h"
#include "shell/web_message.h"
#include "shell/win32/bridge.h"

namespace {

namespace fs = std::filesystem;
using namespace velmora;
using namespace velmora::shell;

int dump_assets(const fs::path& dir) {
  auto config = make_shell_config(updater_settings_from_build());
  if (!config) {
    std::cerr << "webview stand-in: " << config.error().message() << "\n";
    return 1;
  }
  json headers = json::object();
  for (const auto& asset : page_assets()) {
    const AssetResponse r = asset_response(std::string(kWebViewOrigin) + asset.key, kWebViewOrigin, config->content_security_policy);
    const fs::path out = dir / std::string(asset.key).substr(1);
    fs::create_directories(out.parent_path());
    std::ofstream(out, std::ios::binary) << r.body;
    json list = json::array();
    for (const auto& [name, value] : r.headers) list.push_back(json::array({name, value}));
    headers[asset.key] = list;
  }
  // What the host answers for a file it does not have.
  const AssetResponse missing =
      asset_response(std::string(kWebViewOrigin) + "/no-such-file", kWebViewOrigin, config->content_security_policy);
  json list = json::array();
  for (const auto& [name, value] : missing.headers) list.push_back(json::array({name, value}));
  headers["404"] = list;
  std::ofstream(dir / "headers.json") << headers.dump(2);
  return 0;
}

// Replies and events go out from the UI thread only, so lines never interleave.
void post(const std::string& text) { std::cout << text << '\n' << std::flush; }

// The UI thread of a shell without a toolkit: the thread that runs the loop, taking posted
// tasks in order.
class TaskLoop {
 public:
  TaskLoop() : ui_(std::this_thread::get_id()) {}
  void run(UiTask task) {
    if (std::this_thread::get_id() == ui_) {
      task();
      return;
    }
    {
      std::lock_guard lock(mu_);
      tasks_.push_back(std::move(task));
    }
    cv_.notify_one();
  }
  // UI thread: runs tasks until stop() has run; returns its status.
  int loop() {
    while (!code_) {
      UiTask task;
      {
        std::unique_lock lock(mu_);
        cv_.wait(lock, [this] { return !tasks_.empty(); });
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
    return *code_;
  }
  // UI thread: the loop ends after the current task.
  void stop(int code) { code_ = code; }

 private:
  std::thread::id ui_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<UiTask> tasks_;
  std::optional<int> code_;
};

// No desktop to hold a chord on.
class NoShortcuts final : public ShortcutBackend {
 public:
  void unregister_all() override {}
  bool register_chord(const GlobalShortcut&) override { return false; }
};

// The primitives, as far as a shell without a window, a tray or shortcuts has them; the
// page's transport is the Windows shell's.
class StandInHost final : public ShellHost {
 public:
  StandInHost() : updates_(updater_settings_from_build()) {}
  TaskLoop& tasks() { return tasks_; }

  void run_on_ui(UiTask task) override { tasks_.run(std::move(task)); }
  [[nodiscard]] std::string event_text(std::string_view name, const json& payload) const override {
    return web_event_message(name, payload);
  }
  void post_event(const std::string& text) override { post(text); }
  [[nodiscard]] bool is_own_page(std::string_view uri) const override { return is_uri_on_origin(uri, kWebViewOrigin); }
  void hide_window() override {}
  [[nodiscard]] std::optional<bool> window_visible() override { return std::nullopt; }
  void quit(int code) override { tasks_.stop(code); }
  void refresh_tray() override {}
  ShortcutBackend& shortcut_backend() override { return shortcuts_; }
  [[nodiscard]] std::optional<bool> shortcuts_available() const override { return std::nullopt; }
  [[nodiscard]] std::vector<std::pair<std::string, std::optional<bool>>> shortcut_states() const override { return {}; }

  void show_window() override {}
  Status write_clipboard(const std::string& text) override {
    std::cerr << "[standin] clipboard: " << text << "\n";
    return {};
  }
  void exit_soon(int) override {}
  Status restart_soon() override { return {}; }
  void choose_folder(const std::string&, Answer answer) override {
    const auto folder = platform::env_var("VELMORA_STANDIN_FOLDER");
    answer(ok_envelope(folder ? json(*folder) : json(nullptr)));
  }
  void run_in_background(std::function<void()> work) override { std::thread(std::move(work)).detach(); }
  UpdateService& updates() override { return updates_; }

 private:
  TaskLoop tasks_;
  NoShortcuts shortcuts_;
  UpdateService updates_;
};

// The run sequence's steps: the page is there from the start (the relay's browser loads it),
// and the loop is the task loop while a reader thread hands it the view's events.
class StandInRun final : public ShellRun {
 public:
  StandInRun(ShellCore& core, StandInHost& host, WorkerPool& pool) : core_(core), host_(host), pool_(pool) {}
  Status build() override {
    core_.set_page(true);
    return {};
  }
  Status set_up() override { return {}; }
  int run_loop() override {
    std::thread reader([this] { read_view_events(); });
    const int code = host_.tasks().loop();
    reader.join();
    return code;
  }

 private:
  void read_view_events() {
    for (std::string line; std::getline(std::cin, line);) {
      const json event = json::parse(line, nullptr, false);
      const auto text = [&](const char* key) {
        const auto it = event.is_object() ? event.find(key) : event.end();
        return it != event.end() && it->is_string() ? std::optional(it->get<std::string>()) : std::nullopt;
      };
      if (text("navigation")) {
        host_.run_on_ui([this] { core_.page_loading(); });
      } else if (auto message = text("message"), source = text("source"); message && source) {
        host_.run_on_ui([this, message = std::move(*message), source = std::move(*source)] {
          win32::forward_web_message(core_, message, source, post);
        });
      } else {
        std::cerr << "[standin] not a view event: " << line << "\n";
      }
    }
    // The view has gone: the replies still to come are queued before the loop ends.
    pool_.wait_idle();
    host_.run_on_ui([this] { host_.quit(0); });
  }

  ShellCore& core_;
  StandInHost& host_;
  WorkerPool& pool_;
};

int serve() {
  auto ctx = start_backend_or_exit();
  WorkerPool pool(4);
  StandInHost host;
  ShellCore core(*ctx, pool, host, {.debug = platform::env_flag("VELMORA_DEBUG_BRIDGE")});
  const int code = run_shell(std::make_unique<StandInRun>(core, host, pool), core);
  pool.wait_idle();
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "assets") return dump_assets(argv[2]);
  if (argc == 2 && std::string(argv[1]) == "serve") return serve();
  std::cerr << "usage: velmora_webview_standin assets DIR | serve\n";
  return 2;
}
