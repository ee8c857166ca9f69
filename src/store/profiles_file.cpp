#include "store/profiles_file.h"

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "base/json.h"
#include "store/owned_files.h"

namespace velmora {

namespace {

// The list read straight from the text (json::sax_parse): each element becomes a small tree
// of its own, read by profile_from_json and dropped, so that 20,000 profiles never stand
// as one tree of 160,000 values to build and free. Answers as parsing the whole text first
// would: a syntax error anywhere wins over a bad profile, and the first bad profile or
// repeated id in list order is the one reported.
class ProfileListReader {
 public:
  using number_integer_t = json::number_integer_t;
  using number_unsigned_t = json::number_unsigned_t;
  using number_float_t = json::number_float_t;
  using string_t = json::string_t;
  using binary_t = json::binary_t;

  // A saved profile takes some 300 bytes of the file: room for the list is made once,
  // not grown (and moved) a dozen times on the way to 20,000.
  explicit ProfileListReader(std::size_t text_size) { profiles_.reserve(text_size / 256); }

  bool null() { return value(nullptr); }
  bool boolean(bool v) { return value(v); }
  bool number_integer(number_integer_t v) { return value(v); }
  bool number_unsigned(number_unsigned_t v) { return value(v); }
  bool number_float(number_float_t v, const string_t& /*text*/) { return value(v); }
  bool string(string_t& v) { return value(std::move(v)); }
  bool binary(binary_t& v) { return value(std::move(v)); }

  bool start_object(std::size_t n) {
    return open([&](Tree& t) { return t.start_object(n); }, false);
  }
  bool start_array(std::size_t n) {
    return open([&](Tree& t) { return t.start_array(n); }, true);
  }
  bool key(string_t& k) { return !tree_ || tree_->key(k); }
  bool end_object() {
    return close([](Tree& t) { return t.end_object(); });
  }
  bool end_array() {
    return close([](Tree& t) { return t.end_array(); });
  }

  bool parse_error(std::size_t /*position*/, const std::string& /*token*/, const nlohmann::detail::exception& e) {
    syntax_error_ = json_error_text(e);
    return false;
  }

  Result<std::vector<Profile>> result() && {
    if (syntax_error_) return fail(AppError::serialization(*syntax_error_));
    if (whole_) return fail(AppError::serialization(json_invalid_type(element_, "a sequence")));
    if (error_) return fail(std::move(*error_));
    return std::move(profiles_);
  }

 private:
  using Tree = nlohmann::detail::json_sax_dom_parser<json>;

  // A document that is not a list is built whole, to be described in the refusal.
  void begin_whole() {
    whole_ = true;
    tree_.emplace(element_);
  }

  template <class V>
  bool value(V&& v) {
    if (depth_ == 0) begin_whole();
    if (depth_ == 1 && !whole_) {
      if (error_) return true;
      element_ = json(std::forward<V>(v));
      return finish_element();
    }
    if (!tree_) return true;
    if constexpr (std::is_same_v<std::decay_t<V>, std::nullptr_t>)
      return tree_->null();
    else if constexpr (std::is_same_v<std::decay_t<V>, bool>)
      return tree_->boolean(v);
    else if constexpr (std::is_same_v<std::decay_t<V>, number_integer_t>)
      return tree_->number_integer(v);
    else if constexpr (std::is_same_v<std::decay_t<V>, number_unsigned_t>)
      return tree_->number_unsigned(v);
    else if constexpr (std::is_same_v<std::decay_t<V>, number_float_t>)
      return tree_->number_float(v, {});
    else if constexpr (std::is_same_v<std::decay_t<V>, string_t>)
      return tree_->string(v);
    else
      return tree_->binary(v);
  }

  template <class F>
  bool open(F&& start, bool is_array) {
    if (depth_ == 0) {
      ++depth_;
      if (is_array) return true;  // the list itself
      begin_whole();
      return start(*tree_);
    }
    if (depth_ == 1 && !whole_ && !error_) {
      element_ = json();
      tree_.emplace(element_);
    }
    ++depth_;
    return !tree_ || start(*tree_);
  }

  template <class F>
  bool close(F&& end) {
    --depth_;
    if (tree_ && !end(*tree_)) return false;
    if (depth_ == 1 && !whole_ && tree_) {
      tree_.reset();
      return finish_element();
    }
    return true;
  }

  bool finish_element() {
    auto p = profile_from_json(element_);
    element_ = json();
    if (!p) {
      error_ = std::move(p.error());
      return true;
    }
    // Two entries with one id would be acted on as one (a delete would take either); a
    // hand-edited list with a repeat is refused by name rather than guessed at.
    std::string id = to_string(p->id);
    if (!ids_.insert(id).second) {
      error_ = AppError::serialization("duplicate profile id " + id);
      return true;
    }
    profiles_.push_back(std::move(*p));
    return true;
  }

  std::size_t depth_ = 0;
  bool whole_ = false;
  json element_;
  std::optional<Tree> tree_;
  std::vector<Profile> profiles_;
  std::unordered_set<std::string> ids_;
  std::optional<AppError> error_;
  std::optional<std::string> syntax_error_;
};

}  // namespace

Result<std::vector<Profile>> parse_profiles_text(std::string_view bytes) {
  if (auto too_deep = json_depth_error(bytes)) return fail(AppError::serialization(json_error_text(*too_deep)));
  ProfileListReader reader(bytes.size());
  (void)json::sax_parse(bytes, &reader);
  return std::move(reader).result();
}

Result<std::vector<Profile>> load_profiles(const fs::path& file) {
  // Missing (or a link to nothing yet) reads as empty; anything else that is there must be
  // a regular file, read without blocking.
  std::error_code ec;
  if (fs::status(file, ec).type() == fs::file_type::not_found) return std::vector<Profile>{};
  auto bytes = read_file_bytes(file);
  if (!bytes) return fail(bytes.error());
  return parse_profiles_text(*bytes);
}

std::string profiles_file_text(const std::vector<Profile>& profiles) {
  // to_pretty_json of the list, element by element: "[\n", each profile's own indented form
  // two spaces further in, ",\n" between, "\n]". Newlines in the element's text are all
  // layout (the writer escapes those in strings), so each takes the extra indent.
  if (profiles.empty()) return "[]";
  std::string out = "[\n";
  for (std::size_t i = 0; i < profiles.size(); ++i) {
    if (i > 0) out += ",\n";
    out += "  ";
    const std::string one = to_pretty_json(profile_to_json(profiles[i]));
    std::size_t from = 0;
    for (std::size_t nl = one.find('\n'); nl != std::string::npos; nl = one.find('\n', from)) {
      out.append(one, from, nl + 1 - from);
      out += "  ";
      from = nl + 1;
    }
    out.append(one, from);
  }
  out += "\n]";
  return out;
}

Status save_profiles(const ProfileStore& store) {
  return write_json_text_atomically(store.roots.profiles_config, [&] { return profiles_file_text(store.profiles); });
}

Status save_profiles(ProfileStore& store) {
  if (auto st = save_profiles(std::as_const(store)); !st) return st;
  store.loaded_stamp = platform::file_stamp(store.roots.profiles_config);
  return {};
}

Status reload_profiles(ProfileStore& store) {
  // Stamped before reading: a change made meanwhile shows as a difference next time.
  const auto stamp = platform::file_stamp(store.roots.profiles_config);
  auto loaded = load_profiles(store.roots.profiles_config);
  if (!loaded) return fail(loaded.error());
  store.profiles = std::move(*loaded);
  store.loaded_stamp = stamp;
  return {};
}

Status refresh_profiles(ProfileStore& store) {
  const fs::path& file = store.roots.profiles_config;
  // Only a file (or its absence) can hold another writer's change; something else in its
  // place keeps this list, and the save reports why it cannot be written.
  const bool readable_kind = platform::is_regular_file(file) || platform::file_type(file) == platform::FileType::Missing;
  if (readable_kind && platform::file_stamp(file) != store.loaded_stamp) return reload_profiles(store);
  return {};
}

}  // namespace velmora
