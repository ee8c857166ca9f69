// The Windows process listing, as the running check makes it while the page is shown: N
// listings through the system's own calls (Toolhelp and each process's command line) against
// N through PowerShell's Win32_Process, in the same run. Prints both medians and the ratio.
//
//   velmora_process_listing_bench.exe [ROUNDS] [STAND-IN FOLDER]
//
// Under Wine PowerShell is the tests' stand-in (tests/standin-tools beside this build, or
// the folder given), which needs a test-hooks build; without one it is the system's own.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_figures.h"
#include "platform/env.h"
#include "platform/windows/process_listing.h"
#include "platform/windows/win32.h"

namespace fs = std::filesystem;
using namespace velmora;
using bench::Clock;
using bench::median;
using bench::ms_since;

namespace {

fs::path own_folder() {
  std::wstring buf(MAX_PATH * 4, L'\0');
  const DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
  buf.resize(n);
  return fs::path(buf).parent_path();
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  const fs::path standins = argc > 2 ? platform::win32::path_of(argv[2]) : own_folder().parent_path() / "tests" / "standin-tools";
  const bool stand_in = fs::exists(standins / "powershell.exe");
  if (stand_in) platform::set_env_var("VELMORA_TEST_TOOL_DIR", platform::win32::path_text(standins));

  // One of each first, so that neither pays for loading what the other already loaded.
  const auto first = platform::win32::list_processes_native();
  if (!first) {
    std::fprintf(stderr, "process listing bench: the native listing cannot be made here\n");
    return 2;
  }
  if (platform::win32::list_processes_powershell().empty()) {
    std::fprintf(stderr, "process listing bench: PowerShell's listing is empty (no tool at %s?)\n",
                 stand_in ? platform::win32::path_text(standins).c_str() : "the system folder");
    return 2;
  }

  std::vector<double> native, powershell;
  std::size_t listed = 0;
  for (int i = 0; i < rounds; ++i) {
    auto t0 = Clock::now();
    const auto a = platform::win32::list_processes_native();
    native.push_back(ms_since(t0));
    t0 = Clock::now();
    const auto b = platform::win32::list_processes_powershell();
    powershell.push_back(ms_since(t0));
    if (!a || b.empty()) {
      std::fprintf(stderr, "process listing bench: round %d failed\n", i);
      return 1;
    }
    listed = a->size();
  }
  const double n = median(native), p = median(powershell);
  std::printf("process listing, %d rounds, %zu processes with a command line\n", rounds, listed);
  std::printf("  native (Toolhelp + command lines)   median %8.2f ms\n", n);
  std::printf("  PowerShell Win32_Process (%s) median %8.2f ms\n", stand_in ? "stand-in" : "system  ", p);
  std::printf("  ratio PowerShell / native           %8.1fx\n", n > 0 ? p / n : 0.0);
  return 0;
}
