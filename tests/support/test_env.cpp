/*
 * Runs real programs against the temporary home and ends them before that home goes. start() and
 * adopt() fill two pid lists, which the destructor body walks before the saved environment
 * variables and then the folders are undone. The ctl calls all pass through ctl_raw() or a shell
 * redirect into as_ctl_result(), so a failed run comes back as a result, while start() throws.
 */
#include "support/test_env.h"

#include <atomic>
#include <sstream>
#include <stdexcept>
#include <thread>

#ifndef VELMORA_FAKE_APP
#error "VELMORA_FAKE_APP must name the fake application binary"
#endif
#ifndef VELMORA_CTL
#error "VELMORA_CTL must name the velmoractl binary"
#endif

namespace velmora::testing {

json CtlResult::value() const { return json::parse(out, nullptr, false); }

std::vector<json> CtlResult::lines() const {
  std::vector<json> v;
  std::istringstream in(out);
  std::string line;
  // Blank lines are skipped, so an index into the result counts non-empty lines; a last line
  // without a newline still counts.
  while (std::getline(in, line))
    if (!line.empty()) v.push_back(json::parse(line, nullptr, false));
  return v;
}

TestEnv::TestEnv() { fs::create_directories(bin()); }

TestEnv::~TestEnv() {
  // Processes first: they may still hold the folders that the base then removes.
  for (auto pid : started_) {
    platform::terminate_tree(pid);
    (void)platform::reap_child(pid);
  }
  // Adopted processes are not our children, so there is no exit status to reap.
  for (auto pid : adopted_) platform::terminate_tree(pid);
}

fs::path TestEnv::install_fake_app_at(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::error_code ec;
  // create_symlink fails on an existing path, so an earlier install under the same name has to go
  // first.
  fs::remove(path, ec);
  fs::create_symlink(VELMORA_FAKE_APP, path);
  return path;
}

fs::path TestEnv::install_fake_app(const std::string& name) { return install_fake_app_at(bin() / name); }

fs::path TestEnv::write_script(const std::string& name, const std::string& body) {
  fs::path p = bin() / name;
  write_file(p, "#!/bin/sh\n" + body + "\n");
  fs::permissions(p,
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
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
  // Forgetting the pid keeps the destructor from signalling a number the system may have given to
  // another process.
  std::erase(started_, pid);
}

CtlResult TestEnv::ctl_raw(const std::vector<std::string>& argv) const {
  return as_ctl_result(platform::run_capture(VELMORA_CTL, argv, true));
}

CtlResult TestEnv::ctl(const std::string& cmd, const std::optional<json>& args) const {
  std::vector<std::string> argv{cmd};
  if (args) argv.push_back(args->dump());
  return ctl_raw(argv);
}

CtlResult TestEnv::ctl_lines(const std::vector<std::string>& lines) const {
  static std::atomic<unsigned> n{0};
  const fs::path input = root() / ("requests-" + std::to_string(n.fetch_add(1)) + ".txt");
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  write_file(input, text);
  // With sh -c, the words after the script become $0 and $1, so neither path is parsed as shell
  // text; exec makes the exit code velmoractl's own.
  return as_ctl_result(platform::run_capture("/bin/sh", {"-c", "exec \"$0\" < \"$1\"", VELMORA_CTL, input.string()}, true));
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Checked before the deadline, so even a zero limit tests once, and the last sleep is followed
    // by one more check.
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace velmora::testing
