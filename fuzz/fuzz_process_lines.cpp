// What process listings hand us: a Linux /proc cmdline + stat, a command line for
// user_data_dir_of and the stop's matching, and the Windows tools' outputs (the
// Win32_Process JSON listing, where). The first byte picks the reader.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/linux/proc_text.h"
#include "platform/windows/output_text.h"
#include "process/inventory.h"

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 4) {
    case 0: {
      // cmdline, then stat after the first "\n\n", then the executable after the next, then
      // the environ block after the next.
      const auto cut = text.find("\n\n");
      const std::string_view cmdline = text.substr(0, cut);
      std::string_view rest = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 2);
      const auto cut2 = rest.find("\n\n");
      const std::string_view stat = rest.substr(0, cut2);
      rest = cut2 == std::string_view::npos ? std::string_view() : rest.substr(cut2 + 2);
      const auto cut3 = rest.find("\n\n");
      const std::string_view exe = rest.substr(0, cut3);
      const std::string_view environ_block = cut3 == std::string_view::npos ? std::string_view() : rest.substr(cut3 + 2);
      ProcessRecord r = platform::process_record_from_proc(4242, cmdline, stat, exe);
      if (r.argv.empty()) fuzz::fail("a record without arguments");
      r.env = platform::kept_variables(environ_block, cli_environment_query());
      // Command-line profiles, one of them wherever the record's variable points.
      std::vector<Profile> profiles(3);
      profiles[0].app_kind = AppKind::ClaudeCli, profiles[0].data_dir = "/home/u/.config/Velmora/profiles/claude-cli/a";
      profiles[1].app_kind = AppKind::CodexCli, profiles[1].data_dir = "/home/u/.config/Velmora/profiles/codex-cli/b";
      profiles[2].app_kind = AppKind::CodexCli;
      if (!r.env.empty()) profiles[2].data_dir = r.env.front().second + "/..";
      const std::vector<ProcessRecord> listing{r};
      for (const auto& i : running_instances(listing, profiles)) {
        const bool named = i.data_dir == profiles[0].data_dir || i.data_dir == profiles[1].data_dir || i.data_dir == profiles[2].data_dir;
        if (!named && !user_data_dir_of(r.command_line)) fuzz::fail("an instance of no profile", text);
      }
      (void)running_data_dirs(listing, profiles);
      for (const AppKind kind : kAllKinds) (void)match_profile_processes(listing, "/home/u/.config/Velmora/profiles/claude/a", kind);
      if (auto dir = user_data_dir_of(r.command_line))
        for (const AppKind kind : kAllKinds) (void)match_profile_processes(listing, *dir, kind);
      break;
    }
    case 1: {
      auto dir = user_data_dir_of(text);
      if (dir && dir->empty()) fuzz::fail("an empty data directory", text);
      break;
    }
    case 2: {
      const auto listing = win::parse_win32_processes(text);
      for (const auto& p : listing)
        if (p.pid == 0 || p.command_line.empty()) fuzz::fail("a Windows process without id or command line", text);
      break;
    }
    default:
      (void)win::where_first_line(text);
      break;
  }
  return 0;
}
