#pragma once
// The part of a desktop shell that is the same for every toolkit: the page bridge (one reply
// per request, events held for a loading page, the origin check, a new generation for every
// page and every navigation), what tray and shortcut actions do (also while no page is
// there), the ShellPort the back-end calls, the "cannot start" loop and the run sequence.
// A toolkit supplies only primitives, through ShellHost, ShellRun and StartupStopHost;
// docs/shell.md is the contract a shell implements.
#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/dispatcher.h"
#include "app/shell_port.h"
#include "app/shell_reactions.h"
#include "app/startup.h"
#include "base/app_error.h"
#include "base/expected.h"
#include "base/json.h"
#include "shell/bridge_protocol.h"
#include "shell/shell_operations.h"

namespace velmora {
class WorkerPool;

namespace shell {

using UiTask = std::move_only_function<void()>;

// The toolkit's primitives. "UI thread" is the one thread that may touch the window, the
// page, the tray and the shortcuts; the core calls those methods only there.
class ShellHost : public ShellOperationHost {
 public:
  // Any thread: runs `task` on the UI thread, at once when already there.
  virtual void run_on_ui(UiTask task) = 0;

  // ---- the page's transport
  // Any thread: an event as the page's transport carries it.
  [[nodiscard]] virtual std::string event_text(std::string_view name, const json& payload) const = 0;
  // UI thread, a page present: hands one event's text to the page.
  virtual void post_event(const std::string& text) = 0;
  // Whether a request from the page at `uri` comes from the app's own page.
  [[nodiscard]] virtual bool is_own_page(std::string_view uri) const = 0;

  // ---- window (UI thread; show_window is ShellOperationHost's)
  virtual void hide_window() = 0;
  // nullopt when the window cannot be asked.
  [[nodiscard]] virtual std::optional<bool> window_visible() = 0;
  // Ends the event loop with this exit status.
  virtual void quit(int code) = 0;

  // ---- tray and shortcuts
  virtual void refresh_tray() = 0;                  // UI thread
  virtual ShortcutBackend& shortcut_backend() = 0;  // UI thread
  // Any thread: ShellPort's global_shortcuts_available and global_shortcut_states.
  [[nodiscard]] virtual std::optional<bool> shortcuts_available() const = 0;
  [[nodiscard]] virtual std::vector<std::pair<std::string, std::optional<bool>>> shortcut_states() const = 0;
};

class ShellCore final : public ShellPort {
 public:
  // Hands one reply envelope to the page that asked, in the shell's transport (UI thread).
  // Dropped unrun when that page has gone or navigated since.
  using Deliver = std::move_only_function<void(const json& envelope)>;
  // Runs a back-end command; false when no command has that name.
  using CommandRunner = std::function<bool(CommandRequest)>;

  struct Options {
    bool debug = false;  // log requests, replies and events (VELMORA_DEBUG_BRIDGE)
    // Runs the back-end's commands; the dispatcher when not given.
    CommandRunner command = nullptr;
  };

  // One request's reply: answers exactly once, from any thread, and answers with an error
  // when it is dropped unanswered.
  class Reply {
   public:
    Reply(ShellCore& core, std::uint64_t generation, std::string cmd, Deliver deliver)
        : core_(core), generation_(generation), cmd_(std::move(cmd)), deliver_(std::move(deliver)) {}
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    ~Reply();
    void answer(json envelope);
    [[nodiscard]] const std::string& cmd() const { return cmd_; }

   private:
    ShellCore& core_;
    std::uint64_t generation_;
    std::string cmd_;
    Deliver deliver_;
    std::atomic<bool> answered_{false};
  };
  using ReplyPtr = std::shared_ptr<Reply>;

  ShellCore(AppCtx& ctx, WorkerPool& pool, ShellHost& host, Options options);
  ShellCore(const ShellCore&) = delete;
  ShellCore& operator=(const ShellCore&) = delete;

  // ---- the page (UI thread)
  // A page was built (true) or has gone (false). Events held so far are dropped: a new page
  // reads the current state itself.
  void set_page(bool present);
  // The page starts loading a document again (a navigation or a reload): replies to the
  // document before it are dropped, and events wait until the new one talks.
  void page_loading();
  // One request from the page at `source`. The first one from the app's own page after a
  // load makes the page ready and releases the held events; a foreign one is refused first.
  void on_request(Result<BridgeCall> call, std::string_view source, Deliver deliver);
  [[nodiscard]] bool page_ready() const { return page_present_ && page_ready_; }

  // ---- outside the page (UI thread)
  void on_menu_item(const std::string& id);
  void on_icon_click();
  void on_shortcut(std::string_view name, bool pressed);
  // The stored preference's shortcuts, as at start-up.
  void apply_stored_shortcuts();

  // ---- ShellPort (any thread)
  void emit_event(const std::string& name, const json& payload) override;
  void refresh_tray_menu() override;
  void apply_global_shortcuts(bool enabled) override;
  [[nodiscard]] std::optional<bool> global_shortcuts_available() const override { return host_.shortcuts_available(); }
  [[nodiscard]] std::vector<std::pair<std::string, std::optional<bool>>> global_shortcut_states() const override {
    return host_.shortcut_states();
  }
  void show_main_window() override;
  void spawn_background(std::function<void()> work) override;

  static constexpr std::size_t kHeldEvents = 16;

 private:
  void perform(const ShellReaction& r);
  // A tray launch or "launch-last" while no page is there to carry it out: launched here.
  bool launch_without_page(const ShellReaction& r);
  [[nodiscard]] bool run_command(CommandRequest request);

  AppCtx& ctx_;
  WorkerPool& pool_;
  ShellHost& host_;
  Options options_;
  bool page_present_ = false;
  bool page_ready_ = false;
  std::uint64_t generation_ = 0;
  std::deque<std::string> held_events_;
};

// ---- the run sequence ---------------------------------------------------------------------

// The steps of a shell's run; each may fail with what is shown to the user.
class ShellRun {
 public:
  virtual ~ShellRun() = default;
  // The window and (unless started hidden) the page.
  [[nodiscard]] virtual Status build() = 0;
  // Tray, close-to-tray and the rest the toolkit needs before its loop.
  [[nodiscard]] virtual Status set_up() = 0;
  // The event loop until quit; its exit status.
  virtual int run_loop() = 0;
};

// Builds, applies the stored shortcuts, sets up and runs the loop. A step that fails is a
// fatal stop ("failed to run Velmora desktop shell", status 101). The shell object is kept
// alive until the process ends: worker threads may still hold replies into it.
[[nodiscard]] int run_shell(std::unique_ptr<ShellRun> shell, ShellCore& core);

// ---- the start-up's stop ------------------------------------------------------------------

class StartupStopHost {
 public:
  enum class Answer : std::uint8_t { OpenFolder, KeepCopy, Quit };
  virtual ~StartupStopHost() = default;
  // Shows why the start-up stops (and `note`, why the last answer could not be carried out)
  // and waits for the user. OpenFolder and KeepCopy are offered only for a damaged file;
  // nullopt when nothing can be shown (no display).
  [[nodiscard]] virtual std::optional<Answer> ask(const StartupStop& stop, const std::string& note) = 0;
  // Opens the file manager on `folder`; the question is asked again afterwards.
  virtual void reveal_folder(const std::filesystem::path& folder) = 0;
};

using StartBackend = std::function<Expected<std::unique_ptr<AppCtx>, StartupStop>()>;

// Starts the back-end; while it stops on a damaged list, asks the user: open its folder
// (then asks again), keep a copy and start empty (a copy that cannot be made is said in
// the note of the next question), or quit. The stop that ends it when the user quits or
// nothing can be shown.
[[nodiscard]] Expected<std::unique_ptr<AppCtx>, StartupStop> start_backend_asking(StartupStopHost& host,
                                                                                  const StartBackend& start = start_backend);
// The same, ending the process with the stop's reason (status 101) when it has to.
[[nodiscard]] std::unique_ptr<AppCtx> start_backend_or_explain_with(StartupStopHost& host);

}  // namespace shell
}  // namespace velmora
