#include "platform/windows/output_text.h"

#include "base/json.h"
#include "base/ascii.h"
#include "base/utf8.h"

namespace velmora::win {

namespace {

std::uint32_t id_of(const json& obj, const char* key) {
  const auto it = obj.find(key);
  if (it == obj.end() || !it->is_number_unsigned()) return 0;
  return static_cast<std::uint32_t>(it->get<std::uint64_t>());
}

void add_record(const json& element, std::vector<WinProcess>& out) {
  if (!element.is_object()) return;
  WinProcess p;
  p.pid = id_of(element, "ProcessId");
  p.parent_pid = id_of(element, "ParentProcessId");
  const auto cl = element.find("CommandLine");
  // The pid is tested after narrowing, so 4294967296 becomes 0 and is dropped.
  if (p.pid == 0 || cl == element.end() || !cl->is_string()) return;
  p.command_line = cl->get<std::string>();
  if (p.command_line.empty()) return;
  out.push_back(std::move(p));
}

}  // namespace

std::vector<WinProcess> parse_win32_processes(std::string_view stdout_bytes) {
  const std::string text = lossy_utf8(stdout_bytes);
  const json doc = parse_json_or_discarded(trim_unicode(text));
  std::vector<WinProcess> out;
  if (doc.is_array()) {
    out.reserve(doc.size());
    for (const auto& element : doc) add_record(element, out);
  } else if (doc.is_object()) {
    add_record(doc, out);
  }
  return out;
}

std::optional<std::string> where_first_line(std::string_view stdout_bytes) {
  // The whole output is checked: a bad byte in a later line also rejects the first.
  if (!is_valid_utf8(stdout_bytes)) return std::nullopt;
  const auto lines = split_lines(stdout_bytes);
  if (lines.empty()) return std::nullopt;
  const auto first = trim_unicode(lines.front());
  if (first.empty()) return std::nullopt;
  return std::string(first);
}

}  // namespace velmora::win
