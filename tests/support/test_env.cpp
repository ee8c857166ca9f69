#include "support/test_env.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#ifndef VELMORA_FAKE_APP
#error "VELMORA_FAKE_APP must name the fake application binary"
#endif
#ifndef VELMORA_CTL
#error "VELMORA_CTL must name the velmoractl binary"
#endif

namespace velmora::testing {
namespace {

fs::path fresh_root() {
  static std::atomic<unsigned> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  for (;;) {
    fs::path p = fs::temp_directory_path() /
                 ("velmora-test-" + std::to_string(stamp) + "-" + std::to_string(counter.fetch_add(1)) + "-" +
                  std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()) % 100000));
    std::error_code ec;
    if (fs::create_directory(p, ec)) return p;
  }
}

constexpr const char* kManagedVars[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "PATH", "TERMINAL", "VELMORA_FAKE_RECORD",
                                        "VELMORA_FAKE_ONESHOT"};

}  // namespace

json CtlResult::value() const { return json::parse(out, nullptr, false); }

std::vector<json> CtlResult::lines() const {
  std::vector<json> v;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) v.push_back(json::parse(line, nullptr, false));
  return v;
}

TestEnv::TestEnv() : root_(fresh_root()) {
  for (const char* name : kManagedVars) saved_env_[name] = platform::env_var(name);
  fs::create_directories(home());
  fs::create_directories(bin());
  platform::set_env_var("HOME", home().string());
  platform::set_env_var("XDG_CONFIG_HOME", std::nullopt);
  platform::set_env_var("XDG_DATA_HOME", std::nullopt);
  platform::set_env_var("TERMINAL", std::nullopt);
  platform::set_env_var("VELMORA_FAKE_RECORD", std::nullopt);
  platform::set_env_var("VELMORA_FAKE_ONESHOT", std::nullopt);
  // Only our bin and the system folders: nothing the developer installed leaks in.
  platform::set_env_var("PATH", bin().string() + ":/usr/bin:/bin");
}

TestEnv::~TestEnv() {
  for (auto pid : started_) {
    platform::terminate_tree(pid);
    (void)platform::reap_child(pid);
  }
  for (auto pid : adopted_) platform::terminate_tree(pid);
  for (const auto& [name, value] : saved_env_) platform::set_env_var(name, value);
  std::error_code ec;
  fs::remove_all(root_, ec);
}

fs::path TestEnv::install_fake_app_at(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::error_code ec;
  fs::remove(path, ec);
  fs::create_symlink(VELMORA_FAKE_APP, path);
  return path;
}

fs::path TestEnv::install_fake_app(const std::string& name) { return install_fake_app_at(bin() / name); }

fs::path TestEnv::write_script(const std::string& name, const std::string& body) {
  fs::path p = bin() / name;
  write_text(p, "#!/bin/sh\n" + body + "\n");
  fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  return p;
}

std::uint32_t TestEnv::start(const fs::path& program, const std::vector<std::string>& args, const platform::EnvVars& env) {
  auto pid = platform::spawn_child(program, args, env);
  if (!pid) throw std::runtime_error("could not start " + program.string() + ": " + pid.error().message());
  started_.push_back(*pid);
  return *pid;
}

void TestEnv::stop(std::uint32_t pid) {
  platform::terminate_tree(pid);
  (void)platform::reap_child(pid);
  std::erase(started_, pid);
}

CtlResult TestEnv::ctl_raw(const std::vector<std::string>& argv) const {
  auto r = platform::run_capture(VELMORA_CTL, argv, true);
  return {r.exit_code, r.out, r.err};
}

CtlResult TestEnv::ctl(const std::string& cmd, const std::optional<json>& args) const {
  std::vector<std::string> argv{cmd};
  if (args) argv.push_back(args->dump());
  return ctl_raw(argv);
}

CtlResult TestEnv::ctl_lines(const std::vector<std::string>& lines) const {
  static std::atomic<unsigned> n{0};
  const fs::path input = root_ / ("requests-" + std::to_string(n.fetch_add(1)) + ".txt");
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  write_text(input, text);
  auto r = platform::run_capture("/bin/sh", {"-c", "exec \"$0\" < \"$1\"", VELMORA_CTL, input.string()}, true);
  return {r.exit_code, r.out, r.err};
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_text(const fs::path& p, const std::string& bytes) {
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace velmora::testing
