// The shell core that every desktop shell runs, driven through a host that records what it
// is asked to do: one reply per request, events held until the page talks, the origin
// check, documents replaced by a reload, tray and shortcut actions with and without a page,
// the start-up's "cannot start" loop and the run sequence.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/app_ctx.h"
#include "app/tray_model.h"
#include "base/worker_pool.h"
#include "shell/shell_core.h"
#include "shell/update_service.h"
#include "support/make_ctx.h"
#include "support/temp_home.h"

namespace velmora::shell {
namespace {

namespace fs = std::filesystem;
using velmora::testing::TempHome;

// Drives ShellCore without a toolkit, from a bridge message to its reply. The recording host
// queues work meant for the UI thread and logs what it is asked to do, while the fixture plays the
// command back end. The helpers request, call and emit drain that queue themselves; a test that
// calls the core directly has to drain it before queued effects show in the log. Taking the log
// also empties it, so each check sees only what is new. The last tests run run_shell and
// start_backend_asking against scripted partners in the same way.
constexpr std::string_view kOwnPage = "app://own/index.html";
constexpr std::string_view kForeignPage = "https://elsewhere.example/";

class RecordingBackend final : public ShortcutBackend {
 public:
  void unregister_all() override { log.emplace_back("unregister all"); }
  bool register_chord(const GlobalShortcut& s) override {
    log.push_back("register " + std::string(s.name));
    return true;
  }
  // Kept apart from the host's log, so the order of registrations can be checked without window
  // and tray entries in between.
  std::vector<std::string> log;
};

// Everything the core asks of a toolkit, in order. Work for the UI thread waits in a queue
// until the test runs it, as a main loop would.
class RecordingHost final : public ShellHost {
 public:
  RecordingHost() : updates_(UpdaterSettings{}) {}

  void run_on_ui(UiTask task) override { ui_tasks.push_back(std::move(task)); }
  void drain() {
    while (!ui_tasks.empty()) {
      // The task is moved out and its slot removed before it runs, because it may queue more work;
      // such work is run by this same loop.
      UiTask task = std::move(ui_tasks.front());
      ui_tasks.pop_front();
      task();
    }
  }
  [[nodiscard]] std::string event_text(std::string_view name, const json& payload) const override {
    // An event named e5 with payload 1 becomes "e5 1" and is logged by post_event as "event e5 1".
    return std::string(name) + " " + payload.dump();
  }
  void post_event(const std::string& text) override { log.push_back("event " + text); }
  [[nodiscard]] bool is_own_page(std::string_view uri) const override { return uri.starts_with("app://own/"); }
  void hide_window() override { log.emplace_back("hide"); }
  [[nodiscard]] std::optional<bool> window_visible() override { return visible; }
  void quit(int code) override { log.push_back("quit " + std::to_string(code)); }
  void refresh_tray() override { log.emplace_back("tray"); }
  ShortcutBackend& shortcut_backend() override { return backend; }
  [[nodiscard]] std::optional<bool> shortcuts_available() const override { return true; }
  [[nodiscard]] std::vector<std::pair<std::string, std::optional<bool>>> shortcut_states() const override {
    return {{"toggle-app", true}, {"launch-last", false}};
  }

  void show_window() override { log.emplace_back("show"); }
  [[nodiscard]] Status write_clipboard(const std::string& text) override {
    log.push_back("clipboard " + text);
    return {};
  }
  void exit_soon(int code) override { log.push_back("exit " + std::to_string(code)); }
  // Fails every time, which gives the restart_app case its error envelope and leaves the test
  // process running.
  [[nodiscard]] Status restart_soon() override { return fail(AppError::of<Err::RestartProgramMissing>()); }
  void choose_folder(const std::string& title, Answer answer) override {
    log.push_back("choose " + title);
    answer(ok_envelope(nullptr));
  }
  // Runs the work inside the call, so a test has no thread to wait for.
  void run_in_background(std::function<void()> work) override { work(); }
  UpdateService& updates() override { return updates_; }

  std::deque<UiTask> ui_tasks;
  std::vector<std::string> log;
  // Set by the tests alone: show_window and hide_window only log and do not change it. An empty
  // value stands for a window whose state cannot be asked.
  std::optional<bool> visible = false;
  RecordingBackend backend;

 private:
  UpdateService updates_;
};

// A context on a temporary home, a recording host, and a core whose back-end commands are
// recorded and answered (or kept unanswered) by the test.
class ShellCoreTest : public ::testing::Test {
 protected:
  // The command hook captures this while commands and held, declared after core_, do not exist
  // yet, so it must not be called before the constructor has finished. On the way out those two go
  // first, and the held responders are destroyed while the core still exists.
  ShellCoreTest()
      : ctx_(velmora::testing::make_ctx(home_)),
        core_(*ctx_, pool_, host_, {.command = [this](CommandRequest request) { return run(std::move(request)); }}) {}

  bool run(CommandRequest request) {
    // False tells the core that the name is unknown. It returns before the push below, so such a
    // name never appears in commands.
    if (request.name == "no_such_command") return false;
    commands.push_back(request.name + " " + request.args.dump());
    if (request.name == "echo") {
      request.respond(velmora::Reply(true, request.args, ""));
    } else if (request.name == "answer_twice") {
      request.respond(velmora::Reply(true, 1, ""));
      request.respond(velmora::Reply(true, 2, ""));
    } else if (request.name == "held") {
      // Moving the responder out keeps the request open after this function returns; left in the
      // request, it would be destroyed here and count as a command without a reply.
      held.push_back(std::move(request.respond));
    }
    // any other name: the handler drops its reply unanswered
    return true;
  }

  // A request from `source`, its reply recorded as "reply N ENVELOPE" when delivered.
  void request(int n, std::string_view message, std::string_view source = kOwnPage) {
    core_.on_request(parse_bridge_request(message), source,
                     [this, n](const json& envelope) { host_.log.push_back("reply " + std::to_string(n) + " " + envelope.dump()); });
    // Drained at once, so a command answered inside run has its reply in the log when this
    // returns.
    host_.drain();
  }
  void call(int n, std::string_view cmd, std::string_view source = kOwnPage) {
    // For cmd "echo" this builds {"cmd": "echo", "args": {"x": 1}}, which is why the echoed
    // replies below read {"ok":{"x":1}}.
    request(n, R"({"cmd": ")" + std::string(cmd) + R"(", "args": {"x": 1}})", source);
  }
  void emit(const std::string& name) {
    core_.emit_event(name, json(1));
    host_.drain();
  }
  std::vector<std::string> take_log() { return std::exchange(host_.log, {}); }

  TempHome home_;
  std::unique_ptr<AppCtx> ctx_;
  WorkerPool pool_;
  RecordingHost host_;
  ShellCore core_;
  std::vector<std::string> commands;
  std::vector<std::function<void(velmora::Reply)>> held;
};

TEST_F(ShellCoreTest, EveryRequestGetsExactlyOneReply) {
  core_.set_page(true);
  struct Case {
    std::string message;
    std::string reply;
  };
  const std::vector<Case> cases{
      {R"({"cmd": "echo", "args": {"a": "b"}})", R"({"ok":{"a":"b"}})"},
      {R"({"cmd": "answer_twice"})", R"({"ok":1})"},
      {R"({"cmd": "dropped"})", R"({"err":"command dropped ended without a reply","code":"no-reply","params":["dropped"]})"},
      {R"({"cmd": "no_such_command"})",
       R"({"err":"Command no_such_command not found","code":"unknown-command","params":["no_such_command"]})"},
      {R"({"cmd": 5})",
       R"({"err":"invalid bridge request: missing string cmd","code":"invalid-bridge-request","params":["missing string cmd"]})"},
      {R"({"cmd": "copy_text", "args": {"text": "hi"}})", R"({"ok":null})"},
      {R"({"cmd": "restart_app"})",
       R"({"err":"cannot restart Velmora: its program file was not found","code":"restart-program-missing","params":[]})"},
  };
  int n = 0;
  for (const auto& c : cases) {
    request(++n, c.message);
    std::vector<std::string> replies;
    for (const auto& line : take_log()) {
      // Other effects share the log, for example "clipboard hi" from copy_text, so only the reply
      // lines are counted.
      if (line.starts_with("reply ")) replies.push_back(line);
    }
    ASSERT_EQ(replies.size(), 1u) << c.message;
    EXPECT_EQ(replies[0], "reply " + std::to_string(n) + " " + c.reply) << c.message;
  }
  // Three of the seven messages are recorded here. copy_text and restart_app were answered without
  // the hook, the numeric cmd never became a command, and the hook turned no_such_command away
  // before recording it.
  EXPECT_EQ(commands, (std::vector<std::string>{R"(echo {"a":"b"})", "answer_twice {}", "dropped {}"}));
}

TEST_F(ShellCoreTest, ARepliedLaterRequestIsAnsweredFromAnyMomentOnce) {
  core_.set_page(true);
  call(1, "held");
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(take_log(), std::vector<std::string>{});
  // The reply is a failure, so its null value does not show; the envelope carries the text, the
  // code and the params.
  velmora::Reply busy(false, nullptr, "busy");
  busy.code = "profile-busy";
  busy.params = json::array({"A"});
  held[0](std::move(busy));
  host_.drain();
  EXPECT_EQ(take_log(), std::vector<std::string>{R"(reply 1 {"err":"busy","code":"profile-busy","params":["A"]})"});
}

TEST_F(ShellCoreTest, EventsWaitForTheLoadingPageAndOnlyTheLatestFewAreKept) {
  emit("before-any-page");  // no page: dropped, it reads the state when it is built
  core_.set_page(true);
  // Twenty has to be more than kHeldEvents, or nothing would be pushed out and the loop below
  // would start at a negative number.
  for (int i = 0; i < 20; ++i) emit("e" + std::to_string(i));
  EXPECT_EQ(take_log(), std::vector<std::string>{});
  EXPECT_FALSE(core_.page_ready());

  // The page's first request is what marks it ready: the held events go out first, oldest to
  // newest, and then the reply.
  call(1, "echo");
  std::vector<std::string> expected;
  // With a limit of 8, for example, this would run from e12 to e19. The cast keeps the subtraction
  // signed.
  for (int i = 20 - static_cast<int>(ShellCore::kHeldEvents); i < 20; ++i) expected.push_back("event e" + std::to_string(i) + " 1");
  expected.emplace_back(R"(reply 1 {"ok":{"x":1}})");
  EXPECT_EQ(take_log(), expected);
  EXPECT_TRUE(core_.page_ready());

  emit("after");
  EXPECT_EQ(take_log(), std::vector<std::string>{"event after 1"});

  // Taking the page away returns the core to dropping events, so the next page gets its reply and
  // no "page-gone".
  core_.set_page(false);
  emit("page-gone");
  core_.set_page(true);
  call(2, "echo");
  EXPECT_EQ(take_log(), std::vector<std::string>{R"(reply 2 {"ok":{"x":1}})"});
}

TEST_F(ShellCoreTest, AForeignPageIsRefusedBeforeItCanTakeTheHeldEvents) {
  core_.set_page(true);
  emit("for-the-app");
  call(1, "echo", kForeignPage);
  // The origin is checked before the message's form: this text would be an invalid request from
  // the own page, but here it is refused, with "?" in place of the name it lacks.
  request(2, "not json", kForeignPage);
  EXPECT_EQ(take_log(),
            (std::vector<std::string>{
                R"(reply 1 {"err":"Command echo is not available to this page","code":"command-not-allowed","params":["echo"]})",
                R"(reply 2 {"err":"Command ? is not available to this page","code":"command-not-allowed","params":["?"]})"}));
  EXPECT_TRUE(commands.empty());
  // A refused request must not mark the page ready, or the held event would have gone to the
  // foreign page.
  EXPECT_FALSE(core_.page_ready());

  // The event was neither lost nor delivered early, and the first request from the own page
  // releases it.
  call(3, "echo");
  EXPECT_EQ(take_log(), (std::vector<std::string>{"event for-the-app 1", R"(reply 3 {"ok":{"x":1}})"}));
}

TEST_F(ShellCoreTest, AReloadDropsTheOldDocumentsRepliesAndHoldsEventsForTheNewOne) {
  core_.set_page(true);
  call(1, "held");  // the old document's request 1, still running
  ASSERT_EQ(held.size(), 1u);
  emit("old");
  EXPECT_EQ(take_log(), std::vector<std::string>{"event old 1"});

  core_.page_loading();  // F5: the new document numbers its requests from 1 again
  emit("while-loading");
  EXPECT_EQ(take_log(), std::vector<std::string>{});
  // This request stays unanswered, yet its arrival alone marks the new document ready and releases
  // the held event.
  call(1, "held");
  ASSERT_EQ(held.size(), 2u);
  EXPECT_EQ(take_log(), std::vector<std::string>{"event while-loading 1"});

  // Both open requests carry the number 1, so the number cannot tell them apart. Delivered, this
  // reply would settle the new document's request with the old one's result.
  held[0](velmora::Reply(true, "stale", ""));
  host_.drain();
  EXPECT_EQ(take_log(), std::vector<std::string>{});
  held[1](velmora::Reply(true, "fresh", ""));
  host_.drain();
  EXPECT_EQ(take_log(), std::vector<std::string>{R"(reply 1 {"ok":"fresh"})"});
}

TEST_F(ShellCoreTest, TrayAndShortcutsWithoutAPageLaunchDirectlyAndWithOneTellThePage) {
  const std::string launch_a = std::string(kTrayLaunchPrefix) + "profile-a";
  // No page: the tray's launch is carried out here; the window is still shown, no event.
  core_.on_menu_item(launch_a);
  host_.drain();
  EXPECT_EQ(commands, std::vector<std::string>{R"(launch_profile {"id":"profile-a"})"});
  EXPECT_EQ(take_log(), std::vector<std::string>{"show"});
  // "launch-last" with nothing launched yet: nothing to launch, the window shows.
  core_.on_shortcut("launch-last", true);
  host_.drain();
  EXPECT_EQ(commands.size(), 1u);
  EXPECT_EQ(take_log(), std::vector<std::string>{"show"});
  // A page loading but silent is not ready either.
  core_.set_page(true);
  core_.on_menu_item(launch_a);
  host_.drain();
  // The second launch is again carried out by the core; sent as an event, it would only have been
  // held for a page that may never ask.
  EXPECT_EQ(commands.size(), 2u);
  take_log();

  // A ready page gets the action as an event, and the core launches nothing itself.
  call(1, "echo");
  take_log();
  // Forgets the echo and the two launches above, so any entry found below would be a launch by the
  // core itself.
  commands.clear();
  core_.on_menu_item(launch_a);
  core_.on_shortcut("toggle-app", true);
  core_.on_shortcut("toggle-app", false);  // releases do nothing
  host_.drain();
  EXPECT_EQ(commands, std::vector<std::string>{});
  EXPECT_EQ(take_log(), (std::vector<std::string>{"show", R"(event tray-action {"kind":"launch-profile","payload":"profile-a"})", "show",
                                                  R"(event global-shortcut "toggle-app")"}));
}

TEST_F(ShellCoreTest, TheIconTogglesTheWindowAndQuitEndsTheLoop) {
  host_.visible = true;
  core_.on_icon_click();
  host_.visible = false;
  core_.on_icon_click();
  host_.visible = std::nullopt;  // cannot be asked: shown
  core_.on_icon_click();
  core_.on_menu_item(std::string(kTrayQuitId));
  core_.on_menu_item("tray-unknown");
  host_.drain();
  // The quit stands before both shows although it was asked for last: hide and quit reach the host
  // at once, while showing waits in the queue for the drain. The unknown menu id leaves no entry.
  EXPECT_EQ(take_log(), (std::vector<std::string>{"hide", "quit 0", "show", "show"}));
}

TEST_F(ShellCoreTest, ThePortReachesTheToolkitOnItsThread) {
  core_.refresh_tray_menu();
  // False only clears what was registered, so the backend logs "unregister all" and no
  // registration after it.
  core_.apply_global_shortcuts(false);
  core_.show_main_window();
  EXPECT_EQ(take_log(), std::vector<std::string>{});  // nothing before the UI thread runs it
  host_.drain();
  EXPECT_EQ(take_log(), (std::vector<std::string>{"tray", "show"}));
  EXPECT_EQ(host_.backend.log, std::vector<std::string>{"unregister all"});
  EXPECT_EQ(core_.global_shortcuts_available(), true);
  EXPECT_EQ(core_.global_shortcut_states().size(), 2u);
}

// ---- the run sequence ---------------------------------------------------------------------

class RecordingRun final : public ShellRun {
 public:
  RecordingRun(std::vector<std::string>& log, Status build, Status set_up)
      : log_(log), build_(std::move(build)), set_up_(std::move(set_up)) {}
  Status build() override {
    log_.emplace_back("build");
    return build_;
  }
  Status set_up() override {
    log_.emplace_back("set up");
    return set_up_;
  }
  int run_loop() override {
    log_.emplace_back("loop");
    // An arbitrary value that run_shell has to hand back unchanged as its own result.
    return 7;
  }

 private:
  // A reference, because run_shell takes ownership of this object; the test reads the steps from
  // its own vector after the object is gone.
  std::vector<std::string>& log_;
  Status build_;
  Status set_up_;
};

TEST_F(ShellCoreTest, TheRunSequenceBuildsAppliesTheShortcutsSetsUpAndRuns) {
  std::vector<std::string> steps;
  EXPECT_EQ(run_shell(std::make_unique<RecordingRun>(steps, Status{}, Status{}), core_), 7);
  EXPECT_EQ(steps, (std::vector<std::string>{"build", "set up", "loop"}));
  // The stored preference (on by default), applied between the two.
  EXPECT_EQ(host_.backend.log, (std::vector<std::string>{"unregister all", "register toggle-app", "register launch-last"}));
}

TEST_F(ShellCoreTest, AShellThatCannotBeBuiltOrSetUpIsAFatalStop) {
  std::vector<std::string> steps;
  // The statement runs in a child process, so the exit does not end the test run and steps stays
  // empty here. The text is a pattern matched against standard error, hence the escaped brackets.
  EXPECT_EXIT(
      (void)run_shell(std::make_unique<RecordingRun>(steps, fail(AppError::of<Err::MainWindowFailed>("no display")), Status{}), core_),
      ::testing::ExitedWithCode(101), "failed to run Velmora desktop shell: cannot create the main window \\(no display\\)");
  EXPECT_EXIT((void)run_shell(std::make_unique<RecordingRun>(steps, Status{}, fail(AppError::of<Err::TrayIconFailed>())), core_),
              ::testing::ExitedWithCode(101), "failed to run Velmora desktop shell: cannot create the tray icon");
}

// ---- the start-up's stop ------------------------------------------------------------------

// Answers from a script and records each question.
class ScriptedStopHost final : public StartupStopHost {
 public:
  explicit ScriptedStopHost(std::vector<std::optional<Answer>> answers) : answers_(std::move(answers)) {}
  std::optional<Answer> ask(const StartupStop& stop, const std::string& note) override {
    log.push_back("ask " + stop.damaged_file.filename().string() + (note.empty() ? "" : " / " + note));
    // When the script runs out the answer is Quit, so a loop that asks too often ends and shows
    // its extra question in the log instead of running forever.
    if (answers_.empty()) return Answer::Quit;
    auto a = answers_.front();
    answers_.erase(answers_.begin());
    return a;
  }
  void reveal_folder(const fs::path& folder) override { log.push_back("reveal " + folder.filename().string()); }
  std::vector<std::string> log;

 private:
  std::vector<std::optional<Answer>> answers_;
};

using A = StartupStopHost::Answer;

// A start-up that stops on `damaged` (or for another reason, when empty) as long as that
// file is there (or always), and starts once it is gone.
struct StopWhileDamaged {
  fs::path damaged;
  TempHome& home;
  // A pointer, so that the const call operator can count and copies of this object share the
  // test's counter.
  int* starts;
  bool always = false;
  Expected<std::unique_ptr<AppCtx>, StartupStop> operator()() const {
    ++*starts;
    if (!always && !damaged.empty() && !fs::exists(damaged)) return velmora::testing::make_ctx(home);
    return Unexpected<StartupStop>(StartupStop{"cannot read the profile list", "not JSON", damaged});
  }
};

fs::path damaged_list(const fs::path& folder) {
  fs::create_directories(folder);
  const fs::path file = folder / "profiles.json";
  // The temporary stream closes at the end of this statement, so the text is on disk before a
  // start-up looks at the file.
  std::ofstream(file) << "{ not json";
  return file;
}

TEST(StartupStopLoop, OpenFolderAsksAgainAndKeepingACopyStartsEmpty) {
  TempHome home;
  const fs::path file = damaged_list(home.root() / "store");
  int starts = 0;
  ScriptedStopHost host({A::OpenFolder, A::OpenFolder, A::KeepCopy});
  auto started = start_backend_asking(host, StopWhileDamaged{file, home, &starts});
  ASSERT_TRUE(started.has_value());
  EXPECT_NE(*started, nullptr);
  EXPECT_EQ(host.log,
            (std::vector<std::string>{"ask profiles.json", "reveal store", "ask profiles.json", "reveal store", "ask profiles.json"}));
  // One start at the beginning and one after the copy; opening the folder only asks again and does
  // not retry.
  EXPECT_EQ(starts, 2);
  // The damaged file is kept beside itself, never deleted.
  int copies = 0;
  for (const auto& entry : fs::directory_iterator(file.parent_path())) {
    if (entry.path().filename().string().starts_with("profiles.json.damaged-")) ++copies;
  }
  EXPECT_EQ(copies, 1);
}

TEST(StartupStopLoop, ACopyThatCannotBeMadeIsSaidAndAskedAgain) {
  TempHome home;
  // Nothing at that path: the rename fails, the start-up keeps stopping.
  const fs::path file = home.root() / "gone" / "profiles.json";
  int starts = 0;
  ScriptedStopHost host({A::KeepCopy, A::Quit});
  // Without always, the missing file would count as repaired and the first start would succeed.
  auto started = start_backend_asking(host, StopWhileDamaged{file, home, &starts, /*always=*/true});
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error().damaged_file, file);
  ASSERT_EQ(host.log.size(), 2u);
  EXPECT_EQ(host.log[0], "ask profiles.json");
  EXPECT_TRUE(host.log[1].starts_with("ask profiles.json / The copy could not be made: ")) << host.log[1];
  // The start-up is tried again even though the copy failed, and the failure's text comes along as
  // the note of the second question.
  EXPECT_EQ(starts, 2);
}

TEST(StartupStopLoop, QuitNoDisplayOrNothingToSetAsideEndWithTheStop) {
  TempHome home;
  struct Case {
    std::optional<A> answer;
    bool damaged;
  };
  // The last two cases have no damaged file, so there is nothing to copy and no folder to open,
  // and both answers end the loop as Quit does.
  for (const Case& c : std::vector<Case>{{A::Quit, true}, {std::nullopt, true}, {A::KeepCopy, false}, {A::OpenFolder, false}}) {
    const fs::path file = c.damaged ? damaged_list(home.root() / "store") : fs::path();
    int starts = 0;
    ScriptedStopHost host({c.answer});
    auto started = start_backend_asking(host, StopWhileDamaged{file, home, &starts});
    ASSERT_FALSE(started.has_value());
    EXPECT_EQ(started.error().message, "cannot read the profile list");
    // A second question would be answered by the script's fallback Quit and still be counted here.
    EXPECT_EQ(host.log.size(), 1u);  // asked once; nothing revealed
    EXPECT_EQ(starts, 1);
    if (c.damaged) {
      EXPECT_TRUE(fs::exists(file));  // untouched
    }
  }
}

}  // namespace
}  // namespace velmora::shell
