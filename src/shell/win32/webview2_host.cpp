// The page host on Microsoft's WebView2: WebView2Loader.dll beside the program finds the
// installed runtime and creates the view. The page's assets are answered from the bundle
// carried in the program through the resource handler of the app's own origin; nothing is
// served from disk or a local server.
#include <windows.h>
#include <WebView2.h>
#include <shlwapi.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/windows/win32.h"
#include "base/log.h"
#include "shell/shell_config.h"
#include "shell/web_message.h"
#include "shell/win32/com_callback.h"
#include "shell/win32/page_host.h"

namespace velmora::shell::win32 {

namespace {

using platform::win32::narrow;
using platform::win32::wide;

using CreateEnvironmentFn = HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                                     ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);

// A string the runtime allocated, as UTF-8; freed here.
std::string take_string(LPWSTR s) {
  if (!s) return {};
  std::string out = narrow(s);
  ::CoTaskMemFree(s);
  return out;
}

// Another fragment of the document the view shows is no new document (WebView2 documents no
// NavigationStarting for one; should it come, the page's requests must keep their replies).
bool same_document(std::string_view from, std::string_view to) {
  const auto base = [](std::string_view u) { return u.substr(0, u.find('#')); };
  return !from.empty() && from != to && base(from) == base(to);
}

// The loader and the runtime read WEBVIEW2_* variables (a browser folder, extra browser
// arguments such as an open remote-debugging port, a user data folder): none of them may
// reach a view that carries the bridge unless the user asked for developer tools.
void drop_webview2_variables() {
  std::vector<std::wstring> names;
  if (wchar_t* block = ::GetEnvironmentStringsW()) {
    for (const wchar_t* entry = block; *entry; entry += std::wcslen(entry) + 1) {
      const std::wstring text(entry);
      const auto eq = text.find(L'=', 1);
      if (eq == std::wstring::npos) continue;
      std::wstring name = text.substr(0, eq);
      std::wstring upper = name;
      for (auto& c : upper) c = static_cast<wchar_t>(std::towupper(c));
      if (upper.starts_with(L"WEBVIEW2_")) names.push_back(std::move(name));
    }
    ::FreeEnvironmentStringsW(block);
  }
  for (const auto& name : names) ::SetEnvironmentVariableW(name.c_str(), nullptr);
}

// Which of the runtime's process failures the view survives by reloading its page; the
// browser process's end takes the environment with it.
enum class FailureAnswer : std::uint8_t { Ignore, Reload, Recreate };
FailureAnswer answer_to(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
      return FailureAnswer::Recreate;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
      return FailureAnswer::Reload;
    default:
      // Frames, GPU and utility processes: the runtime starts them again by itself.
      return FailureAnswer::Ignore;
  }
}

// The one host of this process, for the thread timer that rebuilds it outside the
// runtime's callback.
class WebView2Host;
WebView2Host* g_host = nullptr;

std::string hresult_text(HRESULT hr) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08lX", static_cast<unsigned long>(hr));
  return buf;
}

class WebView2Host final : public PageHost {
 public:
  explicit WebView2Host(WebViewSettings settings) : settings_(std::move(settings)) { g_host = this; }
  ~WebView2Host() override {
    if (g_host == this) g_host = nullptr;
    release_view();
    // The loader's code backs the objects just released: it goes last.
    if (loader_) ::FreeLibrary(loader_);
  }

  void create(HWND parent, Events events) override {
    parent_ = parent;
    events_ = std::move(events);
    if (!settings_.keep_runtime_variables) drop_webview2_variables();
    start_environment();
  }

  // After the browser process ended: a new environment and view, from the message loop.
  static void CALLBACK recreate_later(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    if (g_host) g_host->recreate();
  }

  void recreate() {
    release_view();
    env_.reset();
    log_line("the WebView2 browser process ended; starting it again");
    start_environment();
  }

  void start_environment() {
    // The loader by its full path only: never one found on the search path. A restart after
    // the browser process ended keeps the one loaded.
    if (!loader_) {
      loader_ = ::LoadLibraryExW(settings_.loader.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
      if (!loader_) {
        const DWORD error = ::GetLastError();
        return fail(error == ERROR_MOD_NOT_FOUND ? "WebView2Loader.dll is missing beside the program"
                                                 : "WebView2Loader.dll cannot be loaded (" + platform::win32::error_text(error) + ")");
      }
    }
    auto create_env = reinterpret_cast<CreateEnvironmentFn>(
        reinterpret_cast<void*>(::GetProcAddress(loader_, "CreateCoreWebView2EnvironmentWithOptions")));
    if (!create_env) return fail("WebView2Loader.dll has no CreateCoreWebView2EnvironmentWithOptions");
    auto* done = ComCallback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT, ICoreWebView2Environment*>::make(
        IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
        [this](HRESULT hr, ICoreWebView2Environment* env) { return on_environment(hr, env); });
    const HRESULT hr = create_env(nullptr, settings_.data_folder.c_str(), nullptr, done);
    done->Release();
    if (FAILED(hr)) fail_environment(hr);
  }

  void resize(const RECT& bounds) override {
    if (controller_) controller_->put_Bounds(bounds);
  }

  void parent_moved() override {
    if (controller_) controller_->NotifyParentWindowPositionChanged();
  }

  void set_visible(bool visible) override {
    if (controller_) controller_->put_IsVisible(visible ? TRUE : FALSE);
  }

  void post_json(const std::string& json) override {
    if (view_) view_->PostWebMessageAsJson(wide(json).c_str());
  }

 private:
  void fail(const std::string& why, bool runtime_missing = false) {
    if (failed_) return;
    failed_ = true;
    release_view();
    if (events_.failed) events_.failed(why, runtime_missing);
  }

  // What the loader answers when it finds no installed runtime.
  void fail_environment(HRESULT hr) {
    fail("the WebView2 runtime is not installed or cannot start (" + hresult_text(hr) + ")",
         hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  }

  // The controller is closed before it is let go: dropping the last reference alone leaves
  // the runtime's window and processes to the runtime's own clean-up.
  void release_view() {
    view_.reset();
    if (controller_) controller_->Close();
    controller_.reset();
  }

  void on_process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
    switch (answer_to(kind)) {
      case FailureAnswer::Reload:
        log_line("the page's WebView2 process ended or hangs; reloading the page");
        if (view_) view_->Reload();
        break;
      case FailureAnswer::Recreate: {
        // A runtime that keeps ending is given up after a few tries in a short time.
        const ULONGLONG now = ::GetTickCount64();
        restarts_ = (now - last_restart_ < 60000) ? restarts_ + 1 : 1;
        last_restart_ = now;
        if (restarts_ > 3) {
          fail("the WebView2 runtime stopped again and again");
          break;
        }
        // Not inside the runtime's own callback: the objects it calls from are let go.
        ::SetTimer(nullptr, 0, 0, &WebView2Host::recreate_later);
        break;
      }
      case FailureAnswer::Ignore:
        break;
    }
  }

  HRESULT on_environment(HRESULT hr, ICoreWebView2Environment* env) {
    if (FAILED(hr) || !env) {
      fail_environment(FAILED(hr) ? hr : E_POINTER);
      return S_OK;
    }
    env->AddRef();
    env_ = ComPtr<ICoreWebView2Environment>(env);
    auto* done = ComCallback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT, ICoreWebView2Controller*>::make(
        IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
        [this](HRESULT hr2, ICoreWebView2Controller* controller) { return on_controller(hr2, controller); });
    const HRESULT created = env_->CreateCoreWebView2Controller(parent_, done);
    done->Release();
    if (FAILED(created)) fail("the web view cannot be created (" + hresult_text(created) + ")");
    return S_OK;
  }

  HRESULT on_controller(HRESULT hr, ICoreWebView2Controller* controller) {
    if (FAILED(hr) || !controller) {
      fail("the web view cannot be created (" + hresult_text(hr) + ")");
      return S_OK;
    }
    controller->AddRef();
    controller_ = ComPtr<ICoreWebView2Controller>(controller);
    if (FAILED(controller_->get_CoreWebView2(view_.put())) || !view_) {
      fail("the web view has no page");
      return S_OK;
    }
    // Must come before Navigate: the resource filter and the navigation handler have to be in
    // place when the first request for the start page is made.
    configure();
    RECT bounds{};
    ::GetClientRect(parent_, &bounds);
    controller_->put_Bounds(bounds);
    // Raised before navigation starts, so a failed event can still follow a ready one, for
    // instance when Navigate refuses the address.
    if (events_.ready) events_.ready();
    const HRESULT navigated = view_->Navigate(wide(settings_.start_uri).c_str());
    if (FAILED(navigated)) fail("the page cannot be loaded (" + hresult_text(navigated) + ")");
    return S_OK;
  }

  // The address the view shows; empty when it cannot say.
  std::string current_source() {
    LPWSTR raw = nullptr;
    if (FAILED(view_->get_Source(&raw))) return {};
    return take_string(raw);
  }

  void configure() {
    ComPtr<ICoreWebView2Settings> s;
    if (SUCCEEDED(view_->get_Settings(s.put())) && s) {
      s->put_IsScriptEnabled(TRUE);
      s->put_IsWebMessageEnabled(TRUE);
      s->put_AreHostObjectsAllowed(FALSE);
      s->put_IsStatusBarEnabled(FALSE);
      s->put_IsZoomControlEnabled(FALSE);
      s->put_AreDevToolsEnabled(settings_.devtools ? TRUE : FALSE);
      s->put_AreDefaultContextMenusEnabled(settings_.devtools ? TRUE : FALSE);
      // A desktop window, not a browser: no print, find, reload or history keys (the
      // page's own shortcuts still reach it). Developer tools keep theirs.
      ComPtr<ICoreWebView2Settings3> s3;
      if (SUCCEEDED(s->QueryInterface(IID_ICoreWebView2Settings3, reinterpret_cast<void**>(s3.put()))) && s3) {
        s3->put_AreBrowserAcceleratorKeysEnabled(settings_.devtools ? TRUE : FALSE);
      }
    }
    EventRegistrationToken token{};
    const std::wstring filter = wide(std::string(kWebViewOrigin) + "/*");
    view_->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    add(
        &ICoreWebView2::add_WebResourceRequested, IID_ICoreWebView2WebResourceRequestedEventHandler,
        [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) { return on_resource(args); }, &token);
    add(
        &ICoreWebView2::add_NavigationStarting, IID_ICoreWebView2NavigationStartingEventHandler,
        [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
          LPWSTR raw = nullptr;
          args->get_Uri(&raw);
          const std::string uri = take_string(raw);
          if (!is_uri_on_origin(uri, kWebViewOrigin)) {
            args->put_Cancel(TRUE);
            if (events_.refused) events_.refused(uri);
          } else if (events_.loading && !same_document(current_source(), uri)) {
            events_.loading();
          }
          return S_OK;
        },
        &token);
    // The new document replaces the old one here: what the old one asked is not answered
    // into the new one.
    add(
        &ICoreWebView2::add_ContentLoading, IID_ICoreWebView2ContentLoadingEventHandler,
        [this](ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*) {
          if (events_.loading) events_.loading();
          return S_OK;
        },
        &token);
    add(
        &ICoreWebView2::add_NewWindowRequested, IID_ICoreWebView2NewWindowRequestedEventHandler,
        [this](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
          LPWSTR raw = nullptr;
          args->get_Uri(&raw);
          const std::string uri = take_string(raw);
          // Handled without a window given: none opens. External addresses go through
          // open_external, which the page calls itself.
          args->put_Handled(TRUE);
          if (events_.refused) events_.refused(uri);
          return S_OK;
        },
        &token);
    add(
        &ICoreWebView2::add_PermissionRequested, IID_ICoreWebView2PermissionRequestedEventHandler,
        [](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) {
          args->put_State(COREWEBVIEW2_PERMISSION_STATE_DENY);
          return S_OK;
        },
        &token);
    add(
        &ICoreWebView2::add_WebMessageReceived, IID_ICoreWebView2WebMessageReceivedEventHandler,
        [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
          LPWSTR source = nullptr;
          LPWSTR json = nullptr;
          args->get_Source(&source);
          args->get_WebMessageAsJson(&json);
          const std::string from = take_string(source);
          const std::string text = take_string(json);
          if (events_.message) events_.message(text, from);
          return S_OK;
        },
        &token);
    add(
        &ICoreWebView2::add_ProcessFailed, IID_ICoreWebView2ProcessFailedEventHandler,
        [this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
          COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
          if (SUCCEEDED(args->get_ProcessFailedKind(&kind))) on_process_failed(kind);
          return S_OK;
        },
        &token);
  }

  // Registers one event handler on the view.
  template <class Handler, class Fn>
  void add(HRESULT (STDMETHODCALLTYPE ICoreWebView2::*method)(Handler*, EventRegistrationToken*), const IID& iid, Fn fn,
           EventRegistrationToken* token) {
    using Callback = ComCallback<Handler, ICoreWebView2*, typename EventArgsOf<Fn>::type>;
    // The argument type of the event is deduced from the lambda, so one helper serves all the
    // events. The view takes its own reference during registration, after which the one held here
    // can go.
    Handler* h = Callback::make(iid, std::move(fn));
    (view_.get()->*method)(h, token);
    h->Release();
  }

  // The event-arguments type of a handler function (its second parameter).
  template <class Fn>
  struct EventArgsOf : EventArgsOf<decltype(&Fn::operator())> {};
  // Matches the call operator of a lambda that is not mutable and takes the view and one more
  // parameter. For the navigation handler above, A is ICoreWebView2NavigationStartingEventArgs*. A
  // mutable or generic lambda has no match and does not compile.
  template <class C, class R, class A>
  struct EventArgsOf<R (C::*)(ICoreWebView2*, A) const> {
    using type = A;
  };

  HRESULT on_resource(ICoreWebView2WebResourceRequestedEventArgs* args) {
    ComPtr<ICoreWebView2WebResourceRequest> request;
    if (FAILED(args->get_Request(request.put())) || !request) return S_OK;
    LPWSTR raw = nullptr;
    request->get_Uri(&raw);
    const std::string uri = take_string(raw);
    const AssetResponse r = asset_response(uri, kWebViewOrigin, settings_.content_security_policy);
    if (settings_.debug) log_line("asset " + uri + " " + std::to_string(r.status));
    ComPtr<IStream> stream(::SHCreateMemStream(reinterpret_cast<const BYTE*>(r.body.data()), static_cast<UINT>(r.body.size())));
    std::string headers;
    for (const auto& [name, value] : r.headers) headers += name + ": " + value + "\r\n";
    ComPtr<ICoreWebView2WebResourceResponse> response;
    if (!stream ||
        FAILED(env_->CreateWebResourceResponse(stream.get(), r.status, wide(r.reason).c_str(), wide(headers).c_str(), response.put()))) {
      return S_OK;
    }
    args->put_Response(response.get());
    return S_OK;
  }

  WebViewSettings settings_;
  HWND parent_ = nullptr;
  Events events_;
  HMODULE loader_ = nullptr;
  bool failed_ = false;
  int restarts_ = 0;
  ULONGLONG last_restart_ = 0;
  // Members are destroyed in reverse order, so the view is released before the controller and the
  // controller before the environment.
  ComPtr<ICoreWebView2Environment> env_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> view_;
};

}  // namespace

std::unique_ptr<PageHost> make_webview2_host(WebViewSettings settings) { return std::make_unique<WebView2Host>(std::move(settings)); }

}  // namespace velmora::shell::win32
