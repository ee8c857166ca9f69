// velmoractl: runs Velmora's commands against the real back-end, for scripts, debugging
// and black-box tests.
//
//   velmoractl CMD [JSON-ARGS]   one command; the reply as compact JSON on stdout (exit 0)
//                                or the error text as a JSON string (exit 1)
//   velmoractl                   one {"cmd": ..., "args": {...}} per line on stdin, each
//                                answered by one line {"ok": VALUE} or {"err": "TEXT"}
//   velmoractl run PROFILE [-- ARGS...]
//                                the profile's application in this terminal and folder;
//                                a console tool replaces velmoractl, so its exit status is
//                                ours; a name that matches none or several exits 2
//   velmoractl run [KIND] [-- ARGS...]
//                                the profile bound to this folder (or a folder above it),
//                                else the kind's default
//   velmoractl bind PROFILE [FOLDER] | unbind [FOLDER] | which [--short] [KIND] [FOLDER]
//   velmoractl default KIND [PROFILE]
//                                folders that remember their profile; each kind's default
//   velmoractl env PROFILE|--unset [--shell bash|zsh|fish|powershell]
//                                lines that set the profile's variable for this shell only
//   velmoractl shared-status [PROFILE]
//   velmoractl usage [PROFILE] [--json]
//                                the shared setup of a profile (or of every profile using it)
//   velmoractl completion bash|zsh|fish
//                                a completion script for the shell
//
// Events are written to stderr as "event NAME PAYLOAD"; diagnostics go to stderr too.
#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/commands.h"
#include "app/dispatcher.h"
#include "app/folder_bindings.h"
#include "app/headless_shell.h"
#include "app/profile_edit.h"
#include "app/shared_setup_ops.h"
#include "app/run_profile.h"
#include "app/usage_ops.h"
#include "base/json.h"
#include "base/utf8.h"
#include "app/startup.h"
#include "app/completion.h"
#include "model/kinds.h"
#include "model/text_path.h"
#include "platform/env.h"
#include "process/launch.h"
#include "store/profiles_file.h"
#include "base/worker_pool.h"

namespace {

using velmora::json;

// One line of JSON. The writer escapes C0 controls; DEL and U+0080..U+009F (which some
// terminals obey as well) get \u escapes here, so a reply shown in a terminal is inert.
std::string compact(const json& v) {
  std::string text = v.dump(-1, ' ', false, json::error_handler_t::replace);
  // Mostly there is nothing to escape: the text goes out as dumped, not copied byte by byte.
  if (text.find('\x7f') == std::string::npos && text.find('\xc2') == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == 0x7F) {
      out += "\\u007f";
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80) {
      static constexpr char kHex[] = "0123456789abcdef";
      const auto low = static_cast<unsigned char>(text[++i]);
      out += "\\u00";
      out += kHex[low >> 4];
      out += kHex[low & 0xF];
    } else {
      out += text[i];
    }
  }
  return out;
}

// The headless shell's events, one line each on standard error; its background work goes to
// the same pool as the pooled commands.
void print_event(const std::string& name, const json& payload) { std::cerr << "event " << name << ' ' << compact(payload) << std::endl; }

// What the process holds at its end, left for the system to take back: freeing a list of
// 20,000 profiles and a reply as long piece by piece takes longer than reading them did.
// Held from here, they stay reachable, so a leak checker sees them kept, not lost.
struct KeptUntilExit {
  std::unique_ptr<velmora::AppCtx> ctx;
  json reply;
};
KeptUntilExit* kept_until_exit() {
  static auto* kept = new KeptUntilExit;
  return kept;
}

struct Request {
  std::string name;
  json args = json::object();
};

// Parses one request line; on failure returns the error text.
std::variant<Request, std::string> parse_request(const std::string& line) {
  json j = velmora::parse_json_or_discarded(line);
  if (j.is_discarded()) return std::string("invalid request: not valid JSON");
  if (!j.is_object()) return std::string("invalid request: expected an object");
  auto cmd = j.find("cmd");
  if (cmd == j.end() || !cmd->is_string()) return std::string("invalid request: missing string `cmd`");
  Request r{cmd->get<std::string>()};
  if (auto args = j.find("args"); args != j.end() && !args->is_null()) {
    if (!args->is_object()) return std::string("invalid request: `args` must be an object");
    r.args = *args;
  }
  return r;
}

// "claude, claude-cli, codex or codex-cli": the kinds table's names, so a new kind is
// offered here as soon as it has its row.
std::string kind_choices() {
  std::string text;
  for (std::size_t i = 0; i < velmora::kKindCount; ++i) {
    if (i > 0) text += i + 1 == velmora::kKindCount ? " or " : ", ";
    text += velmora::wire_name(velmora::kAllKinds[i]);
  }
  return text;
}

std::string usage_text() {
  return "usage: velmoractl [COMMAND [JSON-ARGS]]\n"
         "       velmoractl run PROFILE [-- ARGS...]\n"
         "       velmoractl run [KIND] [-- ARGS...]      the profile bound here (or above), else KIND's default\n"
         "       velmoractl run KIND --pick [-- ARGS...] that one unless it is at its limit, else the one with most room\n"
         "       velmoractl bind PROFILE [FOLDER]        this folder (and those below it) uses PROFILE\n"
         "       velmoractl unbind [FOLDER]\n"
         "       velmoractl which [--short] [KIND] [FOLDER]\n"
         "       velmoractl default KIND [PROFILE]       show or set KIND's default profile\n"
         "       velmoractl env PROFILE|--unset [--shell bash|zsh|fish|powershell]\n"
         "                                               eval \"$(velmoractl env Work)\": this shell only\n"
         "       velmoractl shared-status [PROFILE]      each shared item: linked, own-copy, absent, missing-in-source, broken-link\n"
         "       velmoractl usage [PROFILE] [--json]     who each profile is signed in as, and how much room it has\n"
         "       velmoractl completion bash|zsh|fish\n"
         "       velmoractl --help\n"
         "  with no arguments, reads one {\"cmd\": ..., \"args\": {...}} per line from standard input\n"
         "  PROFILE: a name (any kind), KIND/NAME, a unique prefix of a name, or an id\n"
         "  KIND: " +
         kind_choices() + "; FOLDER defaults to the current folder\n";
}

int usage() {
  std::cerr << usage_text();
  return 2;
}

// `run --names [KIND]`: one line per profile for the completion scripts: its name, or
// KIND/NAME where profiles of several kinds share the name; with KIND, that kind's names.
int print_profile_names(velmora::AppCtx& ctx, std::optional<velmora::AppKind> only) {
  auto store = velmora::lock_recovering(ctx.profile_store);
  (void)velmora::reload_profiles(*store);
  for (const auto& p : store->profiles) {
    if (only) {
      if (p.app_kind == *only) std::cout << p.name << '\n';
      continue;
    }
    const auto shared = std::count_if(store->profiles.begin(), store->profiles.end(),
                                      [&](const velmora::Profile& o) { return velmora::names_clash(o.name, p.name); });
    if (shared > 1) std::cout << velmora::wire_name(p.app_kind) << '/';
    std::cout << velmora::terminal_text(p.name) << '\n';
  }
  std::cout << std::flush;
  return 0;
}

// A variable such as ANTHROPIC_API_KEY in the caller's environment wins over the profile's
// own login; it is named, never removed.
void warn_login_override(const velmora::Profile& profile) {
  if (!velmora::is_cli(profile.app_kind)) return;
  if (auto var = velmora::login_override_var(profile.app_kind))
    std::cerr << velmora::login_override_line(*var, velmora::terminal_text(profile.name)) << std::endl;
}

// A failed terminal command: the reason on stderr, exit 1 (2 for a choice that cannot be made).
int failed(const velmora::AppError& e, int code = 1) {
  std::cerr << "velmoractl: " << velmora::terminal_text(e.message()) << std::endl;
  return code;
}

int run_main(int argc, char** argv) {
  // run [TARGET] [-- ARGS...]: TARGET is a profile, a kind, or absent (the folder decides).
  std::optional<std::string> target;
  int rest = 2;
  if (argc > 2 && std::string(argv[2]) != "--") target = argv[rest++];
  if (target == "--names") {
    std::optional<velmora::AppKind> only;
    if (argc > 4) return usage();
    if (argc == 4 && !(only = velmora::parse_app_kind(argv[3]))) return usage();
    auto ctx = velmora::start_backend_or_exit();
    return print_profile_names(*ctx, only);
  }
  // --pick: the bound or default profile unless it is at its limit, else the one with the most room.
  bool pick = false;
  if (argc > rest && std::string(argv[rest]) == "--pick") {
    pick = true;
    ++rest;
  }
  std::vector<std::string> args;
  if (argc > rest) {
    if (std::string(argv[rest]) != "--") return usage();
    args.assign(argv + rest + 1, argv + argc);
  }
  auto ctx = velmora::start_backend_or_exit();
  velmora::Result<velmora::Profile> profile = velmora::fail(velmora::AppError::profile_not_found());
  const auto kind = target ? velmora::parse_app_kind(*target) : std::nullopt;
  if (!target || kind) {
    const auto here = velmora::current_folder();
    if (!here) return failed(here.error(), 2);
    auto chosen = velmora::which_profile(*ctx, *here, kind);
    if (chosen)
      profile = chosen->profile;
    else
      profile = velmora::fail(chosen.error());
  } else {
    profile = velmora::resolve_profile_text(*ctx, *target);
  }
  if (pick) {
    if (!kind) return usage();
    std::optional<velmora::Profile> preferred;
    if (profile) preferred = *profile;
    auto picked = velmora::pick_by_headroom(*ctx, *kind, preferred);
    if (!picked) {
      std::cerr << "velmoractl: no " << *target << " profile to pick from" << std::endl;
      return 2;
    }
    std::cerr << "velmoractl: running " << velmora::terminal_text(picked->profile.name) << ": " << velmora::terminal_text(picked->why)
              << std::endl;
    profile = picked->profile;
  }
  if (!profile) {
    return failed(profile.error(), 2);
  }
  warn_login_override(*profile);
  velmora::WorkerPool pool(1);
  velmora::HeadlessShell shell(&pool, print_event);
  auto plan = velmora::run_profile(*ctx, shell, profile->id, args);
  if (!plan) {
    return failed(plan.error());
  }
  if (!*plan) return 0;  // a desktop application, started detached
  std::cout << std::flush;
  auto st = velmora::exec_plan(**plan);
  std::cerr << "velmoractl: " << velmora::terminal_text("could not start " + (*plan)->program.string() + ": " + st.error().message())
            << std::endl;
  return 127;
}

// KIND/NAME, as a terminal may show it (a hand-edited name may hold control characters).
std::string qualified(const velmora::Profile& p) {
  return std::string(velmora::wire_name(p.app_kind)) + "/" + velmora::terminal_text(p.name);
}

// bind, unbind, which, default, env.
int terminal_main(int argc, char** argv) {
  const std::string cmd = argv[1];
  std::vector<std::string> words(argv + 2, argv + argc);
  if (cmd == "env") {
    std::string shell = "bash";
    std::optional<std::string> profile;
    bool unset = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (words[i] == "--shell" && i + 1 < words.size())
        shell = words[++i];
      else if (words[i] == "--unset")
        unset = true;
      else if (!profile && !words[i].starts_with("--"))
        profile = words[i];
      else
        return usage();
    }
    if (unset == profile.has_value()) return usage();
    if (shell == "zsh" || shell == "sh") shell = "bash";
    if (shell == "pwsh") shell = "powershell";
    auto ctx = velmora::start_backend_or_exit();
    auto lines = velmora::shell_env_lines(*ctx, profile ? std::optional<std::string_view>(*profile) : std::nullopt, shell);
    if (!lines) return failed(lines.error(), 2);
    if (profile)
      if (auto chosen = velmora::resolve_profile_text(*ctx, *profile)) warn_login_override(*chosen);
    std::cout << *lines << std::flush;
    return 0;
  }
  if (cmd == "bind") {
    if (words.empty() || words.size() > 2) return usage();
    auto ctx = velmora::start_backend_or_exit();
    const auto here = words.size() == 2 ? velmora::Result<velmora::fs::path>(velmora::fs::path(words[1])) : velmora::current_folder();
    if (!here) return failed(here.error(), 2);
    const velmora::fs::path& folder = *here;
    auto bound = velmora::bind_profile_folder(*ctx, words[0], folder);
    if (!bound) return failed(bound.error(), 2);
    std::cout << "bound " << qualified(*bound) << " at " << velmora::terminal_text(velmora::path_text(velmora::comparable_folder(folder)))
              << std::endl;
    return 0;
  }
  if (cmd == "unbind") {
    if (words.size() > 1) return usage();
    auto ctx = velmora::start_backend_or_exit();
    const auto here = words.empty() ? velmora::current_folder() : velmora::Result<velmora::fs::path>(velmora::fs::path(words[0]));
    if (!here) return failed(here.error(), 2);
    const velmora::fs::path& folder = *here;
    auto removed = velmora::unbind_profile_folder(*ctx, folder);
    if (!removed) return failed(removed.error());
    std::cout << "unbound " << velmora::terminal_text(velmora::path_text(velmora::comparable_folder(folder))) << std::endl;
    return 0;
  }
  if (cmd == "which") {
    bool short_form = false;
    std::optional<velmora::AppKind> kind;
    std::optional<std::string> folder;
    for (const auto& w : words) {
      if (w == "--short")
        short_form = true;
      else if (auto k = velmora::parse_app_kind(w); k && !kind && !folder)
        kind = k;
      else if (!folder)
        folder = w;
      else
        return usage();
    }
    auto ctx = velmora::start_backend_or_exit();
    const auto here = folder ? velmora::Result<velmora::fs::path>(velmora::fs::path(*folder)) : velmora::current_folder();
    if (!here) return short_form ? 1 : failed(here.error(), 2);  // a prompt shows nothing
    const velmora::fs::path& where = *here;
    // The list and the bindings are read once for every question below.
    auto view = velmora::read_bindings_view(*ctx);
    if (!view) return short_form ? 1 : failed(view.error());
    // Without a kind: what applies for each console kind, as a prompt would show it.
    std::vector<velmora::ProfileChoice> found;
    std::optional<velmora::AppError> first_error;
    for (velmora::AppKind k : velmora::kAllKinds) {
      if (kind ? k != *kind : !velmora::is_cli(k)) continue;
      auto chosen = velmora::which_profile(*view, where, k);
      if (chosen)
        found.push_back(std::move(*chosen));
      else if (!first_error)
        first_error = chosen.error();
    }
    if (found.empty()) {
      if (short_form) return 1;  // a prompt shows nothing
      return failed(kind ? *first_error : velmora::which_profile(*view, where, std::nullopt).error());
    }
    std::string names;
    for (const auto& c : found) {
      if (short_form) {
        names += (names.empty() ? "" : ",") + velmora::terminal_text(c.profile.name);
        continue;
      }
      std::cout << qualified(c.profile) << "  (" << velmora::terminal_text(c.reason) << ")";
      if (const auto account = velmora::account_of(c.profile)) std::cout << "  " << velmora::terminal_text(velmora::account_text(*account));
      std::cout << std::endl;
      for (const auto& b : velmora::bound_folders(*view, c.profile.id))
        if (!b.exists) std::cout << "  bound folder no longer exists: " << velmora::terminal_text(b.folder) << std::endl;
    }
    if (short_form) std::cout << names << std::endl;
    return 0;
  }
  if (cmd == "usage") {
    bool as_json = false;
    std::optional<std::string> which;
    for (const auto& w : words) {
      if (w == "--json")
        as_json = true;
      else if (!which)
        which = w;
      else
        return usage();
    }
    auto ctx = velmora::start_backend_or_exit();
    std::optional<velmora::Uuid> only;
    if (which) {
      auto p = velmora::resolve_profile_text(*ctx, *which);
      if (!p) return failed(p.error(), 2);
      only = p->id;
    }
    auto rows = velmora::profiles_usage(*ctx, only);
    if (!rows) return failed(rows.error());
    const auto now = velmora::usage_now();
    if (as_json) {
      std::cout << velmora::usage_rows_json(*rows, now).dump(2) << std::endl;
      return 0;
    }
    for (const auto& r : *rows) {
      std::cout << qualified(r.profile);
      // Kinds whose application keeps no record Velmora reads say nothing of an account.
      if (velmora::keeps_account_record(r.profile.app_kind))
        std::cout << "  " << velmora::terminal_text(velmora::account_text(r.usage.account));
      const auto summary = velmora::usage::usage_summary(r.usage, now);
      if (!summary.empty()) std::cout << "  " << velmora::terminal_text(summary);
      if (r.usage.claude && r.usage.claude->week.total() > 0)
        std::cout << "  (7 days: " << velmora::usage::compact_count(r.usage.claude->week.total()) << " tokens)";
      std::cout << std::endl;
    }
    return 0;
  }
  if (cmd == "shared-status") {
    if (words.size() > 1) return usage();
    auto ctx = velmora::start_backend_or_exit();
    std::vector<velmora::Profile> chosen;
    if (words.size() == 1) {
      auto p = velmora::resolve_profile_text(*ctx, words[0]);
      if (!p) return failed(p.error(), 2);
      chosen.push_back(*p);
    } else {
      auto snapshot = velmora::profiles_snapshot(*ctx);
      if (!snapshot) return failed(snapshot.error());
      for (const auto& p : snapshot->profiles)
        if (p.shared_setup) chosen.push_back(p);
      if (chosen.empty())
        std::cout << "no profile uses the shared setup (velmoractl set_shared_setup '{\"id\": ..., \"enabled\": true}')" << std::endl;
    }
    int status = 0;
    for (const auto& p : chosen) {
      auto states = velmora::shared_setup_of(*ctx, p.id);
      if (!states) return failed(states.error());
      std::cout << qualified(p) << (p.shared_setup ? "" : "  (shared setup off)") << std::endl;
      for (const auto& s : *states) {
        std::cout << "  " << s.item << "  " << velmora::wire_name(s.state);
        if (!s.detail.empty()) std::cout << "  (" << velmora::terminal_text(s.detail) << ")";
        std::cout << std::endl;
        for (const auto& v : s.servers) std::cout << "    " << v.name << "  " << velmora::wire_name(v.state) << std::endl;
        // A broken link is never silent: it fails the command too.
        if (s.state == velmora::SharedItemState::BrokenLink || s.state == velmora::SharedItemState::Unlinkable) status = 1;
      }
    }
    return status;
  }
  if (cmd == "default") {
    if (words.empty() || words.size() > 2) return usage();
    auto kind = velmora::parse_app_kind(words[0]);
    if (!kind) return failed(velmora::AppError::of<velmora::Err::NotAKind>(words[0], kind_choices()), 2);
    auto ctx = velmora::start_backend_or_exit();
    if (words.size() == 1) {
      auto current = velmora::kind_default(*ctx, *kind);
      if (!current) return failed(current.error());
      if (!*current) {
        std::cout << "no default for " << velmora::terminal_text(words[0]) << std::endl;
        return 1;
      }
      std::cout << qualified(**current) << std::endl;
      return 0;
    }
    auto set = velmora::set_kind_default(*ctx, *kind, words[1]);
    if (!set) return failed(set.error(), 2);
    std::cout << "default for " << velmora::terminal_text(words[0]) << ": " << qualified(*set) << std::endl;
    return 0;
  }
  return usage();
}

int completion_main(int argc, char** argv) {
  if (argc != 3) return usage();
  std::vector<std::string> names{"run", "bind", "unbind", "which", "default", "env", "shared-status", "usage", "completion"};
  for (const auto& entry : velmora::command_table()) names.emplace_back(entry.name);
  auto script = velmora::completion_script(argv[2], names);
  if (!script) {
    std::cerr << "velmoractl: no completion for \"" << velmora::terminal_text(argv[2]) << "\"; choose bash, zsh or fish" << std::endl;
    return 2;
  }
  std::cout << *script;
  return 0;
}

int help() {
  std::cout << usage_text() << "\n" << velmora::command_help_text();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The arguments as typed, in UTF-8 on every system; the rest reads them through argv.
  std::vector<std::string> words = velmora::platform::program_arguments(argc, argv);
  std::vector<char*> pointers;
  for (auto& w : words) pointers.push_back(w.data());
  pointers.push_back(nullptr);
  argc = static_cast<int>(words.size());
  argv = pointers.data();
  velmora::platform::use_utf8_console();
  if (argc >= 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) return help();
  if (argc >= 2 && std::string(argv[1]) == "run") return run_main(argc, argv);
  if (argc >= 2 && std::string(argv[1]) == "completion") return completion_main(argc, argv);
  for (const char* terminal : {"bind", "unbind", "which", "default", "env", "shared-status", "usage"})
    if (argc >= 2 && std::string(argv[1]) == terminal) return terminal_main(argc, argv);
  if (argc > 3) return usage();

  std::optional<Request> single;
  if (argc >= 2) {
    single = Request{argv[1]};
    if (argc == 3) {
      json args = velmora::parse_json_or_discarded(argv[2]);
      if (args.is_discarded() || !args.is_object()) {
        std::cout << compact(json(std::string("invalid request: JSON-ARGS must be a JSON object"))) << std::endl;
        return 1;
      }
      single->args = std::move(args);
    }
  }

  auto ctx = velmora::start_backend_or_exit();
  velmora::WorkerPool pool(4);
  velmora::HeadlessShell shell(&pool, print_event);
  velmora::DispatchEnv env{*ctx, shell, pool};

  int status = 0;
  if (single) {
    auto reply = velmora::dispatch_and_wait(env, single->name, std::move(single->args));
    std::cout << compact(reply.ok ? reply.value : json(reply.error)) << std::endl;
    status = reply.ok ? 0 : 1;
    kept_until_exit()->reply = std::move(reply.value);
  } else {
    std::string line;
    while (std::getline(std::cin, line)) {
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      json out = json::object();
      auto parsed = parse_request(line);
      if (auto* err = std::get_if<std::string>(&parsed)) {
        out["err"] = *err;
      } else {
        auto& req = std::get<Request>(parsed);
        auto reply = velmora::dispatch_and_wait(env, req.name, std::move(req.args));
        if (reply.ok)
          out["ok"] = std::move(reply.value);
        else
          out["err"] = reply.error;
      }
      std::cout << compact(out) << std::endl;
    }
  }
  // Background work (a purge after a stop) finishes before the process ends.
  pool.wait_idle();
  kept_until_exit()->ctx = std::move(ctx);
  return status;
}
