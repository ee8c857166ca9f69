#pragma once
// What the Win32 shell needs of the web view that shows the page; the WebView2 adapter
// (webview2_host.cpp) is the one real implementation. All calls and events on the window's
// thread.
#include <windows.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace velmora::shell::win32 {

class PageHost {
 public:
  struct Events {
    // A web message's JSON text and the address of the page that sent it.
    std::function<void(const std::string& json, const std::string& source)> message;
    // The view exists and its page is loading.
    std::function<void()> ready;
    // A new document starts loading in the view (the first one, a navigation, a reload).
    std::function<void()> loading;
    // The view cannot be had: why, in words, and whether the runtime is not installed (else
    // the loader or the runtime failed to start, or the runtime kept ending).
    std::function<void(const std::string& why, bool runtime_missing)> failed;
    // An address the page tried to open outside its origin (refused here).
    std::function<void(const std::string& uri)> refused;
  };
  virtual ~PageHost() = default;
  // Starts building the view inside `parent`; ready or failed follows, later.
  virtual void create(HWND parent, Events events) = 0;
  virtual void resize(const RECT& bounds) = 0;
  virtual void set_visible(bool visible) = 0;
  // The window moved: the view places its dropdowns, tooltips and IME windows anew.
  virtual void parent_moved() = 0;
  // Posts JSON text to the page; dropped while there is no view.
  virtual void post_json(const std::string& json) = 0;
};

struct WebViewSettings {
  std::filesystem::path loader;       // WebView2Loader.dll beside the program
  std::filesystem::path data_folder;  // the view's own profile folder
  std::string start_uri;
  std::string content_security_policy;
  bool devtools = false;
  // WEBVIEW2_* variables reach the runtime only when the user asked for developer tools
  // (or, in a build for tests, automation).
  bool keep_runtime_variables = false;
  bool debug = false;  // "[velmora] asset URI STATUS" lines (VELMORA_DEBUG_BRIDGE)
};

[[nodiscard]] std::unique_ptr<PageHost> make_webview2_host(WebViewSettings settings);

}  // namespace velmora::shell::win32
