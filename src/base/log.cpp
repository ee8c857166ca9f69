/*
 * Escapes each line, then sends it under one mutex to the capture function or standard error, and
 * to the log file if one is open. The setters take the same mutex, so a sink never changes halfway
 * through a line.
 */
#include "base/log.h"

#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>

#include "base/utf8.h"

namespace velmora {

namespace {

struct LogSinks {
  std::mutex mu;
  std::ofstream file;
  std::function<void(std::string_view)> capture;
};

// Never destroyed: threads and exit handlers may still log while statics go away.
LogSinks& sinks() {
  static LogSinks* s = new LogSinks;
  return *s;
}

void write_line(std::string line) {
  line += '\n';
  LogSinks& s = sinks();
  const std::lock_guard lock(s.mu);
  if (s.capture) {
    // Runs with the mutex held, so a capture must not log or call a setter itself: the mutex is
    // not recursive.
    s.capture(line);
  } else {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }
  if (s.file.is_open()) s.file.write(line.data(), static_cast<std::streamsize>(line.size())).flush();
}

}  // namespace

void log_line(std::string_view text) { write_line("[velmora] " + terminal_text(text)); }

void log_unprefixed_line(std::string_view text) { write_line(terminal_text(text)); }

void set_log_file(const std::filesystem::path& file, std::uintmax_t keep_limit) {
  LogSinks& s = sinks();
  const std::lock_guard lock(s.mu);
  // Closed first: Windows renames no file this process holds open.
  if (s.file.is_open()) s.file.close();
  s.file.clear();
  if (file.empty()) return;
  std::error_code ec;
  // A missing file sets ec and skips the rename. If the rename fails, the lines go on being
  // appended to the oversized file.
  if (const auto size = std::filesystem::file_size(file, ec); !ec && size > keep_limit) {
    std::filesystem::path old = file;
    old += ".old";
    std::filesystem::rename(file, old, ec);
  }
  s.file.open(file, std::ios::binary | std::ios::app);
}

void set_log_capture(std::function<void(std::string_view line)> capture) {
  LogSinks& s = sinks();
  const std::lock_guard lock(s.mu);
  s.capture = std::move(capture);
}

}  // namespace velmora
