#pragma once
// Follows the session logs ("*.jsonl") under a folder: each file is read once, and after
// that only what was appended to it. A refresh with nothing new costs one metadata query per
// folder and file; a line still being written (no line break yet) waits for the next look.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/files.h"

namespace velmora::usage {

namespace fs = std::filesystem;

struct LogSlice {
  fs::path path;
  std::uint64_t from = 0;  // where the unread part starts
  std::uint64_t to = 0;    // the file's size when looked at
};

class FollowedLogs {
 public:
  explicit FollowedLogs(fs::path root) : root_(std::move(root)) {}
  // The unread parts of every log: new files whole, grown files from where they were left, a
  // file that shrank or was replaced from its start again.
  [[nodiscard]] std::vector<LogSlice> changes();
  // After a slice was read: its complete lines end at `offset`.
  void consumed(const LogSlice& slice, std::uint64_t offset);
  [[nodiscard]] std::size_t file_count() const { return files_.size(); }

 private:
  struct Tracked {
    platform::FileStamp stamp;
    std::uint64_t offset = 0;
  };
  void list_folder(const fs::path& dir);
  fs::path root_;
  std::unordered_map<std::string, std::int64_t> folders_;  // path -> mtime when last listed
  std::unordered_map<std::string, Tracked> files_;
};

// Hands the slice's complete lines to on_lines (in pieces of whole lines) and returns the
// offset after the last complete one.
[[nodiscard]] std::uint64_t read_complete_lines(const LogSlice& slice, const std::function<void(std::string_view)>& on_lines);

// Calls visit(line) for every non-empty line of `text` (complete lines, '\n'-separated).
template <class Visit>
void for_each_line(std::string_view text, Visit&& visit) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) visit(line);
    at = end + 1;
  }
}

// Reads every changed slice on a few threads: parse(text, partial) on each slice's complete
// lines into a per-thread Partial, which are returned for the caller to merge in order.
template <class Partial, class Parse>
std::vector<Partial> read_changes(FollowedLogs& logs, Parse parse) {
  auto slices = logs.changes();
  // The biggest first, so one long log does not start last.
  std::sort(slices.begin(), slices.end(), [](const LogSlice& a, const LogSlice& b) { return a.to - a.from > b.to - b.from; });
  std::uint64_t bytes = 0;
  for (const auto& s : slices) bytes += s.to - s.from;
  // A few MiB read faster on the caller's thread than threads start.
  const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
  const unsigned threads = bytes < (8u << 20) ? 1u : std::min<unsigned>({hw, 8u, static_cast<unsigned>(slices.size())});
  std::vector<Partial> partials(std::max(1u, threads));
  std::vector<std::uint64_t> offsets(slices.size());
  std::atomic<std::size_t> next{0};
  auto work = [&](Partial& out) {
    for (std::size_t i = next++; i < slices.size(); i = next++) {
      offsets[i] = read_complete_lines(slices[i], [&](std::string_view text) { parse(text, out); });
    }
  };
  if (threads <= 1) {
    work(partials[0]);
  } else {
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work, std::ref(partials[t]));
    work(partials[0]);
    for (auto& th : pool) th.join();
  }
  for (std::size_t i = 0; i < slices.size(); ++i) logs.consumed(slices[i], offsets[i]);
  return partials;
}

}  // namespace velmora::usage
