// Files Velmora writes outside its own folders (wrapper scripts and entries, per-profile
// commands, the autostart entry) sit in folders where a link may have been planted: under
// the temporary name a writer might use, or under the file's own name. Nothing may be
// written through such a link, and turning start at login off removes a link itself.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/desktop.h"
#include "platform/env.h"
#include "platform/launchers.h"
#include "platform/linux/launcher_text.h"
#include "support/launch_fixtures.h"

namespace velmora::platform {
namespace {

namespace fs = std::filesystem;
using namespace velmora::testing;

unsigned mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

TEST(PlantedLinks, WritersReplaceTheirFileAndNeverWriteThroughALink) {
  TempHome home;
  const fs::path apps = home.root() / "apps";
  const fs::path autostart = home.roaming() / "autostart" / "velmora.desktop";
  struct Case {
    const char* what;
    fs::path path;
    std::function<Status()> write;
  };
  const Case cases[] = {
      {"command script", apps / "claude-victim", [&] { return write_wrapper_script(apps / "claude-victim", "#!/bin/sh\necho new\n"); }},
      {"desktop entry", apps / "Claude - V.desktop",
       [&] {
         return create_shortcut(apps / "Claude - V.desktop", {"/bin/true", {"a"}, apps, 1, "V", false});
       }},
      {"autostart entry", autostart, [] { return set_start_at_login(true); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The user's own files: one behind the old fixed temporary name, one behind the name.
    const fs::path rc = home.home() / (std::string(c.what) + ".bashrc");
    const fs::path other = home.home() / (std::string(c.what) + " other.desktop");
    write_file_mode(rc, "mine\n", fs::perms(0600));
    write_file_mode(other, "[Desktop Entry]\nName=other\n", fs::perms(0600));
    fs::create_directories(c.path.parent_path());
    fs::path tmp = c.path;
    tmp += ".tmp";
    fs::create_symlink(rc, tmp);
    fs::create_symlink(other, c.path);

    auto st = c.write();
    ASSERT_TRUE(st) << st.error().message();
    EXPECT_EQ(read_file(rc), "mine\n");
    EXPECT_EQ(mode_of(rc), 0600u);
    EXPECT_EQ(read_file(other), "[Desktop Entry]\nName=other\n");
    EXPECT_EQ(mode_of(other), 0600u);
    EXPECT_EQ(fs::symlink_status(c.path).type(), fs::file_type::regular);
    EXPECT_TRUE(fs::is_symlink(tmp));  // not Velmora's, left where it was
    // No temporary file is left beside: only the file and the planted link carry its name.
    std::size_t named = 0;
    for (const auto& e : fs::directory_iterator(c.path.parent_path()))
      if (e.path().filename().string().starts_with(c.path.filename().string())) ++named;
    EXPECT_EQ(named, 2u);
  }
}

TEST(PlantedLinks, StartAtLoginOffRemovesALinkAndLeavesItsTarget) {
  TempHome home;
  const fs::path entry = home.roaming() / "autostart" / "velmora.desktop";
  const fs::path other = home.roaming() / "autostart" / "other.desktop";
  write_file_mode(other, "[Desktop Entry]\nName=other\n");
  fs::create_symlink(other, entry);
  ASSERT_TRUE(set_start_at_login(false));
  EXPECT_FALSE(fs::exists(fs::symlink_status(entry)));
  EXPECT_EQ(read_file(other), "[Desktop Entry]\nName=other\n");
}

TEST(PlantedLinks, AnAutostartEntryForAProgramInAFolderWithPercentStartsIt) {
  TempHome dir;
  const fs::path recorder = write_recorder(dir.root() / "opt 100%" / "velmora");
  const fs::path entry = dir.root() / "velmora.desktop";
  write_file_mode(entry, linux_text::autostart_entry_text(recorder.string()));
  auto opened = open_wrapper(entry);
  ASSERT_TRUE(opened) << opened.error().message();
  EXPECT_EQ(read_record(recorder.string() + ".out").args, std::vector<std::string>{"--hidden"});
}

}  // namespace
}  // namespace velmora::platform
