/*
 * Converts folder bindings and per-kind defaults to and from JSON, edits them, and picks the
 * profile that applies in a folder. The editing functions work on a Bindings value the caller owns
 * and erase before they append, which keeps one binding per folder and kind and one default per
 * kind. Folders are compared as exact text, so callers pass them through binding_folder_text
 * first. Choosing relies on both rules: it walks from the folder outwards, then falls back to the
 * defaults, and answers with a profile and a reason or with an error listing candidates.
 */
#include "model/bindings.h"
#include "model/text_path.h"

#include <algorithm>
#include <unordered_map>

namespace velmora {

json bindings_to_json(const Bindings& b) {
  json folders = json::array();
  for (const auto& f : b.folders) {
    json row = json::object();
    row["folder"] = f.folder;
    row["appKind"] = wire_name(f.kind);
    row["profileId"] = to_string(f.profile_id);
    folders.push_back(std::move(row));
  }
  json defaults = json::object();
  for (const auto& d : b.defaults) defaults[std::string(wire_name(d.kind))] = to_string(d.profile_id);
  json out = json::object();
  out["folders"] = std::move(folders);
  out["defaults"] = std::move(defaults);
  return out;
}

// All or nothing: the first bad row or default ends the read with an error, and no partial
// Bindings gets out. An absent "folders" or "defaults" key just leaves that list empty.
Result<Bindings> bindings_from_json(const json& j) {
  auto bad = [](std::string reason) { return fail(AppError::serialization(std::move(reason))); };
  if (!j.is_object()) return bad(json_invalid_type(j, "struct Bindings"));
  Bindings b;
  if (auto it = j.find("folders"); it != j.end()) {
    if (!it->is_array()) return bad(json_invalid_type(*it, "a sequence"));
    // One pass: a later row for the same folder and kind replaces the earlier one in its
    // place, found through this index rather than a search per row.
    std::unordered_map<std::string, std::size_t> at;
    at.reserve(it->size());
    b.folders.reserve(it->size());
    for (const auto& row : *it) {
      if (!row.is_object()) return bad(json_invalid_type(row, "struct FolderBinding"));
      auto folder = row.find("folder");
      auto kind = row.find("appKind");
      auto id = row.find("profileId");
      if (folder == row.end() || !folder->is_string()) return bad("missing field `folder`");
      if (kind == row.end()) return bad("missing field `appKind`");
      if (id == row.end()) return bad("missing field `profileId`");
      auto k = app_kind_from_json(*kind);
      if (!k) return fail(k.error());
      auto u = uuid_from_json(*id);
      if (!u) return fail(u.error());
      std::string text = folder->get<std::string>();
      // The key is a copy because the text itself is moved into the new row below. The NUL marks
      // where the folder ends and the kind begins.
      std::string key = text;
      key += '\0';
      key += wire_name(*k);
      // The index stored is the slot the push_back is about to fill. For rows A, B, A of one kind,
      // the third finds slot 0 and replaces only its profile id, leaving the order A, B.
      if (auto [pos, fresh] = at.try_emplace(std::move(key), b.folders.size()); !fresh)
        b.folders[pos->second].profile_id = *u;
      else
        b.folders.push_back({std::move(text), *k, *u});
    }
  }
  if (auto it = j.find("defaults"); it != j.end()) {
    if (!it->is_object()) return bad(json_invalid_type(*it, "a map"));
    for (auto d = it->begin(); d != it->end(); ++d) {
      // The key is wrapped as a JSON string so that it passes the same kind check as "appKind" in
      // a folder row.
      auto k = app_kind_from_json(json(d.key()));
      if (!k) return fail(k.error());
      auto u = uuid_from_json(*d);
      if (!u) return fail(u.error());
      set_default(b, *k, *u);
    }
  }
  return b;
}

// Purely textual, so the folder need not exist. "/work/x/../acme/" becomes "/work/acme":
// normalising keeps a trailing separator, which the loop removes, while the size check leaves "/"
// whole.
std::string binding_folder_text(const fs::path& folder) {
  std::string text = path_text(folder.lexically_normal());
  while (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) text.pop_back();
  return text;
}

void bind_folder(Bindings& b, const std::string& folder, const Profile& profile) {
  // The list stays in the order the folders were bound, the latest last: a rebinding moves
  // to the end (a profile's most recent folder is where its launches from the desktop start).
  std::erase_if(b.folders, [&](const FolderBinding& f) { return f.folder == folder && f.kind == profile.app_kind; });
  b.folders.push_back({folder, profile.app_kind, profile.id});
}

std::size_t unbind_folder(Bindings& b, const std::string& folder, std::optional<AppKind> kind) {
  return std::erase_if(b.folders, [&](const FolderBinding& f) { return f.folder == folder && (!kind || f.kind == *kind); });
}

// A nullopt id only clears the kind's default.
void set_default(Bindings& b, AppKind kind, std::optional<Uuid> profile_id) {
  std::erase_if(b.defaults, [&](const KindDefault& d) { return d.kind == kind; });
  if (profile_id) b.defaults.push_back({kind, *profile_id});
}

bool forget_profile(Bindings& b, const Uuid& id) {
  // Adding the two counts makes both erasures run; a short-circuiting "or" would skip the defaults
  // once a folder binding had gone.
  const auto gone = std::erase_if(b.folders, [&](const FolderBinding& f) { return f.profile_id == id; }) +
                    std::erase_if(b.defaults, [&](const KindDefault& d) { return d.profile_id == id; });
  return gone > 0;
}

std::string home_relative(const std::string& folder, const fs::path& home) {
  const std::string h = binding_folder_text(home);
  // The character after the prefix must be a separator: with home "/home/u", "/home/u/work"
  // becomes "~/work" but "/home/u2" stays as it is. A home of "/" is never shortened, since every
  // absolute path would match it.
  if (!h.empty() && h != "/" && folder.starts_with(h) && (folder.size() == h.size() || folder[h.size()] == '/'))
    return "~" + folder.substr(h.size());
  return folder;
}

namespace {

// The pointer leads into the caller's vector and holds only while that vector is unchanged.
const Profile* listed(const std::vector<Profile>& profiles, const Uuid& id) {
  for (const auto& p : profiles)
    if (p.id == id) return &p;
  return nullptr;
}

std::string qualified(const Profile& p) { return std::string(wire_name(p.app_kind)) + "/" + p.name; }

std::string candidates(const std::vector<Profile>& profiles, std::optional<AppKind> kind) {
  std::string out;
  // Without a kind only the command-line profiles are listed.
  for (const auto& p : profiles)
    if ((kind ? p.app_kind == *kind : is_cli(p.app_kind))) out += "\n  " + qualified(p) + "  (" + to_string(p.id) + ")";
  return out.empty() ? std::string(" none yet") : out;
}

}  // namespace

Result<ProfileChoice> choose_profile(const Bindings& b, const std::vector<Profile>& profiles, const fs::path& folder,
                                     std::optional<AppKind> kind, const fs::path& home) {
  // Nearest bound ancestor first; the comparison is lexical, so a bound folder that is gone
  // is never followed anywhere. The folder and its ancestors, nearest first:
  std::vector<std::string> ancestors;
  for (fs::path at = folder.lexically_normal();; at = at.parent_path()) {
    ancestors.push_back(binding_folder_text(at));
    if (!at.has_relative_path() || at.parent_path() == at) break;
  }
  std::unordered_map<std::string_view, std::size_t> depth_of;
  // A folder given as "/a/b/" yields "/a/b" twice, as its first parent_path merely drops the
  // slash; try_emplace keeps the nearer depth. The keys are views into the ancestors, which must
  // not change from here on.
  for (std::size_t d = 0; d < ancestors.size(); ++d) depth_of.try_emplace(ancestors[d], d);
  // One pass over the bindings gathers those at any of them, in the file's order.
  std::vector<std::vector<const FolderBinding*>> at_depth(ancestors.size());
  for (const auto& f : b.folders) {
    if (kind && f.kind != *kind) continue;
    if (auto d = depth_of.find(f.folder); d != depth_of.end()) at_depth[d->second].push_back(&f);
  }
  for (std::size_t d = 0; d < ancestors.size(); ++d) {
    const std::string& text = ancestors[d];
    std::vector<const Profile*> here;
    // A depth whose bindings all name missing profiles ends up empty, and the search moves
    // outwards as if nothing were bound there.
    for (const FolderBinding* f : at_depth[d])
      if (const Profile* p = listed(profiles, f->profile_id)) here.push_back(p);
    if (here.size() == 1) return ProfileChoice{*here.front(), "bound at " + home_relative(text, home)};
    // Several kinds bound at the nearest depth end the search with an error; a farther folder or a
    // default does not settle it.
    if (here.size() > 1) {
      std::string kinds;
      for (const Profile* p : here) kinds += "\n  " + qualified(*p) + "  (velmoractl run " + std::string(wire_name(p->app_kind)) + ")";
      return fail(AppError::of<Err::BindingAmbiguous>(home_relative(text, home), std::to_string(here.size()), kinds));
    }
  }
  std::vector<const Profile*> defaults;
  for (const auto& d : b.defaults) {
    if (kind && d.kind != *kind) continue;
    if (const Profile* p = listed(profiles, d.profile_id)) defaults.push_back(p);
  }
  if (defaults.size() == 1) return ProfileChoice{*defaults.front(), "default for " + std::string(wire_name(defaults.front()->app_kind))};
  const std::string what = kind ? std::string(wire_name(*kind)) : std::string("any kind");
  // With a kind given there is at most one default, so this is reached only without one, hence the
  // unfiltered candidates.
  if (defaults.size() > 1)
    return fail(AppError::of<Err::DefaultAmbiguous>(std::to_string(defaults.size()), candidates(profiles, std::nullopt)));
  return fail(AppError::of<Err::NoBinding>(home_relative(binding_folder_text(folder), home), what, candidates(profiles, kind)));
}

}  // namespace velmora
