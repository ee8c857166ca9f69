#include "usage/followed_logs.h"

#include <fstream>
#include <functional>
#include <system_error>

namespace velmora::usage {

void FollowedLogs::list_folder(const fs::path& dir) {
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    // Links are never followed: a log tree links nowhere of its own.
    const auto status = it->symlink_status(type_ec);
    if (type_ec) continue;
    const std::string path = it->path().string();
    if (fs::is_directory(status)) {
      if (!folders_.contains(path)) {
        folders_[path] = -1;  // listed below, and remembered from then on
      }
    } else if (fs::is_regular_file(status) && it->path().extension() == ".jsonl") {
      files_.try_emplace(path);
    }
  }
}

std::vector<LogSlice> FollowedLogs::changes() {
  // Folders first: a new file or sub-folder changes its folder's time.
  if (!folders_.contains(root_.string())) folders_[root_.string()] = -1;
  for (bool grew = true; grew;) {
    grew = false;
    std::vector<std::string> to_list;
    for (auto& [path, mtime] : folders_) {
      const auto stamp = platform::file_stamp(path);
      const std::int64_t now = stamp ? stamp->mtime_ns : -2;
      if (now != mtime) {
        mtime = now;
        if (stamp) to_list.push_back(path);
      }
    }
    const auto before = folders_.size();
    for (const auto& p : to_list) list_folder(p);
    grew = folders_.size() != before;
  }
  std::vector<LogSlice> out;
  for (auto it = files_.begin(); it != files_.end();) {
    const auto stamp = platform::file_stamp(it->first);
    if (!stamp) {
      it = files_.erase(it);
      continue;
    }
    Tracked& t = it->second;
    const bool replaced = t.stamp.inode != 0 && (stamp->inode != t.stamp.inode || stamp->device != t.stamp.device);
    if (replaced || stamp->size < t.offset) t.offset = 0;
    t.stamp = *stamp;
    if (stamp->size > t.offset) out.push_back({it->first, t.offset, stamp->size});
    ++it;
  }
  return out;
}

void FollowedLogs::consumed(const LogSlice& slice, std::uint64_t offset) {
  auto it = files_.find(slice.path.string());
  if (it != files_.end() && offset >= it->second.offset) it->second.offset = offset;
}

std::uint64_t read_complete_lines(const LogSlice& slice, const std::function<void(std::string_view)>& on_lines) {
  if (slice.to <= slice.from) return slice.from;
  std::ifstream f(slice.path, std::ios::binary);
  if (!f) return slice.from;
  if (slice.from > 0 && !f.seekg(static_cast<std::streamoff>(slice.from))) return slice.from;
  // Bounded chunks: a long log never sits in memory whole; a line cut by a chunk's end is
  // carried into the next one.
  constexpr std::size_t kChunk = 8u << 20;
  std::string buf;
  std::uint64_t at = slice.from;  // file offset of buf[0]
  std::uint64_t left = slice.to - slice.from;
  while (left > 0) {
    const std::size_t keep = buf.size();
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunk));
    buf.resize(keep + want);
    f.read(buf.data() + keep, static_cast<std::streamsize>(want));
    const auto got = static_cast<std::size_t>(f.gcount());
    buf.resize(keep + got);
    left -= got;
    if (got == 0) break;
    const auto last = buf.rfind('\n');
    if (last == std::string::npos) continue;  // one line longer than a chunk: read on
    on_lines(std::string_view(buf).substr(0, last + 1));
    at += last + 1;
    buf.erase(0, last + 1);
  }
  return at;  // a line still being written waits for the next look
}

}  // namespace velmora::usage
