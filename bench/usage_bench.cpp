// Usage figures from session logs: a generated corpus of Claude Code and Codex logs (many
// sessions, long sessions, sub-agent logs, repeated messages, limit messages; about 1 GB by
// default), then, in the same run:
//   cold scan (both kinds)               vs  wc -l over the same files   goal: <= 2x
//   cold scan (Claude logs)              vs  ccusage blocks --json        goal: >= 20x faster
//   refresh with nothing new                                              goal: <= 5 ms
//   refresh after appending N MiB        grows with N, not with the history
//   totals                               equal a plain reference count over the same files
// Prints figures and whether each goal is met; asserts nothing.
//
//   velmora_usage_bench [FOLDER] [MIB]
// FOLDER defaults to $VELMORA_BENCH_DIR, else /dev/shm, else the temporary folder. ccusage
// is the pinned copy in bench/ccusage (bench/usage_bench.sh installs it); without it that row
// says so.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/json.h"
#include "bench_figures.h"
#include "model/timestamps.h"
#include "platform/env.h"
#include "platform/processes.h"
#include "usage/claude_usage.h"
#include "usage/codex_limits.h"

namespace {

namespace fs = std::filesystem;
using namespace velmora;
using bench::Clock;
using bench::median;
using bench::ms_since;

constexpr std::int64_t kDay = 86400;

std::string iso(std::int64_t t) { return format_rfc3339(Timestamp(std::chrono::seconds(t)) + std::chrono::milliseconds(t % 997)); }

struct Words {
  std::vector<std::string> pool;
  std::mt19937_64 rng{42};
  Words() {
    const char* base[] = {"the",    "function", "returns", "a",     "value", "when",           "test", "fails",   "because",
                          "buffer", "index",    "of",      "retry", "path",  "\\\"quoted\\\"", "json", "{brace}", "日本語",
                          "naïve",  "await",    "config",  "loop",  "\\n"};
    for (auto* w : base) pool.emplace_back(w);
  }
  std::string text(std::size_t bytes) {
    std::string out;
    out.reserve(bytes + 16);
    while (out.size() < bytes) {
      out += pool[rng() % pool.size()];
      out += ' ';
    }
    return out;
  }
  std::uint64_t pick(std::uint64_t lo, std::uint64_t hi) { return lo + rng() % (hi - lo + 1); }
};

struct Corpus {
  fs::path claude_home, codex_home;
  std::vector<fs::path> files;
  std::uint64_t bytes = 0;
  std::uint64_t messages = 0;
};

void write(Corpus& c, const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::app);
  out << text;
  c.bytes += text.size();
}

// One Claude session: user prompts, tool results (large), assistant messages whose content
// blocks are each a line repeating the message id, request id and usage.
std::string claude_session(Words& w, std::int64_t start, std::int64_t span, std::size_t target, std::uint64_t& messages, std::uint64_t& seq,
                           bool limit) {
  std::string out;
  std::int64_t t = start;
  // About `span` seconds however long the log (an exchange is about 10 KB): long logs are busy ones.
  const std::uint64_t step = std::max<std::uint64_t>(2, static_cast<std::uint64_t>(span) * 2 / std::max<std::size_t>(1, target / 10000));
  while (out.size() < target) {
    t += static_cast<std::int64_t>(w.pick(1, step));
    out +=
        R"({"parentUuid":"p","isSidechain":false,"userType":"external","cwd":"/home/u/src/app","sessionId":"s","version":"2.1.358","type":"user","message":{"role":"user","content":[{"type":"tool_result","tool_use_id":"toolu_1","content":")" +
        w.text(w.pick(200, 12000)) + R"("}]},"uuid":"u","timestamp":")" + iso(t) + "\"}\n";
    const std::string id = "msg_" + std::to_string(++seq), req = "req_" + std::to_string(seq);
    const auto in = w.pick(1, 5000), outt = w.pick(10, 3000), cc = w.pick(0, 20000), cr = w.pick(0, 90000);
    const auto blocks = w.pick(1, 3);
    for (std::uint64_t b = 0; b < blocks; ++b) {
      out += R"({"parentUuid":"p","isSidechain":false,"type":"assistant","message":{"id":")" + id +
             R"(","type":"message","role":"assistant","model":"claude-sonnet-4-5","content":[{"type":"text","text":")" +
             w.text(w.pick(80, 1500)) + R"("}],"stop_reason":null,"usage":{"input_tokens":)" + std::to_string(in) +
             R"(,"cache_creation_input_tokens":)" + std::to_string(cc) + R"(,"cache_read_input_tokens":)" + std::to_string(cr) +
             R"(,"cache_creation":{"ephemeral_5m_input_tokens":)" + std::to_string(cc) + R"(},"output_tokens":)" + std::to_string(outt) +
             R"(,"service_tier":"standard"}},"requestId":")" + req + R"(","uuid":"u","timestamp":")" +
             iso(t + static_cast<std::int64_t>(b)) + "\"}\n";
    }
    ++messages;
  }
  if (limit)
    out += R"({"type":"assistant","isApiErrorMessage":true,"timestamp":")" + iso(t + 5) +
           R"(","message":{"id":"x","model":"<synthetic>","content":[{"type":"text","text":"Claude AI usage limit reached|)" +
           std::to_string(t + 3600) + R"("}],"usage":{"input_tokens":0,"output_tokens":0}}})" + "\n";
  return out;
}

std::string codex_session(Words& w, std::int64_t start, std::size_t target) {
  std::string out = R"({"timestamp":")" + iso(start) +
                    R"(","type":"session_meta","payload":{"id":"x","cwd":"/home/u/src","cli_version":"0.177.4"}})" + "\n";
  std::int64_t t = start;
  const std::uint64_t step = std::max<std::uint64_t>(2, 4 * 3600 / std::max<std::size_t>(1, target / 4000));
  while (out.size() < target) {
    t += static_cast<std::int64_t>(w.pick(1, step));
    out += R"({"timestamp":")" + iso(t) +
           R"(","type":"response_item","payload":{"type":"message","role":"assistant","content":[{"type":"output_text","text":")" +
           w.text(w.pick(200, 6000)) + R"("}]}})" + "\n";
    out += R"({"timestamp":")" + iso(t) +
           R"(","type":"event_msg","payload":{"type":"token_count","info":{"total_token_usage":{"input_tokens":)" +
           std::to_string(w.pick(1, 100000)) + R"(}},"rate_limits":{"primary":{"used_percent":)" + std::to_string(w.pick(0, 100)) +
           R"(.0,"window_minutes":300,"resets_in_seconds":)" + std::to_string(w.pick(60, 18000)) + R"(},"secondary":{"used_percent":)" +
           std::to_string(w.pick(0, 100)) + R"(.0,"window_minutes":10080,"resets_at":)" +
           std::to_string(t + static_cast<std::int64_t>(w.pick(3600, 600000))) + "}}}}\n";
  }
  return out;
}

Corpus generate(const fs::path& root, std::uint64_t target_bytes, std::int64_t now) {
  Corpus c{root / "claude-home", root / "codex-home", {}, 0, 0};
  Words w;
  std::uint64_t seq = 0;
  const std::uint64_t claude_target = target_bytes * 7 / 10;
  for (int s = 0; c.bytes < claude_target; ++s) {
    const fs::path project = c.claude_home / "projects" / ("-home-u-src-project-" + std::to_string(s % 40));
    // Mostly short sessions, some very long ones; spread over 30 days, newest last.
    const std::size_t size = s % 25 == 0 ? w.pick(8, 40) << 20 : w.pick(20, 900) << 10;
    if (size == 0) continue;
    // Over the last 30 days; the last session (a long one) is still going, so a window is open.
    const bool last = c.bytes + size >= claude_target;
    const std::int64_t start = last ? now - 3 * 3600 : now - 30 * kDay + static_cast<std::int64_t>(w.pick(0, 30 * kDay - 6 * 3600));
    const fs::path session = project / ("session-" + std::to_string(s) + ".jsonl");
    write(c, session, claude_session(w, start, last ? 2 * 3600 : 3 * 3600, size, c.messages, seq, s % 97 == 3));
    c.files.push_back(session);
    if (s % 6 == 0) {
      // A sub-agent's log, which repeats the last message of its parent once.
      const fs::path agent = project / ("session-" + std::to_string(s)) / "subagents" / ("agent-" + std::to_string(s) + ".jsonl");
      write(c, agent, claude_session(w, start + 60, 1800, size / 4, c.messages, seq, false));
      c.files.push_back(agent);
    }
  }
  for (int s = 0; c.bytes < target_bytes; ++s) {
    const std::int64_t start = now - 30 * kDay + static_cast<std::int64_t>(w.pick(0, 30 * kDay - 6 * 3600));
    const auto day = std::chrono::floor<std::chrono::days>(std::chrono::sys_seconds(std::chrono::seconds(start)));
    const std::chrono::year_month_day ymd{day};
    char folder[32];
    std::snprintf(folder, sizeof folder, "%04d/%02u/%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()));
    const fs::path file = c.codex_home / "sessions" / folder / ("rollout-" + std::to_string(s) + ".jsonl");
    write(c, file, codex_session(w, start, s % 20 == 0 ? w.pick(4, 20) << 20 : w.pick(20, 600) << 10));
    c.files.push_back(file);
  }
  return c;
}

// The plain count: every line through the full JSON parser, repeats dropped by id and request.
std::uint64_t reference_week_total(const Corpus& c, std::int64_t now) {
  std::unordered_set<std::string> seen;
  std::uint64_t total = 0;
  for (const auto& f : c.files) {
    if (f.string().find("/projects/") == std::string::npos) continue;
    std::ifstream in(f);
    for (std::string line; std::getline(in, line);) {
      const auto j = json::parse(line, nullptr, false);
      if (j.is_discarded() || j.value("type", "") != "assistant" || !j.contains("message") || !j["message"].contains("usage")) continue;
      const auto t = parse_rfc3339(j.value("timestamp", ""));
      if (!t || std::chrono::duration_cast<std::chrono::seconds>(t->time_since_epoch()).count() < now - 7 * kDay) continue;
      const auto& u = j["message"]["usage"];
      const std::uint64_t sum = u.value("input_tokens", 0ull) + u.value("output_tokens", 0ull) +
                                u.value("cache_creation_input_tokens", 0ull) + u.value("cache_read_input_tokens", 0ull);
      if (sum == 0) continue;
      const std::string id = j["message"].value("id", ""), req = j.value("requestId", "");
      if (!id.empty() && !req.empty() && !seen.insert(id + "\n" + req).second) continue;
      total += sum;
    }
  }
  return total;
}

double run_ms(const std::string& command) {
  const auto t0 = Clock::now();
  const int rc = std::system(command.c_str());
  const double ms = ms_since(t0);
  return rc == 0 ? ms : -1;
}

const char* verdict(bool ok) { return ok ? "met" : "NOT met"; }

}  // namespace

int main(int argc, char** argv) {
  fs::path base = argc > 1 ? fs::path(argv[1]) : fs::path();
  if (base.empty()) {
    if (auto env = platform::env_var("VELMORA_BENCH_DIR"))
      base = *env;
    else if (fs::is_directory("/dev/shm"))
      base = "/dev/shm";
    else
      base = fs::temp_directory_path();
  }
  const std::uint64_t mib = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1024;
  const fs::path root = base / ("velmora-usage-bench-" + std::to_string(platform::current_process_id()));
  const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();

  auto t0 = Clock::now();
  Corpus corpus = generate(root, mib << 20, now);
  std::printf("corpus: %zu files, %.0f MiB (%llu Claude messages), generated in %.0f ms at %s\n", corpus.files.size(),
              static_cast<double>(corpus.bytes) / (1 << 20), static_cast<unsigned long long>(corpus.messages), ms_since(t0), root.c_str());

  // wc -l: the floor of reading the same bytes.
  const fs::path list = root / "files.list";
  {
    std::ofstream out(list, std::ios::binary);
    for (const auto& f : corpus.files) out << f.string() << '\0';
  }
  std::vector<double> wc, cold, cold_claude;
  std::optional<usage::LimitSnapshot> snapshot;
  for (int round = 0; round < 3; ++round) {
    wc.push_back(run_ms("wc -l --files0-from='" + list.string() + "' > /dev/null"));
    t0 = Clock::now();
    usage::ClaudeUsage claude(corpus.claude_home);
    claude.refresh(now);
    cold_claude.push_back(ms_since(t0));
    usage::CodexLimits codex(corpus.codex_home);
    codex.refresh();
    cold.push_back(ms_since(t0));
    snapshot = codex.latest();
  }
  const double wc_ms = median(wc), cold_ms = median(cold), claude_ms = median(cold_claude);
  std::printf("cold scan, both kinds       %8.1f ms   wc -l %8.1f ms   ratio %.2f   goal <= 2.0: %s\n", cold_ms, wc_ms, cold_ms / wc_ms,
              verdict(cold_ms <= 2 * wc_ms));

  // Refreshes on one follower that has read everything.
  usage::ClaudeUsage claude(corpus.claude_home);
  usage::CodexLimits codex(corpus.codex_home);
  claude.refresh(now);
  codex.refresh();
  std::vector<double> idle;
  for (int i = 0; i < 21; ++i) {
    t0 = Clock::now();
    claude.refresh(now);
    codex.refresh();
    idle.push_back(ms_since(t0));
  }
  std::printf("refresh, nothing new        %8.3f ms   (%zu files)                      goal <= 5 ms: %s\n", median(idle),
              claude.file_count(), verdict(median(idle) <= 5));
  Words w;
  std::uint64_t seq = 1u << 30, msgs = 0;
  for (std::size_t appended_mib : {1, 8, 32}) {
    const std::string session = claude_session(w, now - 3000, 1200, appended_mib << 20, msgs, seq, false);
    const fs::path file = corpus.claude_home / "projects/-home-u-src-project-1" / ("appended-" + std::to_string(appended_mib) + ".jsonl");
    std::ofstream(file, std::ios::binary) << session;
    corpus.files.push_back(file);
    t0 = Clock::now();
    claude.refresh(now);
    const double ms = ms_since(t0);
    std::printf("refresh, %2zu MiB appended    %8.1f ms   (%.2f ms/MiB; cold scan %.2f ms/MiB of history)\n", appended_mib, ms,
                ms / static_cast<double>(appended_mib), claude_ms / (static_cast<double>(corpus.bytes) * 0.7 / (1 << 20)));
  }

  // Everything below compares the follower's figures, which include the appended sessions.
  const usage::ClaudeFigures figures = claude.figures(now);

  // ccusage over the same Claude logs, offline and without a network.
  const fs::path ccusage = fs::path(VELMORA_SOURCE_DIR) / "bench/ccusage/node_modules/.bin/ccusage";
  if (fs::exists(ccusage)) {
    // No network for a tool of someone else's: in a namespace of its own where one can be made.
    const std::string isolate = std::system("unshare -n true 2>/dev/null") == 0 ? "unshare -n " : "";
    const double cc_ms = run_ms(isolate + "env CLAUDE_CONFIG_DIR='" + corpus.claude_home.string() + "' '" + ccusage.string() +
                                "' blocks --json --offline > '" + (root / "ccusage.json").string() + "' 2>/dev/null");
    if (cc_ms < 0)
      std::printf("ccusage blocks --json        failed to run\n");
    else {
      std::printf("cold scan, Claude logs      %8.1f ms   ccusage %8.1f ms   %.1fx faster   goal >= 20x: %s\n", claude_ms, cc_ms,
                  cc_ms / claude_ms, verdict(cc_ms >= 20 * claude_ms));
      // Its active block is the same 5-hour window: the two totals must agree.
      std::ifstream in(root / "ccusage.json");
      const auto blocks = json::parse(in, nullptr, false);
      if (!blocks.is_discarded() && blocks.contains("blocks"))
        for (const auto& b : blocks["blocks"])
          if (b.value("isActive", false))
            std::printf("current window              %llu tokens   ccusage's active block %llu   %s\n",
                        static_cast<unsigned long long>(figures.window.total()), b.value("totalTokens", 0ull),
                        b.value("totalTokens", 0ull) == figures.window.total() ? "equal" : "DIFFERENT");
    }
  } else {
    std::printf("ccusage: not installed (bench/usage_bench.sh installs the pinned copy)\n");
  }

  const std::uint64_t reference = reference_week_total(corpus, now);
  std::printf("7-day total                 %llu tokens   reference count %llu   %s\n",
              static_cast<unsigned long long>(figures.week.total()), static_cast<unsigned long long>(reference),
              figures.week.total() == reference ? "equal" : "DIFFERENT");
  std::printf("current window              %llu tokens; limit %s; Codex latest snapshot %s\n",
              static_cast<unsigned long long>(figures.window.total()), figures.limit ? "reached" : "not reached",
              snapshot ? iso(snapshot->at).c_str() : "none");
  std::error_code ec;
  if (!platform::env_var("VELMORA_BENCH_KEEP")) fs::remove_all(root, ec);
  return 0;
}
