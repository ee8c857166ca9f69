// The back-end's tables have copies outside it, each checked here against the table:
// - ui/src/lib/backend-facts.json, what the back-end says about its commands and kinds, which
//   the page's tests (backendFacts.test.ts) compare with the page's own copies. After a
//   change to the command table or the kinds, refresh it with
//     VELMORA_WRITE_PAGE_FACTS=1 build/tests/velmora_unit_tests --gtest_filter='PageFacts.*'
// - docs/bridge.md's command table: every command once, on its lane, with its arguments as
//   the table gives them, an ok value, and errors that name the failure text of a command run
//   off the caller's thread.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/commands.h"
#include "catalog/catalog.h"

namespace velmora {
namespace {

std::string source_file(const std::string& relative) {
  std::ifstream in(VELMORA_SOURCE_DIR "/" + relative, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string_view lane(RunsOn r) {
  switch (r) {
    case RunsOn::Inline:
      return "inline";
    case RunsOn::Pool:
      return "pool";
    case RunsOn::Ordered:
      return "ordered";
  }
  return "?";
}

// The argument types as the page's facts and docs/bridge.md name them.
std::string_view arg_type_name(ArgType type) {
  switch (type) {
    case ArgType::Id:
      return "id";
    case ArgType::Kind:
      return "kind";
    case ArgType::Text:
      return "string";
    case ArgType::Color:
      return "color";
    case ArgType::Flag:
      return "boolean";
    case ArgType::IdList:
      return "id[]";
    case ArgType::Preferences:
      return "preferences";
    case ArgType::CreateProfile:
      return "createProfileArgs";
  }
  return "?";
}

json backend_facts() {
  json commands = json::array();
  for (const auto& e : command_table()) {
    json args = json::array();
    for (const auto& a : e.args) args.push_back({{"name", a.name}, {"type", arg_type_name(a.type)}, {"required", a.required}});
    commands.push_back({{"name", e.name}, {"runsOn", lane(e.runs_on)}, {"args", std::move(args)}});
  }
  // The descriptors without what depends on the machine (folders) or the platform.
  json kinds = json::array();
  const ProfileStore store = resolve_storage_roots("/h", "/h/.config", "/h/launchers");
  for (const json& d : app_descriptors_json(store)) {
    json k = json::object();
    for (const char* key : {"kind", "flavor", "displayName", "officialName", "downloadUrl", "installCommand"}) k[key] = d.at(key);
    kinds.push_back(std::move(k));
  }
  return {{"commands", std::move(commands)}, {"kinds", std::move(kinds)}};
}

TEST(PageFacts, FileMatchesTheCommandTableAndTheCatalogue) {
  const std::string file = "ui/src/lib/backend-facts.json";
  const std::string expected = backend_facts().dump(2) + "\n";
  if (const char* w = std::getenv("VELMORA_WRITE_PAGE_FACTS"); w != nullptr && std::string(w) == "1") {
    std::ofstream(VELMORA_SOURCE_DIR "/" + file, std::ios::binary) << expected;
  }
  EXPECT_EQ(source_file(file), expected) << file
                                         << " is out of date; refresh it with VELMORA_WRITE_PAGE_FACTS=1 "
                                            "build/tests/velmora_unit_tests --gtest_filter='PageFacts.*'";
}

// The page's type of one argument, as ui/src/lib/bridge.ts spells it.
std::string page_type(const ArgSpec& a) {
  std::string t;
  switch (a.type) {
    case ArgType::Id:
    case ArgType::Kind:
    case ArgType::Text:
    case ArgType::Color:
      t = "string";
      break;
    case ArgType::Flag:
      t = "boolean";
      break;
    case ArgType::IdList:
      t = "string[]";
      break;
    case ArgType::Preferences:
      t = "Preferences";
      break;
    case ArgType::CreateProfile:
      t = "CreateProfileArgs";
      break;
  }
  return a.required ? t : t + " | null";
}

// ui/src/lib/backend-args.ts: each command's arguments as a page type, which the page's
// backendArgs.check.ts requires its COMMANDS to equal (tsc, in the page's build).
std::string backend_args_ts(std::span<const CommandEntry> table) {
  std::string out =
      "// Generated from the back-end's command table by its PageFacts test (tests/app/table_copies_test.cpp);\n"
      "// do not edit. backendArgs.check.ts holds the page's COMMANDS to these types.\n"
      "import type { CreateProfileArgs, Preferences } from './wire';\n\n"
      "export interface BackendArgs {\n";
  for (const auto& e : table) {
    out += "  " + std::string(e.name) + ": ";
    if (e.args.empty()) {
      out += "Record<never, never>;\n";
      continue;
    }
    out += "{ ";
    for (std::size_t i = 0; i < e.args.size(); ++i) {
      if (i > 0) out += "; ";
      out += std::string(e.args[i].name) + ": " + page_type(e.args[i]);
    }
    out += " };\n";
  }
  return out + "}\n";
}

TEST(PageFacts, ArgsFileMatchesTheCommandTable) {
  const std::string file = "ui/src/lib/backend-args.ts";
  const std::string expected = backend_args_ts(command_table());
  if (const char* w = std::getenv("VELMORA_WRITE_PAGE_FACTS"); w != nullptr && std::string(w) == "1") {
    std::ofstream(VELMORA_SOURCE_DIR "/" + file, std::ios::binary) << expected;
  }
  EXPECT_EQ(source_file(file), expected) << file
                                         << " is out of date; refresh it with VELMORA_WRITE_PAGE_FACTS=1 "
                                            "build/tests/velmora_unit_tests --gtest_filter='PageFacts.*'";
}

std::string trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

std::string unquoted(const std::string& cell) {
  return cell.size() >= 2 && cell.front() == '`' && cell.back() == '`' ? cell.substr(1, cell.size() - 2) : cell;
}

// The rows of the table under "## Commands": cmd, runs, args, ok value, errors.
std::vector<std::vector<std::string>> command_rows(const std::string& doc) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(doc);
  bool in_section = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("## ")) in_section = line == "## Commands";
    if (!in_section || !line.starts_with("| `")) continue;
    std::vector<std::string> cells;
    std::size_t at = 1;
    for (std::size_t bar = line.find('|', at); bar != std::string::npos; bar = line.find('|', at)) {
      cells.push_back(trimmed(std::string_view(line).substr(at, bar - at)));
      at = bar + 1;
    }
    rows.push_back(std::move(cells));
  }
  return rows;
}

// Each difference as a line naming the command.
std::vector<std::string> doc_mismatches(const std::string& doc, std::span<const CommandEntry> table) {
  std::vector<std::string> out;
  std::map<std::string, std::vector<std::string>, std::less<>> documented;
  for (auto& cells : command_rows(doc)) {
    const std::string name = cells.empty() ? "" : unquoted(cells[0]);
    if (cells.size() != 5) {
      out.push_back(name + ": the row has " + std::to_string(cells.size()) + " cells, not 5");
      continue;
    }
    if (!documented.emplace(name, cells).second) out.push_back(name + ": documented twice");
  }
  for (const auto& e : table) {
    const std::string name(e.name);
    const auto row = documented.find(e.name);
    if (row == documented.end()) {
      out.push_back(name + ": not documented");
      continue;
    }
    const auto& cells = row->second;
    if (cells[1] != lane(e.runs_on)) out.push_back(name + ": documented as " + cells[1] + ", runs " + std::string(lane(e.runs_on)));
    const std::string args = e.args.empty() ? "–" : "`" + e.arguments() + "`";
    if (cells[2] != args) out.push_back(name + ": arguments documented as " + cells[2] + ", the table has " + args);
    if (cells[3].empty()) out.push_back(name + ": no ok value");
    if (cells[4].empty()) out.push_back(name + ": no errors");
    const std::string prefix = std::string(e.work) + " failed: ";
    if (e.runs_on != RunsOn::Inline && cells[4].find("`" + prefix) == std::string::npos)
      out.push_back(name + ": errors do not name `" + prefix + "…`");
    documented.erase(row);
  }
  for (const auto& [name, cells] : documented) out.push_back(name + ": not a command");
  return out;
}

TEST(BridgeDoc, DocumentsEveryCommandAsTheTableRunsIt) {
  const std::string doc = source_file("docs/bridge.md");
  ASSERT_FALSE(command_rows(doc).empty()) << "docs/bridge.md has no command table under \"## Commands\"";
  EXPECT_EQ(doc_mismatches(doc, command_table()), std::vector<std::string>{});
}

// The checker itself: each kind of planted mismatch is reported by name.
TEST(BridgeDoc, ReportsEachPlantedMismatch) {
  const std::string doc = source_file("docs/bridge.md");
  auto planted = [&](std::string_view from, std::string_view to) {
    std::string changed = doc;
    const std::size_t at = changed.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) changed.replace(at, from.size(), to);
    return doc_mismatches(changed, command_table());
  };
  struct Case {
    std::string_view from, to;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"| `clear_history` | inline | – | `null` | none |\n", "", {"clear_history: not documented"}},
      {"| `stop_profile` | pool |", "| `stop_profile` | inline |", {"stop_profile: documented as inline, runs pool"}},
      {"| `rename_profile` | ordered | `{id, name}` |",
       "| `rename_profile` | ordered | `{id}` |",
       {"rename_profile: arguments documented as `{id}`, the table has `{id, name}`"}},
      {"| `clear_history` | inline | – | `null` | none |\n",
       "| `clear_history` | inline | – | `null` | none |\n| `clear_everything` | inline | – | `null` | none |\n",
       {"clear_everything: not a command"}},
      {"| `clear_history` | inline | – | `null` | none |\n",
       "| `clear_history` | inline | – | `null` | none |\n| `clear_history` | inline | – | `null` | none |\n",
       {"clear_history: documented twice"}},
      {"`login_backups_size` | pool | – | `{total, totalDisplay}` | io; `login_backups failed: …` |",
       "`login_backups_size` | pool | – | `{total, totalDisplay}` | io |",
       {"login_backups_size: errors do not name `login_backups failed: …`"}},
      {"| `clear_history` | inline | – | `null` | none |", "| `clear_history` | inline | – | `null` |  |", {"clear_history: no errors"}},
  };
  for (const auto& c : cases) EXPECT_EQ(planted(c.from, c.to), c.expected) << c.from;
}

// A table whose bind_folder names or types its folder otherwise: the page's types and the
// document no longer match it.
TEST(PageFacts, APlantedArgumentMismatchIsCaught) {
  const std::string doc = source_file("docs/bridge.md");
  const std::string args_file = source_file("ui/src/lib/backend-args.ts");
  struct Case {
    ArgSpec folder;
    std::vector<std::string> doc_mismatches;
  };
  const Case cases[] = {
      {{"path", ArgType::Text}, {"bind_folder: arguments documented as `{id, folder}`, the table has `{id, path}`"}},
      {{"folder", ArgType::Flag}, {}},
      {{"folder", ArgType::Text, /*required=*/false},
       {"bind_folder: arguments documented as `{id, folder}`, the table has `{id, folder?}`"}},
  };
  for (const auto& c : cases) {
    std::vector<CommandEntry> table(command_table().begin(), command_table().end());
    const ArgSpec planted[] = {{"id", ArgType::Id}, c.folder};
    for (auto& e : table)
      if (e.name == "bind_folder") e.args = planted;
    EXPECT_NE(backend_args_ts(table), args_file) << c.folder.name;
    EXPECT_EQ(doc_mismatches(doc, table), c.doc_mismatches) << c.folder.name;
  }
}

}  // namespace
}  // namespace velmora
