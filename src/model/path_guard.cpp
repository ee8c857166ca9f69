#include "model/path_guard.h"
#include "model/text_path.h"

#include <system_error>
#include <iterator>

#include "model/profile.h"
#include "platform/env.h"
#include "platform/files.h"

namespace velmora {

namespace {

// Every component of `outer` begins `inner` (so a path is within itself).
bool is_within(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

std::optional<std::string> reason_against(const fs::path& dir, const fs::path& home) {
  if (dir == home) return "it is the home folder";
  if (is_within(home, dir)) return "it holds the home folder";
  return std::nullopt;
}

}  // namespace

bool is_plain_absolute(std::string_view text) {
  // Only where '/' is the one separator and a leading '/' makes a path absolute.
  if constexpr (fs::path::preferred_separator != '/') return false;
  if (text.size() < 2 || text.front() != '/' || text.back() == '/') return false;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t end = std::min(text.find('/', i + 1), text.size());
    const std::string_view part = text.substr(i + 1, end - i - 1);
    if (part.empty() || part == "." || part == "..") return false;
    i = end;
  }
  return true;
}

fs::path lexical_path(std::string_view text) {
  fs::path p = text_path(text).lexically_normal();
  // "/a/b/" names the same folder as "/a/b"; comparisons below go by components.
  if (p.has_relative_path() && !p.has_filename()) p = p.parent_path();
  return p;
}

DataDirGuard::DataDirGuard(const fs::path& home) : home_(lexical_path(path_text(home))) {
  // The home folder may itself be reached through a link (/home -> /usr/home): its real
  // ancestors are just as broad.
  std::error_code ec;
  fs::path real = fs::canonical(home, ec);
  if (!ec) real_home_ = std::move(real);
  home_text_ = path_text(home_);
  if (real_home_) real_home_text_ = path_text(*real_home_);
}

DataDirGuard::DataDirGuard() : DataDirGuard(platform::home_dir().value_or(fs::path("/"))) {}

std::optional<std::string> DataDirGuard::reason(std::string_view data_dir) const {
  // The common case, a plain absolute path against plain home folders, compares text: no
  // path object is built for each of tens of thousands of profiles.
  if (is_plain_absolute(data_dir) && is_plain_absolute(home_text_) && (!real_home_ || is_plain_absolute(real_home_text_))) {
    auto holds = [&](std::string_view home) -> std::optional<std::string> {
      if (data_dir == home) return "it is the home folder";
      if (home.starts_with(data_dir) && home[data_dir.size()] == '/') return "it holds the home folder";
      return std::nullopt;
    };
    if (auto why = holds(home_text_)) return why;
    if (real_home_) return holds(real_home_text_);
    return std::nullopt;
  }
  const fs::path dir = lexical_path(data_dir);
  if (data_dir.empty() || !dir.is_absolute()) return "it is not an absolute path";
  if (!dir.has_relative_path()) return "it is the root folder";
  if (auto why = reason_against(dir, home_)) return why;
  if (real_home_) return reason_against(dir, *real_home_);
  return std::nullopt;
}

std::optional<std::string> unsafe_data_dir_reason(std::string_view data_dir, const fs::path& home) {
  return DataDirGuard(home).reason(data_dir);
}

bool is_unsafe_data_dir(std::string_view data_dir) {
  return unsafe_data_dir_reason(data_dir, platform::home_dir().value_or(fs::path("/"))).has_value();
}

AppError unsafe_data_dir_error(std::string_view name, std::string_view data_dir, std::string_view reason) {
  return AppError::of<Err::DataFolderRefused>(data_dir, name, reason);
}

Result<fs::path> checked_data_dir(std::string_view name, std::string_view data_dir, const fs::path& home) {
  if (auto why = unsafe_data_dir_reason(data_dir, home)) return fail(unsafe_data_dir_error(name, data_dir, *why));
  return lexical_path(data_dir);
}

namespace {

// deletable_data_dir for plain absolute texts: the same answers from comparing and joining
// text, so that start-up's mode fix-up builds no path objects for each of tens of thousands
// of profiles. Nothing when the texts are not both plain.
std::optional<Result<fs::path>> deletable_plain_data_dir(std::string_view data_dir, const std::string& root) {
  if (!is_plain_absolute(data_dir) || !is_plain_absolute(root)) return std::nullopt;
  // The kind folder's text, root + "/" + folder, that data_dir goes on below.
  std::size_t kind_root = 0;
  if (data_dir.size() > root.size() && data_dir.starts_with(root) && data_dir[root.size()] == '/') {
    const std::string_view below = data_dir.substr(root.size() + 1);
    for (AppKind kind : kAllKinds) {
      const std::string_view folder = kind_folder(kind);
      if (below.size() > folder.size() && below.starts_with(folder) && below[folder.size()] == '/')
        kind_root = root.size() + 1 + folder.size();
    }
  }
  if (kind_root == 0) return fail(AppError::of<Err::DeleteOutsideProfiles>(data_dir, root));
  std::string step(data_dir.substr(0, kind_root));
  for (std::size_t i = kind_root; i < data_dir.size();) {
    const std::size_t end = std::min(data_dir.find('/', i + 1), data_dir.size());
    step.append(data_dir, i, end - i);
    i = end;
    switch (platform::file_type(text_path(step))) {
      case platform::FileType::Missing:
        return text_path(data_dir);
      case platform::FileType::Directory:
        break;
      case platform::FileType::Symlink:
        return fail(AppError::of<Err::DeleteThroughLink>(data_dir, step));
      default:
        return fail(AppError::of<Err::DeleteNotAFolder>(data_dir, step));
    }
  }
  return text_path(data_dir);
}

}  // namespace

Result<fs::path> deletable_data_dir(std::string_view data_dir, const fs::path& profiles_root) {
  if (auto plain = deletable_plain_data_dir(data_dir, path_text(profiles_root))) return std::move(*plain);
  const fs::path root = lexical_path(path_text(profiles_root));
  const fs::path dir = lexical_path(data_dir);
  std::optional<fs::path> kind_root;
  for (AppKind kind : kAllKinds) {
    const fs::path candidate = root / std::string(kind_folder(kind));
    if (dir.is_absolute() && dir != candidate && is_within(dir, candidate)) kind_root = candidate;
  }
  if (!kind_root) {
    return fail(AppError::of<Err::DeleteOutsideProfiles>(data_dir, path_text(root)));
  }
  // Walk down from the kind folder (Velmora's own, which the user may have moved and
  // linked): a link below it could lead the removal out of Velmora's folders.
  fs::path step = *kind_root;
  for (auto it = std::next(dir.begin(), std::distance(kind_root->begin(), kind_root->end())); it != dir.end(); ++it) {
    step /= *it;
    switch (platform::file_type(step)) {
      case platform::FileType::Missing:
        return dir;  // nothing below exists, so there is nothing to delete
      case platform::FileType::Directory:
        break;
      case platform::FileType::Symlink:
        return fail(AppError::of<Err::DeleteThroughLink>(data_dir, path_text(step)));
      default:
        return fail(AppError::of<Err::DeleteNotAFolder>(data_dir, path_text(step)));
    }
  }
  return dir;
}

}  // namespace velmora
