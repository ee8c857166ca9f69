// The Windows shell's side of the page, without Windows: the embedded page with the headers
// the WebView2 host serves it with, and the web-message bridge over standard streams, so
// that the page can run in a real Chromium (the engine of WebView2) against the real
// back-end. The test's server speaks HTTPS to the browser and relays to this program.
//
//   velmora_webview_standin assets DIR   writes each page file under DIR and DIR/headers.json
//                                        ({"/index.html": [["Content-Type", ...], ...]})
//   velmora_webview_standin serve        reads one web message (JSON text) per line, writes
//                                        each reply and event message as one line
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "app/dispatcher.h"
#include "app/headless_shell.h"
#include "app/startup.h"
#include "base/json.h"
#include "base/worker_pool.h"
#include "platform/env.h"
#include "shell/assets.h"
#include "shell/bridge_protocol.h"
#include "shell/shell_config.h"
#include "shell/shell_operations.h"
#include "shell/update_service.h"
#include "shell/web_message.h"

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

std::mutex out_mu;
void post(const std::string& text) {
  std::lock_guard guard(out_mu);
  std::cout << text << '\n' << std::flush;
}

// The shell's own operations, as far as a window-less host has them.
class StandInHost final : public ShellOperationHost {
 public:
  StandInHost() : updates_(updater_settings_from_build()) {}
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
  UpdateService updates_;
};

int serve() {
  auto ctx = start_backend_or_exit();
  WorkerPool pool(4);
  HeadlessShell shell(&pool, [](const std::string& name, const json& payload) { post(web_event_message(name, payload)); });
  DispatchEnv env{*ctx, shell, pool};
  StandInHost host;
  for (std::string line; std::getline(std::cin, line);) {
    WebMessageRequest request = parse_web_message(line);
    if (!request.id) continue;  // the page always numbers its requests
    const std::uint64_t id = *request.id;
    auto answer = [id](json envelope) { post(web_reply_message(id, envelope)); };
    if (!request.call) {
      answer(error_envelope(request.call.error()));
      continue;
    }
    BridgeCall call = std::move(*request.call);
    if (is_shell_operation(call.cmd)) {
      run_shell_operation(call, host, answer);
      continue;
    }
    const std::string cmd = call.cmd;
    CommandRequest command{std::move(call.cmd), std::move(call.args), [answer](velmora::Reply r) {
                             answer(r.ok ? ok_envelope(std::move(r.value)) : err_envelope(r.error, r.code, r.params));
                           }};
    if (!dispatch_command(env, std::move(command))) answer(error_envelope(AppError::of<Err::UnknownCommand>(cmd)));
  }
  pool.wait_idle();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "assets") return dump_assets(argv[2]);
  if (argc == 2 && std::string(argv[1]) == "serve") return serve();
  std::cerr << "usage: velmora_webview_standin assets DIR | serve\n";
  return 2;
}
