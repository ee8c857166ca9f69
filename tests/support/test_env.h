#pragma once
// Test fixture for work against real programs: a temporary home (see temp_home.h), a
// private bin folder first on PATH, the fake official application, and bookkeeping of every
// process the test starts so that exactly those (and their descendants) are ended afterwards.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "platform/desktop.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/launchers.h"
#include "platform/processes.h"
#include "platform/programs.h"
#include "support/temp_home.h"

namespace velmora::testing {

struct CtlResult {
  int exit_code = -1;
  std::string out;
  std::string err;
  // The stdout line parsed as JSON (discarded when it is not JSON).
  [[nodiscard]] json value() const;
  // stdout split into lines, each parsed.
  [[nodiscard]] std::vector<json> lines() const;
};
// A captured run as the tests read it: a program that could not be started exits -1 with
// the reason as its error output, so the test's own checks show it.
[[nodiscard]] inline CtlResult as_ctl_result(const Result<platform::Captured>& r) {
  if (!r) return {-1, "", r.error().message()};
  return {r->exit_code, r->out, r->err};
}

class TestEnv : public TempHome {
 public:
  TestEnv();
  ~TestEnv();
  TestEnv(const TestEnv&) = delete;
  TestEnv& operator=(const TestEnv&) = delete;

  [[nodiscard]] fs::path bin() const { return root() / "bin"; }

  // The fake application under `name` in bin (a symbolic link, so argv[0] carries the name).
  fs::path install_fake_app(const std::string& name);
  fs::path install_fake_app_at(const fs::path& path);
  // An executable shell script in bin.
  fs::path write_script(const std::string& name, const std::string& body);

  // Starts a child the test owns; it and its descendants are ended at teardown.
  std::uint32_t start(const fs::path& program, const std::vector<std::string>& args, const platform::EnvVars& env = {});
  // Ends a started child (with descendants) now.
  void stop(std::uint32_t pid);
  // A process that is not our child (started detached) but that the test must end.
  void adopt(std::uint32_t pid) { adopted_.push_back(pid); }

  // velmoractl with one command, or with request lines on standard input.
  [[nodiscard]] CtlResult ctl(const std::string& cmd, const std::optional<json>& args = std::nullopt) const;
  [[nodiscard]] CtlResult ctl_raw(const std::vector<std::string>& argv) const;
  [[nodiscard]] CtlResult ctl_lines(const std::vector<std::string>& lines) const;

 private:
  // Only our bin and the system folders: nothing the developer installed leaks in.
  ScopedEnv path_{"PATH", bin().string() + ":/usr/bin:/bin"};
  ScopedEnv terminal_{"TERMINAL", std::nullopt};
  ScopedEnv fake_record_{"VELMORA_FAKE_RECORD", std::nullopt};
  ScopedEnv fake_oneshot_{"VELMORA_FAKE_ONESHOT", std::nullopt};
  std::vector<std::uint32_t> started_;
  std::vector<std::uint32_t> adopted_;
};

// Polls `done` until it holds or `limit` passes.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::milliseconds(5000));

}  // namespace velmora::testing
