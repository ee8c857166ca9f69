#include "shell/updater/install.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>
#include <system_error>

#ifdef __linux__
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmora::updater {

namespace fs = std::filesystem;

#ifdef __linux__

namespace {

// Closes a descriptor and, unless released, removes the temporary file behind it.
class TempFile {
 public:
  TempFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  [[nodiscard]] int fd() const { return fd_; }
  [[nodiscard]] const std::string& path() const { return path_; }
  int close() {
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }
  void keep() { path_.clear(); }

 private:
  int fd_;
  std::string path_;
};

AppError os_failure(const std::string& what, int err) {
  return AppError::message(what + ": " + std::generic_category().message(err) + " (os error " + std::to_string(err) + ")");
}

}  // namespace

fs::path current_executable() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  // After the file was replaced, the kernel reports the old inode's name with this suffix.
  constexpr std::string_view kDeleted = " (deleted)";
  const std::string text = exe.string();
  if (text.ends_with(kDeleted) && !fs::exists(exe, ec)) exe = text.substr(0, text.size() - kDeleted.size());
  return exe;
}

bool looks_executable(std::string_view bytes) { return bytes.starts_with("\x7f" "ELF"); }

bool updated_by_package_manager(const fs::path& program_in, const fs::path& dpkg_info_dir) {
  std::error_code ec;
  fs::path program = fs::weakly_canonical(program_in, ec);
  if (ec) program = program_in;  // a folder on the way the user cannot enter: access() says so below
  // The update is written beside the program and renamed over it: both must be writable.
  // Only a refusal counts; a program that is missing is reported as such by the install.
  const auto refused = [](const fs::path& p) {
    return ::access(p.c_str(), W_OK) != 0 && (errno == EACCES || errno == EPERM || errno == EROFS);
  };
  if (refused(program) || refused(program.parent_path())) return true;
  // dpkg's list names paths as the package holds them (/bin/... on a merged /usr as well).
  std::ifstream list(dpkg_info_dir / "velmora.list");
  for (std::string line; std::getline(list, line);) {
    if (line.empty() || line.front() != '/') continue;
    if (line == program.string() || fs::weakly_canonical(line, ec) == program) return true;
  }
  return false;
}

Status replace_executable(const fs::path& target_in, std::string_view bytes) {
  std::error_code ec;
  // Replace the file a link points to, not the link (e.g. a launcher in ~/.local/bin).
  const fs::path target = fs::weakly_canonical(target_in, ec);
  if (ec || !fs::is_regular_file(target, ec)) {
    return fail(AppError::message("the installed program was not found at " + target_in.string()));
  }
  const fs::path folder = target.parent_path();

  std::string pattern = (folder / ("." + target.filename().string() + ".update-XXXXXX")).string();
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return fail(os_failure("cannot write the update into " + folder.string(), errno));
  TempFile temp(fd, pattern);

  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(temp.fd(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_failure("cannot write the update into " + folder.string(), errno));
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fchmod(temp.fd(), 0755) != 0) return fail(os_failure("cannot make the update executable", errno));
  if (::fsync(temp.fd()) != 0) return fail(os_failure("cannot flush the update to disk", errno));
  if (temp.close() != 0) return fail(os_failure("cannot flush the update to disk", errno));
  if (::rename(temp.path().c_str(), target.c_str()) != 0) {
    return fail(os_failure("cannot replace " + target.string(), errno));
  }
  temp.keep();

  // The new program is in place; a folder that cannot be flushed only risks the rename on a
  // power loss, so it is reported but does not turn the installation into a failure.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || ::fsync(dir) != 0) {
    std::fprintf(stderr, "[velmora] update installed, but %s could not be flushed: %s\n", folder.c_str(),
                 std::generic_category().message(errno).c_str());
  }
  if (dir >= 0) ::close(dir);
  return {};
}

#else

fs::path current_executable() { return {}; }
bool looks_executable(std::string_view) { return false; }
bool updated_by_package_manager(const fs::path&, const fs::path&) { return false; }
Status replace_executable(const fs::path&, std::string_view) {
  return fail(AppError::message("installing updates is not supported on this system"));
}

#endif

}  // namespace velmora::updater
