// The shell's GTK-free logic: the bridge wire format, the page's origin and policy, and the
// embedded assets.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/version.h"
#include "shell/assets.h"
#include "shell/bridge_protocol.h"
#include "shell/shell_config.h"
#include "shell/shell_operations.h"
#include "shell/web_message.h"

namespace velmora::shell {
namespace {

// Folds both outcomes into one string, so a test compares a single value: the error text on
// refusal, or "(accepted)" when parsing succeeds. error() is read only on the failing branch,
// since an accepted result holds no error.
std::string rejection(std::string_view message) {
  auto r = parse_bridge_request(message);
  return r ? "(accepted)" : r.error().message();
}

TEST(BridgeRequest, MalformedMessagesAreRejectedWithAReason) {
  struct Case {
    std::string message;
    std::string text;
  };
  // The cases go from the outside in: text that is not JSON, then JSON whose top level is not an
  // object ("null" is valid JSON but still refused here), then a cmd that is absent, not a string
  // or empty, then args of the wrong type. An empty cmd gets the same text as a missing one.
  const std::vector<Case> cases{
      {"", "invalid bridge request: message is not JSON"},
      {"{", "invalid bridge request: message is not JSON"},
      {"\"list_profiles\"", "invalid bridge request: message is not an object"},
      {"[\"list_profiles\"]", "invalid bridge request: message is not an object"},
      {"null", "invalid bridge request: message is not an object"},
      {"{}", "invalid bridge request: missing string cmd"},
      {R"({"cmd": 5})", "invalid bridge request: missing string cmd"},
      {R"({"cmd": ""})", "invalid bridge request: missing string cmd"},
      {R"({"cmd": "list_profiles", "args": []})", "invalid bridge request: args is not an object"},
      {R"({"cmd": "list_profiles", "args": "id"})", "invalid bridge request: args is not an object"},
  };
  for (const auto& c : cases) EXPECT_EQ(rejection(c.message), c.text) << c.message;
}

TEST(BridgeRequest, PayloadOverOneMebibyteIsRefusedBeforeParsing) {
  // The name alone fills kMaxBridgePayload, so the JSON around it pushes the message over the
  // limit. The message is well formed apart from its length, so size is the only ground for
  // refusing it.
  std::string big = R"({"cmd": "rename_profile", "args": {"name": ")" + std::string(kMaxBridgePayload, 'x') + "\"}}";
  EXPECT_EQ(rejection(big), "invalid bridge request: payload larger than 1 MiB");
  // Just under the limit is fine.
  std::string head = R"({"cmd": "rename_profile", "args": {"name": ")";
  // The 3 stands for the closing quote and two braces. Head, filler and those three characters add
  // up to exactly kMaxBridgePayload, so the limit itself is still accepted.
  std::string fits = head + std::string(kMaxBridgePayload - head.size() - 3, 'x') + "\"}}";
  ASSERT_EQ(fits.size(), kMaxBridgePayload);
  EXPECT_EQ(rejection(fits), "(accepted)");
}

TEST(BridgeRequest, WellFormedRequestsKeepTheirArguments) {
  auto r = parse_bridge_request(R"({"cmd": "stop_profile", "args": {"id": "abc", "n": [1, 2]}, "extra": 1})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->cmd, "stop_profile");
  // dump() without arguments writes compact JSON, hence no spaces here although the request had
  // them. The unknown top-level member "extra" is tolerated and does not end up in args.
  EXPECT_EQ(r->args.dump(), R"({"id":"abc","n":[1,2]})");
  // Missing or null args mean no arguments.
  for (const char* m : {R"({"cmd": "list_profiles"})", R"({"cmd": "list_profiles", "args": null})"}) {
    auto a = parse_bridge_request(m);
    ASSERT_TRUE(a) << m;
    EXPECT_EQ(a->args, json::object()) << m;
  }
}

TEST(BridgeReply, EnvelopesAndRefusals) {
  EXPECT_EQ(ok_envelope(nullptr).dump(), R"({"ok":null})");
  EXPECT_EQ(ok_envelope(json::array({1})).dump(), R"({"ok":[1]})");
  // An empty code leaves out both code and params, so the reply holds err alone.
  EXPECT_EQ(err_envelope("profile not found", "", json::array()).dump(), R"({"err":"profile not found"})");
  // A failure carries its code and its values beside the unchanged text; a text without a
  // code is the plain envelope.
  EXPECT_EQ(error_envelope(AppError::profile_not_found()).dump(), R"({"err":"profile not found","code":"profile-not-found","params":[]})");
  EXPECT_EQ(error_envelope(AppError::app_not_installed("Codex")).dump(),
            R"({"err":"could not locate Codex on this system. install the official app.",)"
            R"("code":"app-not-installed","params":["Codex"]})");
  EXPECT_EQ(error_envelope(AppError::of<Err::UpdateTimeout>("slow")).dump(),
            R"({"err":"could not reach the update server: slow","code":"update-timeout","params":["slow"]})");
  // A value the English text leaves out still travels, for the page to word it.
  EXPECT_EQ(
      error_envelope(AppError::of<Err::UpdateUnreachable>("dns", "Could not resolve host")).dump(),
      R"({"err":"could not reach the update server: Could not resolve host","code":"update-unreachable","params":["dns","Could not resolve host"]})");
  EXPECT_EQ(error_envelope(AppError::of<Err::UpdateNoAddress>()).dump(),
            R"({"err":"no update address is configured","code":"update-no-address","params":[]})");
  // An Io failure with a code of its own keeps the kind's text, also when put in context.
  const AppError no_terminal = AppError::of<Err::NoTerminal>();
  // The expected text contains a closing parenthesis directly followed by a quote, after
  // $TERMINAL, which would end a plain raw string early. The j delimiter prevents that.
  EXPECT_EQ(error_envelope(no_terminal).dump(),
            R"j({"err":"io error: no terminal emulator found (set $TERMINAL)","code":"no-terminal","params":[]})j");
  EXPECT_EQ(no_terminal.about("launch").code(), "no-terminal");
  // The context goes between the "io error: " prefix and the specific text, not in front of the
  // whole message.
  EXPECT_EQ(no_terminal.about("launch").message(), "io error: launch: no terminal emulator found (set $TERMINAL)");
  EXPECT_EQ(AppError::of<Err::CommandNotAllowed>("list_profiles").message(), "Command list_profiles is not available to this page");
}

// A dark page starts on a dark window: the stored theme decides, else the desktop's hints.
TEST(ShellTheme, TheFirstFrameFollowsTheStoredThemeElseTheDesktop) {
  struct Case {
    // nullopt means no theme has been stored; only then do prefer_dark and the theme name count.
    std::optional<bool> stored;
    bool prefer_dark;
    const char* theme;
    bool dark;
  };
  // The first two rows set the stored choice against the desktop's hints, and the stored choice
  // wins both ways. Without one, either hint is enough: prefer_dark, or a theme name ending in
  // "-dark" or ":dark". "Darkish" shows that the word merely appearing in the name does not count.
  const Case cases[] = {
      {true, false, "Adwaita", true},
      {false, true, "Adwaita-dark", false},
      {std::nullopt, false, "Adwaita", false},
      {std::nullopt, true, "Adwaita", true},
      {std::nullopt, false, "Adwaita-dark", true},
      {std::nullopt, false, "Yaru:dark", true},
      {std::nullopt, false, "HighContrast", false},
      {std::nullopt, false, "", false},
      {std::nullopt, false, "Darkish", false},
  };
  for (const auto& c : cases) EXPECT_EQ(starts_dark(c.stored, c.prefer_dark, c.theme), c.dark) << c.theme;
}

TEST(BridgeEvent, ScriptCannotBeBrokenOutOfByThePayload) {
  // The check on window.__velmoraEvent makes the script do nothing when the page has not defined
  // the handler yet, instead of throwing.
  EXPECT_EQ(event_script("global-shortcut", "launch-last"),
            R"(window.__velmoraEvent && window.__velmoraEvent({"event":"global-shortcut","payload":"launch-last"}))");
  // A profile id from a tray item is passed through unchecked: quotes, a closing tag, line
  // separators and invalid UTF-8 must all stay inside the string literal.
  json payload = {{"kind", "launch-profile"}, {"payload", std::string("\");alert(1)//</script>\u2028\xff")}};
  std::string script = event_script("tray-action", payload);
  EXPECT_EQ(script.find("\u2028"), std::string::npos);
  // The loop variable is unsigned because plain char may be signed: bytes from 0x80 up would then
  // be negative and pass the comparison unnoticed.
  for (unsigned char c : script) EXPECT_LT(c, 0x80) << "the script is ASCII only";
  // The quote arrives escaped, and U+2028 and the replacement character appear as six-character
  // escapes, so the text after the quote remains data.
  EXPECT_NE(script.find(R"(\");alert(1)//</script>\u2028\ufffd)"), std::string::npos) << script;
}

TEST(ShellOperations, ArgumentsAreChecked) {
  // A missing code means exit code 0 rather than an error.
  EXPECT_EQ(exit_code_arg(json::object()).value(), 0);
  EXPECT_EQ(exit_code_arg({{"code", 3}}).value(), 3);
  // Each value breaks one rule: the code must be a number, not negative, at most 255, and whole. A
  // string of digits is not converted.
  for (const json& bad : {json{{"code", "3"}}, json{{"code", -1}}, json{{"code", 256}}, json{{"code", 1.5}}}) {
    auto decoded = exit_code_arg(bad);
    ASSERT_FALSE(decoded) << bad.dump();
    EXPECT_EQ(decoded.error().kind(), AppError::Kind::InvalidInput) << bad.dump();
  }
  EXPECT_EQ(clipboard_text_arg({{"text", "a b"}}).value(), "a b");
  // Unlike the exit code, the text has no default, so leaving it out is an error.
  EXPECT_FALSE(clipboard_text_arg(json::object()));
  EXPECT_FALSE(clipboard_text_arg({{"text", 1}}));
  EXPECT_TRUE(is_shell_operation("check_for_update"));
  // The plural is a near miss of install_update, so this shows that names are matched whole.
  // list_profiles below is a command the bridge parses, but not one the shell carries out itself.
  EXPECT_FALSE(is_shell_operation("install_updates"));
  EXPECT_FALSE(is_shell_operation("list_profiles"));
}

TEST(PageOrigin, OnlyTheAppsOwnOriginCounts) {
  struct Case {
    const char* uri;
    bool app;
  };
  for (const auto& c :
       {Case{"velmora://app/index.html", true}, Case{"velmora://app/", true}, Case{"velmora://app", true},
        Case{"velmora://app/assets/x.js?v=1", true}, Case{"velmora://app#top", true}, Case{"velmora://app.evil.example/index.html", false},
        Case{"velmora://app:8080/", false}, Case{"velmora://apple/", false}, Case{"velmora://other/index.html", false},
        Case{"https://app/index.html", false}, Case{"about:blank", false}, Case{"", false}, Case{"file:///velmora://app/", false}}) {
    EXPECT_EQ(is_app_uri(c.uri), c.app) << c.uri;
  }
}

TEST(PageOrigin, TheWebViewOriginIsExactToo) {
  struct Case {
    const char* uri;
    bool on;
  };
  // The same boundary rule with the origin passed in. A port, a longer host name or plain http
  // makes it another origin, and the custom scheme accepted by is_app_uri does not count here.
  for (const auto& c : {Case{"https://velmora.localhost/index.html", true}, Case{"https://velmora.localhost", true},
                        Case{"https://velmora.localhost?x", true}, Case{"https://velmora.localhost.example.com/", false},
                        Case{"https://velmora.localhost:8443/", false}, Case{"http://velmora.localhost/", false},
                        Case{"velmora://app/index.html", false}, Case{"", false}}) {
    EXPECT_EQ(is_uri_on_origin(c.uri, kWebViewOrigin), c.on) << c.uri;
  }
}

// The Windows transport: numbered requests, replies carrying the number, events.
// A shell that writes down what the page's operations asked of it, in order, with the
// replies among them.
class RecordingHost final : public ShellOperationHost {
 public:
  // One log for both directions: the host methods append what was asked of them and the test's
  // answer callback appends the replies, so comparing it checks order as well as content.
  std::vector<std::string> steps;
  // This and restart are what the matching calls return. The default is success; a case sets an
  // error to follow the failure path.
  Status clipboard = {};
  Status restart = {};

  void show_window() override { steps.push_back("show"); }
  Status write_clipboard(const std::string& text) override {
    steps.push_back("clipboard " + text);
    return clipboard;
  }
  // Only records the code. Ending the process here would end the test program too.
  void exit_soon(int code) override { steps.push_back("exit " + std::to_string(code)); }
  Status restart_soon() override {
    steps.push_back("restart");
    return restart;
  }
  // Answers before returning, so the reply lands in the log right after the chooser step.
  void choose_folder(const std::string& title, Answer answer) override {
    steps.push_back("chooser " + title);
    answer(ok_envelope("/chosen"));
  }
  // Drops the work it is given, so the updater operations stop at this step and no answer follows
  // in the log.
  void run_in_background(std::function<void()>) override { steps.push_back("background"); }
  // There is no service to return a reference to. The updater cases end at run_in_background, and
  // a path that asks for the service directly stops the test program at once.
  UpdateService& updates() override { std::abort(); }
};

TEST(ShellOperations, EachOperationAsksTheShellOnceAndAnswersOnce) {
  struct Case {
    std::string cmd;
    json args;
    std::vector<std::string> steps;
    Status clipboard = {};
    Status restart = {};
  };
  const std::string bad_code = R"(answer {"err":"invalid args `code` for command exit_app: expected 0 to 255","code":"invalid-arguments",)"
                               R"("params":["exit_app","code","expected 0 to 255"]})";
  // The fourth and fifth members are the clipboard and restart results; rows that leave them out
  // get success. The failing restart_app row needs an empty fourth member to reach the fifth. Rows
  // with bad arguments list only an answer, which shows that the host is not touched before the
  // arguments have been checked.
  const std::vector<Case> cases{
      {"show_window", {}, {"show", R"(answer {"ok":null})"}},
      {"copy_text", {{"text", "a b"}}, {"clipboard a b", R"(answer {"ok":null})"}},
      {"copy_text",
       {{"text", "a"}},
       {"clipboard a", R"(answer {"err":"cannot write to the clipboard","code":"clipboard-failed","params":[]})"},
       fail(AppError::of<Err::ClipboardFailed>())},
      {"copy_text",
       {{"text", 1}},
       {R"(answer {"err":"invalid args `text` for command copy_text: expected a string","code":"invalid-arguments",)"
        R"("params":["copy_text","text","expected a string"]})"}},
      // The reply goes before the program is told to end.
      {"exit_app", {{"code", 3}}, {R"(answer {"ok":null})", "exit 3"}},
      {"exit_app", {{"code", 256}}, {bad_code}},
      {"restart_app", {}, {"restart", R"(answer {"ok":null})"}},
      {"restart_app",
       {},
       {"restart",
        R"(answer {"err":"cannot restart Velmora: its program file was not found","code":"restart-program-missing","params":[]})"},
       {},
       fail(AppError::of<Err::RestartProgramMissing>())},
      {"choose_folder", {{"title", "Pick"}}, {"chooser Pick", R"(answer {"ok":"/chosen"})"}},
      {"choose_folder",
       {{"title", 2}},
       {R"(answer {"err":"invalid args `title` for command choose_folder: expected a string","code":"invalid-arguments",)"
        R"("params":["choose_folder","title","expected a string"]})"}},
      // The updater's work blocks: it leaves the UI thread before anything is answered.
      {"check_for_update", {}, {"background"}},
      {"install_update", {}, {"background"}},
      {"hide_window", {}, {R"(answer {"err":"Command hide_window not found","code":"unknown-command","params":["hide_window"]})"}},
  };
  for (const auto& c : cases) {
    // A fresh host for each case, so that the log starts empty.
    RecordingHost host;
    host.clipboard = c.clipboard;
    host.restart = c.restart;
    // An empty initializer makes args a null json. It becomes an empty object here, the form
    // parse_bridge_request also gives for missing arguments.
    BridgeCall call{c.cmd, c.args.is_null() ? json::object() : c.args};
    // Capturing host by reference is fine because no answer comes later than this call: the
    // chooser replies at once and background work is dropped.
    run_shell_operation(call, host, [&host](json envelope) { host.steps.push_back("answer " + envelope.dump()); });
    // The whole log is compared, so a second answer or a repeated request would show up as an
    // extra entry and fail the case.
    EXPECT_EQ(host.steps, c.steps) << c.cmd << " " << c.args.dump();
  }
}

TEST(WebMessage, RequestsKeepTheirNumberAndTheUsualRejections) {
  struct Case {
    std::string message;
    // nullopt when the message has no usable number.
    std::optional<std::uint64_t> id;
    std::string outcome;  // the command, or the rejection's text
  };
  // Number and command are judged separately: a bad cmd still keeps its id, so the refusal can be
  // matched to its request, and a bad id does not refuse the command. The largest id accepted is
  // 9007199254740992, or 2^53. One more is dropped, since a JavaScript number cannot hold it
  // exactly. 3.0 counts as 3, but 1.5, -1 and "1" give no id.
  const std::vector<Case> cases{
      {R"({"id":1,"cmd":"list_profiles"})", 1, "list_profiles"},
      {R"({"id":9007199254740992,"cmd":"x","args":null})", 9007199254740992ULL, "x"},
      {R"({"id":3.0,"cmd":"x"})", 3, "x"},
      {R"({"id":2,"cmd":""})", 2, "invalid bridge request: missing string cmd"},
      {R"({"id":4,"cmd":"x","args":[1]})", 4, "invalid bridge request: args is not an object"},
      {R"({"cmd":"list_profiles"})", std::nullopt, "list_profiles"},
      {R"({"id":-1,"cmd":"x"})", std::nullopt, "x"},
      {R"({"id":1.5,"cmd":"x"})", std::nullopt, "x"},
      {R"({"id":"1","cmd":"x"})", std::nullopt, "x"},
      {R"({"id":9007199254740993,"cmd":"x"})", std::nullopt, "x"},
      {"[1]", std::nullopt, "invalid bridge request: message is not an object"},
      {"{", std::nullopt, "invalid bridge request: message is not JSON"},
  };
  for (const auto& c : cases) {
    WebMessageRequest r = parse_web_message(c.message);
    EXPECT_EQ(r.id, c.id) << c.message;
    // error() may be read only when call holds no request, hence the test first.
    const std::string outcome = r.call ? r.call->cmd : r.call.error().message();
    EXPECT_EQ(outcome, c.outcome) << c.message;
  }
  // The text value alone has the length of the limit, so the complete message exceeds it. Numbered
  // messages are thus held to the same size as plain ones.
  const std::string big = R"({"id":5,"cmd":"x","args":{"a":")" + std::string(kMaxBridgePayload, 'a') + "\"}}";
  WebMessageRequest r = parse_web_message(big);
  ASSERT_FALSE(r.call);
  EXPECT_EQ(r.call.error().message(), "invalid bridge request: payload larger than 1 MiB");
}

TEST(WebMessage, RepliesAndEventsAreAsciiJson) {
  EXPECT_EQ(web_reply_message(7, ok_envelope(json("\u00e9\u2028"))), R"({"id":7,"reply":{"ok":"\u00e9\u2028"}})");
  EXPECT_EQ(web_reply_message(8, err_envelope("profile not found", "profile-not-found", json::array())),
            R"({"id":8,"reply":{"err":"profile not found","code":"profile-not-found","params":[]}})");
  EXPECT_EQ(web_event_message("global-shortcut", "toggle-app"), R"({"event":"global-shortcut","payload":"toggle-app"})");
}

TEST(AssetResponse, BundleBytesWithTheHeadersElseNotFound) {
  const std::string csp = content_security_policy("https://updates.velmora.app/latest.json");
  const EmbeddedAsset* index = find_asset("/index.html");
  ASSERT_NE(index, nullptr);
  struct Case {
    std::string uri;
    int status;
    std::string type;
  };
  // The origin is compared before an asset can be served: index.html exists, yet under another
  // host, even one that begins like the real one, it gives 404. Query and fragment are ignored, so
  // "/?v=1#top" leads to the index page just as "/" does.
  for (const auto& c :
       {Case{"https://velmora.localhost/index.html", 200, "text/html"}, Case{"https://velmora.localhost/", 200, "text/html"},
        Case{"https://velmora.localhost/?v=1#top", 200, "text/html"}, Case{"https://velmora.localhost/assets/none.js", 404, "text/plain"},
        Case{"https://elsewhere.example/index.html", 404, "text/plain"},
        Case{"https://velmora.localhost.example/index.html", 404, "text/plain"}}) {
    const AssetResponse r = asset_response(c.uri, kWebViewOrigin, csp);
    EXPECT_EQ(r.status, c.status) << c.uri;
    EXPECT_EQ(r.content_type, c.type) << c.uri;
    if (c.status == 200) {
      // The body is the inflated page, not the compressed bytes stored in the program.
      EXPECT_EQ(r.body, inflate_asset(*index).value()) << c.uri;
    }
    // Comparing the full list fixes the order and rules out extra headers. The 404 cases go
    // through it too, so an error reply carries the same policy and no-store as a page.
    const std::vector<std::pair<std::string, std::string>> headers{
        {"Content-Type", c.type}, {"Content-Security-Policy", csp}, {"X-Content-Type-Options", "nosniff"}, {"Cache-Control", "no-store"}};
    EXPECT_EQ(r.headers, headers) << c.uri;
  }
}

// WebKit tells the bridge nothing about the frame a message comes from, so the page may
// hold no frame that loads a document (nor a plugin or a worker): the main frame is the
// only sender there can be.
TEST(ContentSecurityPolicy, DirectivesInOrderWithTheUpdateOrigin) {
  EXPECT_EQ(content_security_policy("https://updates.velmora.app/latest.json"),
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; "
            "font-src 'self' data:; frame-src 'none'; child-src 'none'; object-src 'none'; "
            "connect-src 'self' https://updates.velmora.app");
  struct Case {
    const char* endpoint;
    const char* origin;  // nullptr: none joins connect-src
  };
  // Only scheme, host and an explicitly written port survive. Scheme and host are lowercased, a
  // written :443 is kept, and user name and password are dropped. The endpoint with "; script-src
  // *" must give no origin, because a semicolon ends a directive and the rest would become policy
  // of its own.
  for (const auto& c :
       {Case{"http://127.0.0.1:8123/latest.json", "http://127.0.0.1:8123"},
        Case{"HTTPS://Updates.Example:443/x?y#z", "https://updates.example:443"},
        Case{"https://user:pw@host.example/latest.json", "https://host.example"}, Case{"https://evil.example; script-src *", nullptr},
        Case{"ftp://host/latest.json", nullptr}, Case{"not a url", nullptr}, Case{"https:///latest.json", nullptr}, Case{"", nullptr}}) {
    auto origin = url_origin(c.endpoint);
    if (c.origin) {
      // value_or makes a missing origin show up as "(none)" in the failure message, without
      // reading an empty optional.
      EXPECT_EQ(origin.value_or("(none)"), c.origin) << c.endpoint;
    } else {
      EXPECT_FALSE(origin.has_value()) << c.endpoint;
      // connect-src is the last directive, so ending in 'self' proves that nothing was added for
      // the refused endpoint.
      EXPECT_TRUE(content_security_policy(c.endpoint).ends_with("connect-src 'self'")) << c.endpoint;
    }
  }
}

TEST(Assets, KeysAndContentTypes) {
  // Every key starts with a slash. An empty path and the root both mean the index page, a query is
  // cut off, and a missing leading slash is added.
  EXPECT_EQ(asset_key_for(""), "/index.html");
  EXPECT_EQ(asset_key_for("/"), "/index.html");
  EXPECT_EQ(asset_key_for("/assets/index-abc.js?x=1"), "/assets/index-abc.js");
  EXPECT_EQ(asset_key_for("assets/a.css"), "/assets/a.css");
  struct Case {
    const char* path;
    const char* type;
  };
  // The ending decides the type regardless of case, as "/logo.SVG" shows, and an unknown ending
  // falls back to plain bytes.
  for (const auto& c :
       {Case{"/index.html", "text/html"}, Case{"/assets/index-AbC.js", "text/javascript"}, Case{"/assets/index-AbC.css", "text/css"},
        Case{"/logo.SVG", "image/svg+xml"}, Case{"/f.woff2", "font/woff2"}, Case{"/data.bin", "application/octet-stream"}}) {
    EXPECT_EQ(mime_type_for(c.path), c.type) << c.path;
  }
}

TEST(Assets, EmbeddedPageAndIconsInflateToTheirSizes) {
  const EmbeddedAsset* index = find_asset("/index.html");
  ASSERT_NE(index, nullptr);
  auto html = inflate_asset(*index);
  ASSERT_TRUE(html.has_value());
  EXPECT_EQ(html->size(), index->size);
  EXPECT_NE(html->find("<html"), std::string::npos);
  // Every embedded page asset must inflate, so a damaged one is caught here and not when the page
  // first requests it.
  for (const auto& a : page_assets()) EXPECT_TRUE(inflate_asset(a).has_value()) << a.key;
  for (const char* icon : {"/32x32.png", "/128x128.png", "/128x128@2x.png"}) {
    const EmbeddedAsset* a = find_icon(icon);
    ASSERT_NE(a, nullptr) << icon;
    auto png = inflate_asset(*a);
    ASSERT_TRUE(png.has_value()) << icon;
    // A PNG file begins with the byte 0x89 followed by the letters PNG, so the comparison skips
    // the first byte.
    EXPECT_EQ(png->substr(1, 3), "PNG") << icon;
  }
  // Keys are looked up literally. "/../index.html" is not resolved to "/index.html"; it simply
  // matches nothing.
  EXPECT_EQ(find_asset("/../index.html"), nullptr);
  EXPECT_EQ(find_asset("/missing.js"), nullptr);
}

TEST(Assets, DamagedStreamsAreRefusedNotServed) {
  const EmbeddedAsset* index = find_asset("/index.html");
  ASSERT_NE(index, nullptr);
  // The change is made to a copy, which leaves the embedded entry as it was for other tests.
  EmbeddedAsset wrong_size = *index;
  // The stream itself is intact here; only the declared size is one byte too large. Inflating must
  // therefore compare the length it produced with the recorded one.
  wrong_size.size += 1;
  EXPECT_FALSE(inflate_asset(wrong_size).has_value());
  EmbeddedAsset cut = *index;
  // Half the input breaks the stream off before its end, while the declared size stays right.
  cut.compressed_size /= 2;
  EXPECT_FALSE(inflate_asset(cut).has_value());
}

TEST(ShellConfiguration, BuiltFromTheEmbeddedPage) {
  UpdaterSettings updates;
  updates.endpoint = "https://updates.example/latest.json";
  updates.public_key = "KEY";
  ShellConfig c = make_shell_config(updates).value();
  EXPECT_EQ(c.version, kVersion);
  EXPECT_EQ(c.start_uri, "velmora://app/index.html");
  // The update endpoint reaches the policy as its origin only: the /latest.json path is gone, and
  // the origin stands last because connect-src is the final directive.
  EXPECT_TRUE(c.content_security_policy.ends_with("https://updates.example"));
}

}  // namespace
}  // namespace velmora::shell
