// A stand-in WebView2 runtime for the tests, built as WebView2Loader.dll and placed beside a
// copy of velmora.exe, which loads it as it loads the real loader. Its objects implement the
// ICoreWebView2* interfaces the shell uses (layouts from the SDK's header, through the
// generated stubs), and it plays a page from a script instead of running one:
//
//   VELMORA_STANDIN_WEBVIEW_SCRIPT  one step a line, run in order once the page is navigated;
//                                   the test may append steps while the program runs:
//     request URI             an asset request; the answer's status, headers and body are logged
//     navigate URI            a navigation; whether the shell cancelled it is logged
//     new-window URI          a window.open; whether the shell handled it is logged
//     message SOURCE JSON     a web message from the page at SOURCE
//     wait-posted N           waits until the shell has posted N messages in all
//     process-failed KIND     the runtime reports a process's end: browser, render,
//                             unresponsive or gpu; the browser's end also ends this view
//   VELMORA_STANDIN_WEBVIEW_LOG     where every step and every posted message is written
//   VELMORA_STANDIN_WEBVIEW_FAIL=1  the runtime "is not installed"
//   VELMORA_STANDIN_WEBVIEW_MISSING_WHILE=PATH  the same while that file exists (a runtime
//                                   installed later: the test removes the file)
// Every environment also logs what it saw of WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS.
#include <windows.h>
#include <shlwapi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "webview2_stubs.h"

namespace {

// Converts in two calls, the first only to learn the size. The length -1 makes that size count the
// terminator, so the string is made one shorter: a two-byte character gives n = 3 and a string of
// 2. A null pointer or a failed conversion gives an empty string.
std::string narrow(const wchar_t* w) {
  if (!w) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n > 0 ? n - 1 : 0), '\0');
  // The terminator is written too, onto the zero that std::string keeps just past its last
  // character. With n == 1 the text is empty and there is nothing to copy.
  if (n > 1) ::WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
  return s;
}

// The reverse of narrow(), sized the same way. It reads up to the first zero byte, so text after
// an embedded zero is dropped.
std::wstring wide(const std::string& s) {
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, nullptr, 0);
  std::wstring w(static_cast<size_t>(n > 0 ? n - 1 : 0), L'\0');
  if (n > 1) ::MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, w.data(), n);
  return w;
}

// COM getters hand out strings that the caller frees with CoTaskMemFree, so every call allocates a
// new copy with the matching allocator and the object keeps its own.
LPWSTR co_string(const std::string& s) {
  const std::wstring w = wide(s);
  auto* out = static_cast<LPWSTR>(::CoTaskMemAlloc((w.size() + 1) * sizeof(wchar_t)));
  std::wmemcpy(out, w.c_str(), w.size() + 1);
  return out;
}

// Opens, appends and closes the file for each line, so a test reading the log while the program
// runs finds the lines written so far. Binary mode keeps "\n" from becoming "\r\n". Without the
// variable nothing is logged.
void log_line(const std::string& line) {
  const char* path = std::getenv("VELMORA_STANDIN_WEBVIEW_LOG");
  if (!path) return;
  std::ofstream out(path, std::ios::app | std::ios::binary);
  out << line << "\n";
}

// IUnknown for one interface of a stand-in object.
template <class Stub>
class Unknown : public Stub {
 public:
  explicit Unknown(const IID& iid) : iid_(iid) {}
  // Release() deletes through this base, so the destructor must be virtual for the derived class
  // to drop the references it holds.
  virtual ~Unknown() = default;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    // Only IUnknown and the one interface given to the constructor are answered. A class that
    // serves more interfaces has to override this, as Settings does.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid_)) {
      *out = static_cast<Stub*>(this);
      this->AddRef();
      return S_OK;
    }
    *out = nullptr;
    // COM wants the out pointer null whenever the interface is refused, hence the assignment
    // before this return.
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count is kept in a local because refs_ is gone once the object has deleted itself.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 private:
  IID iid_;
  // The count starts at 1, the reference of whoever called new. A getter that returns a new object
  // passes that reference on without AddRef; code that keeps the object to itself ends with
  // Release.
  std::atomic<ULONG> refs_{1};
};

// Work for later, from the message loop of the thread that called in, as the runtime's
// callbacks arrive.
std::deque<std::function<void()>> g_later;
// Each timer runs whichever task is first in the queue, not the one it was set for, so tasks run
// in the order they were queued. If A is queued with 20 ms and then B with 10 ms, B's timer fires
// first and runs A. The timer is killed first because Windows timers repeat.
void CALLBACK run_later(HWND, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(nullptr, id);
  if (g_later.empty()) return;
  // The task leaves the queue before it runs: it may queue more work, or pump messages and so
  // enter this callback again, and the front must then be the next task.
  auto task = std::move(g_later.front());
  g_later.pop_front();
  task();
}
// The timer has no window, so it belongs to the calling thread and fires only while that thread
// dispatches messages. Windows picks the timer's id itself and passes it to run_later, which needs
// it to stop the timer.
void later(std::function<void()> task, UINT ms = 10) {
  g_later.push_back(std::move(task));
  ::SetTimer(nullptr, 0, ms, &run_later);
}

// ---- event arguments --------------------------------------------------------------------

class Request final : public Unknown<ICoreWebView2WebResourceRequestStub> {
 public:
  explicit Request(std::string uri) : Unknown(IID_ICoreWebView2WebResourceRequest), uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = co_string(uri_);
    return S_OK;
  }

 private:
  std::string uri_;
};

// What the shell answers to an asset request. The status, body and headers are read back by
// View::next_step for the log.
class Response final : public Unknown<ICoreWebView2WebResourceResponseStub> {
 public:
  Response(IStream* content, int status, std::string reason, std::string headers)
      : Unknown(IID_ICoreWebView2WebResourceResponse), status_(status), reason_(std::move(reason)), headers_(std::move(headers)) {
    // The stream is shared with the caller, so it gets a reference of its own, which the
    // destructor returns. A null stream is accepted and means an empty body.
    if (content) {
      content->AddRef();
      content_ = content;
    }
  }
  ~Response() override {
    if (content_) content_->Release();
  }
  HRESULT STDMETHODCALLTYPE get_StatusCode(int* status) override {
    *status = status_;
    return S_OK;
  }
  // Reads the whole stream in blocks of 64 KiB until a read fails or brings nothing: 100000 bytes
  // come as 65536, then 34464, then 0. It leaves the stream's position at the end.
  std::string body() const {
    std::string out;
    if (!content_) return out;
    LARGE_INTEGER zero{};
    // Whoever filled the stream may have left its position at the end, and reading from there
    // would give an empty body.
    content_->Seek(zero, STREAM_SEEK_SET, nullptr);
    char buf[65536];
    ULONG got = 0;
    while (SUCCEEDED(content_->Read(buf, sizeof buf, &got)) && got > 0) out.append(buf, got);
    return out;
  }
  int status_;
  std::string reason_;
  std::string headers_;

 private:
  IStream* content_ = nullptr;
};

// Carries one asset request to the shell's handler and brings the answer back. It owns one
// reference to the request and one to the response, if there is one.
class ResourceArgs final : public Unknown<ICoreWebView2WebResourceRequestedEventArgsStub> {
 public:
  explicit ResourceArgs(std::string uri) : Unknown(IID_ICoreWebView2WebResourceRequestedEventArgs), request_(new Request(std::move(uri))) {}
  ~ResourceArgs() override {
    request_->Release();
    if (response_) response_->Release();
  }
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
    // The caller gets a reference of its own and has to release it; the one made by new stays with
    // this object.
    request_->AddRef();
    *request = request_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override {
    // The new response is referenced before the old one is released, so setting the same object
    // twice cannot destroy it in between. Null takes an earlier answer back.
    if (response) response->AddRef();
    if (response_) response_->Release();
    // The downcast holds for responses made by Environment::CreateWebResourceResponse, which are
    // Response objects. Another implementation of the interface would not fit here.
    response_ = static_cast<Response*>(response);
    return S_OK;
  }
  // Lends the pointer without a reference, so it is good only while these arguments live.
  Response* response() const { return response_; }

 private:
  Request* request_;
  Response* response_ = nullptr;
};

class NavigationArgs final : public Unknown<ICoreWebView2NavigationStartingEventArgsStub> {
 public:
  explicit NavigationArgs(std::string uri) : Unknown(IID_ICoreWebView2NavigationStartingEventArgs), uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = co_string(uri_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
    cancel_ = cancel;
    return S_OK;
  }
  // Set by the shell during the event and read by next_step after it. A handler that does not
  // touch it leaves FALSE, logged as "cancelled=0".
  BOOL cancel_ = FALSE;

 private:
  std::string uri_;
};

class NewWindowArgs final : public Unknown<ICoreWebView2NewWindowRequestedEventArgsStub> {
 public:
  explicit NewWindowArgs(std::string uri) : Unknown(IID_ICoreWebView2NewWindowRequestedEventArgs), uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = co_string(uri_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
    handled_ = handled;
    return S_OK;
  }
  // Works as cancel_ does above: still FALSE after the event when the shell left the new window
  // alone.
  BOOL handled_ = FALSE;

 private:
  std::string uri_;
};

// Both strings reach the shell just as the script has them. The JSON is not parsed or checked
// here, so a script can also send malformed text.
class MessageArgs final : public Unknown<ICoreWebView2WebMessageReceivedEventArgsStub> {
 public:
  MessageArgs(std::string source, std::string json)
      : Unknown(IID_ICoreWebView2WebMessageReceivedEventArgs), source_(std::move(source)), json_(std::move(json)) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override {
    *source = co_string(source_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override {
    *json = co_string(json_);
    return S_OK;
  }

 private:
  std::string source_;
  std::string json_;
};

// ---- the view -----------------------------------------------------------------------------

class Settings final : public Unknown<ICoreWebView2Settings3Stub> {
 public:
  Settings() : Unknown(IID_ICoreWebView2Settings3) {}
  // Settings3 extends Settings2, which extends Settings, so one pointer serves all three and the
  // older two only have to be recognised here. The base class handles the rest.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (IsEqualIID(riid, IID_ICoreWebView2Settings) || IsEqualIID(riid, IID_ICoreWebView2Settings2)) {
      *out = static_cast<ICoreWebView2Settings3*>(this);
      AddRef();
      return S_OK;
    }
    return Unknown::QueryInterface(riid, out);
  }
  // Values are logged and not stored: put_IsZoomControlEnabled(FALSE) leaves the line "setting
  // zoom-control off" and no other effect.
  static HRESULT said(const char* name, BOOL on) {
    log_line(std::string("setting ") + name + (on ? " on" : " off"));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL on) override { return said("zoom-control", on); }
  HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL on) override { return said("status-bar", on); }
  HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL on) override { return said("context-menus", on); }
  HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL on) override { return said("browser-keys", on); }
  HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL on) override {
    log_line(std::string("setting devtools ") + (on ? "on" : "off"));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL on) override {
    log_line(std::string("setting host-objects ") + (on ? "on" : "off"));
    return S_OK;
  }
};

class ProcessFailedArgs final : public Unknown<ICoreWebView2ProcessFailedEventArgsStub> {
 public:
  explicit ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind) : Unknown(IID_ICoreWebView2ProcessFailedEventArgs), kind_(kind) {}
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) override {
    *kind = kind_;
    return S_OK;
  }

 private:
  COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
};

// Script lines run, over every view: a view made again after the browser process ended
// goes on where the last one stopped.
std::size_t g_done = 0;

class Environment;

// Plays the script against the handlers the shell has registered. Each event has one slot, and a
// step whose slot is empty cannot run.
class View final : public Unknown<ICoreWebView2Stub> {
 public:
  explicit View(Environment* env) : Unknown(IID_ICoreWebView2), env_(env) {}
  // handlers_ has one reference for each registration, also for a handler that a later one
  // replaced in its slot.
  ~View() override {
    for (IUnknown* h : handlers_) h->Release();
  }

  // Each call makes a new object and gives its only reference to the caller. That loses nothing,
  // since settings hold no state.
  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override {
    *settings = new Settings();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT) override {
    log_line("filter " + narrow(uri));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* h, EventRegistrationToken* t) override {
    return keep(resource_, h, t);
  }
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* h, EventRegistrationToken* t) override {
    return keep(navigation_, h, t);
  }
  HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* h, EventRegistrationToken* t) override {
    return keep(new_window_, h, t);
  }
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* h, EventRegistrationToken* t) override {
    return keep(message_, h, t);
  }
  HRESULT STDMETHODCALLTYPE add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler* h, EventRegistrationToken* t) override {
    return keep(permission_, h, t);
  }
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* h, EventRegistrationToken* t) override {
    return keep(failed_, h, t);
  }
  // Starts the script from a timer, so Navigate has returned to the shell before the first event
  // arrives.
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    log_line("navigate-to " + narrow(uri));
    later([this] { next_step(); });
    return S_OK;
  }
  // Only logged: a reload does not play the script again.
  HRESULT STDMETHODCALLTYPE Reload() override {
    log_line("reloaded");
    return S_OK;
  }
  // A post to a view whose browser process has ended fails and is not counted, so it does not help
  // a "wait-posted" step along.
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
    if (ended_) {
      log_line("posted to an ended view");
      return E_FAIL;
    }
    ++posted_;
    log_line("posted " + narrow(json));
    return S_OK;
  }

 private:
  template <class H>
  HRESULT keep(H*& slot, H* handler, EventRegistrationToken* token) {
    // The reference goes with the entry in handlers_, while the slot only borrows the pointer. A
    // second handler for the same event takes over the slot.
    handler->AddRef();
    slot = handler;
    handlers_.push_back(handler);
    // The token is the number of registrations so far, so it starts at 1 and no two in one view
    // are alike, whatever their events.
    token->value = static_cast<INT64>(handlers_.size());
    return S_OK;
  }

  // The script's next line, if the test has written it yet.
  bool next_line(std::string& out) {
    const char* path = std::getenv("VELMORA_STANDIN_WEBVIEW_SCRIPT");
    if (!path) return false;
    // The file is opened and read from its start every time, which is how lines appended while the
    // program runs are noticed.
    std::ifstream in(path, std::ios::binary);
    std::string line;
    std::size_t seen = 0;
    while (std::getline(in, line)) {
      // In binary mode a script with Windows line ends keeps its "\r", which would otherwise
      // become part of the step's last word.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) continue;
      // Empty lines are skipped before this count, so they are not steps. With g_done at 2, the
      // first two steps are passed over (seen 0 and 1) and the third is returned.
      if (seen++ == g_done) {
        out = line;
        return true;
      }
    }
    return false;
  }

  void next_step();

  Environment* env_;
  std::vector<IUnknown*> handlers_;
  ICoreWebView2WebResourceRequestedEventHandler* resource_ = nullptr;
  ICoreWebView2NavigationStartingEventHandler* navigation_ = nullptr;
  ICoreWebView2NewWindowRequestedEventHandler* new_window_ = nullptr;
  ICoreWebView2WebMessageReceivedEventHandler* message_ = nullptr;
  ICoreWebView2PermissionRequestedEventHandler* permission_ = nullptr;
  ICoreWebView2ProcessFailedEventHandler* failed_ = nullptr;
  bool ended_ = false;  // its browser process "ended"
  // Static like g_done, so the N of "wait-posted" counts messages over every view in the process
  // and goes on when a view is made again.
  static inline int posted_ = 0;
  int responses_ = 0;
};

class Controller final : public Unknown<ICoreWebView2ControllerStub> {
 public:
  // Makes the view at once and holds its first reference. A caller that took its own through
  // get_CoreWebView2 can keep the view longer than the controller.
  explicit Controller(Environment* env) : Unknown(IID_ICoreWebView2Controller), view_(new View(env)) {}
  ~Controller() override { view_->Release(); }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** view) override {
    view_->AddRef();
    *view = view_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT r) override {
    // Logs the size and not the position: left 10, right 810, top 0, bottom 600 gives "bounds
    // 800x600".
    log_line("bounds " + std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override {
    log_line(std::string("visible ") + (visible ? "1" : "0"));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
    log_line("parent-moved");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Close() override {
    // The view is not released here; that happens when the controller's last reference goes.
    log_line("closed");
    return S_OK;
  }

 private:
  View* view_;
};

class Environment final : public Unknown<ICoreWebView2EnvironmentStub> {
 public:
  Environment() : Unknown(IID_ICoreWebView2Environment) {}
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(HWND parent,
                                                         ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    log_line(std::string("controller parent-is-window ") + (::IsWindow(parent) ? "1" : "0"));
    // The work runs after this call has returned, so the handler and this environment each need a
    // reference until then. The task gives both back at its end.
    handler->AddRef();
    AddRef();
    later([this, handler] {
      auto* controller = new Controller(this);
      handler->Invoke(S_OK, controller);
      // Gives up the creator's reference. The controller lives on only if the handler took one of
      // its own during Invoke.
      controller->Release();
      handler->Release();
      Release();
    });
    return S_OK;
  }
  // The new response's first reference goes to the caller, who still holds it after put_Response
  // has taken another.
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                                      ICoreWebView2WebResourceResponse** response) override {
    *response = new Response(content, status, narrow(reason), narrow(headers));
    return S_OK;
  }
};

// Runs one step, counts it and queues itself for the next, so the shell's message loop gets a turn
// between steps. The events are raised by direct calls, so whatever the handler decided can be
// read as soon as Invoke returns.
void View::next_step() {
  std::string step;
  if (!next_line(step)) {
    // No line yet: look again in 20 ms, since the test may still add one. g_done stays as it is.
    later([this] { next_step(); }, 20);
    return;
  }
  std::istringstream words(step);
  std::string verb;
  words >> verb;
  std::string rest;
  std::getline(words, rest);
  // getline leaves the space that followed the verb. Only that one is removed; further spaces
  // belong to the argument.
  if (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
  if (verb == "wait-posted") {
    // Waiting does not count the step, so the same line is read again on the next turn. With
    // "wait-posted 3" and two messages posted it waits; with three or more it goes on at once.
    if (posted_ < std::stoi(rest)) {
      later([this] { next_step(); }, 20);
      return;
    }
  } else if (verb == "request" && resource_) {
    auto* args = new ResourceArgs(rest);
    resource_->Invoke(this, args);
    // The answer has to be set by the time Invoke returns. Otherwise the request is logged as
    // "none".
    if (Response* r = args->response()) {
      const std::string file = std::string(std::getenv("VELMORA_STANDIN_WEBVIEW_LOG")) + ".body" + std::to_string(++responses_);
      // The body may be binary or span many lines, so it goes to a file of its own and the log
      // names that file: the first response of a view ends in ".body1".
      std::ofstream(file, std::ios::binary) << r->body();
      std::string headers = r->headers_;
      // Headers are separated by "\r\n", which would break the one-line log entry: "A: 1\r\nB: 2"
      // is logged as "A: 1| B: 2".
      for (auto& c : headers) {
        if (c == '\r') c = '|';
        if (c == '\n') c = ' ';
      }
      log_line("response " + rest + " " + std::to_string(r->status_) + " body=" + file + " headers=" + headers);
    } else {
      log_line("response " + rest + " none");
    }
    args->Release();
  } else if (verb == "navigate" && navigation_) {
    auto* args = new NavigationArgs(rest);
    navigation_->Invoke(this, args);
    // The decision is read before the arguments are released, since that may destroy them.
    log_line("navigation " + rest + " cancelled=" + (args->cancel_ ? "1" : "0"));
    args->Release();
  } else if (verb == "new-window" && new_window_) {
    auto* args = new NewWindowArgs(rest);
    new_window_->Invoke(this, args);
    log_line("new-window " + rest + " handled=" + (args->handled_ ? "1" : "0"));
    args->Release();
  } else if (verb == "process-failed" && failed_) {
    // Any word other than the first three, a misspelt one included, ends up as the GPU process.
    const COREWEBVIEW2_PROCESS_FAILED_KIND kind = rest == "browser"        ? COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED
                                                  : rest == "render"       ? COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED
                                                  : rest == "unresponsive" ? COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE
                                                                           : COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED;
    // Set before the handler runs, so that a message the shell posts from inside the handler
    // already fails.
    if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) ended_ = true;
    auto* args = new ProcessFailedArgs(kind);
    failed_->Invoke(this, args);
    args->Release();
  } else if (verb == "message" && message_) {
    // Splits at the first space, so the JSON may hold spaces itself. Without a space the whole
    // text is the source and the JSON is empty.
    const auto space = rest.find(' ');
    auto* args = new MessageArgs(rest.substr(0, space), space == std::string::npos ? "" : rest.substr(space + 1));
    message_->Invoke(this, args);
    args->Release();
  } else {
    // Reached by an unknown verb and by an event the shell has no handler for. The step still
    // counts as done and the script goes on.
    log_line("cannot run step: " + step);
  }
  ++g_done;
  // Numbers steps from 1 over all views, so a test can wait for a given line to have been played.
  log_line("step " + std::to_string(g_done) + " done");
  // An ended view plays no more of the script: the next view does.
  if (!ended_) later([this] { next_step(); });
}

}  // namespace

// The entry point the shell looks up in the loader. A failure comes back as the return value and
// the handler is not called; on success the handler is called later, from the message loop.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
    CreateCoreWebView2EnvironmentWithOptions(PCWSTR browser_folder, PCWSTR data_folder, ICoreWebView2EnvironmentOptions*,
                                             ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  log_line("environment browser-folder=" + narrow(browser_folder) + " data-folder=" + narrow(data_folder));
  // The process's own environment as it is now, as the real loader reads it (the C
  // runtime's copy is the one from the start).
  wchar_t arguments[512] = {};
  // Returns 0 for a variable that is unset or empty, and the size needed, at least 512, for a
  // value that does not fit. Both are logged as "(none)"; up to 511 characters are logged in full.
  const DWORD n = ::GetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", arguments, 512);
  log_line("environment-arguments " + (n > 0 && n < 512 ? narrow(arguments) : std::string("(none)")));
  const char* fail = std::getenv("VELMORA_STANDIN_WEBVIEW_FAIL");
  if (fail && std::string(fail) == "1") return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  const char* missing_while = std::getenv("VELMORA_STANDIN_WEBVIEW_MISSING_WHILE");
  // Looked up on every call, so once the test has removed the file the next attempt succeeds
  // within the same process.
  if (missing_while && ::GetFileAttributesA(missing_while) != INVALID_FILE_ATTRIBUTES) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  handler->AddRef();
  later([handler] {
    auto* env = new Environment();
    handler->Invoke(S_OK, env);
    // As with the controller, the environment stays alive only if the handler kept a reference.
    env->Release();
    handler->Release();
  });
  return S_OK;
}
