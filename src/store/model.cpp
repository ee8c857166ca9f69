/*
 * Turns the store's values into text or JSON and back: kinds, colours, ids, timestamps and whole
 * profiles. Kind and colour names come from constant tables indexed by enum value, so table order
 * and enum order must agree. Decoding runs in layers: text parsers return an empty optional, the
 * typed JSON readers turn that into a reason string, and the profile reader wraps the reason in a
 * serialization error. The rest derives the storage paths, looks up profiles and converts native
 * paths to UTF-8. No function here keeps mutable state between calls.
 */
#include "store/model.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <system_error>
#include <type_traits>

#include "platform/platform.h"

namespace velmora {

namespace {

// Text forms of one kind. The row does not name its kind; its position in the table does.
struct KindRow {
  std::string_view wire;
  std::string_view folder;
  std::string_view label;
  std::string_view display;
};

// Rows stand in AppKind order, because the name functions subscript with index_of and no bounds
// check. A row inserted or moved without the matching enum change would give other kinds the wrong
// name and folder.
constexpr std::array<KindRow, 4> kKindRows{{
    {"claude", "claude", "Claude", "Claude Desktop"},
    {"claude-cli", "claude-cli", "Claude CLI", "Claude Code (CLI)"},
    {"codex", "codex", "Codex", "Codex"},
    {"codex-cli", "codex-cli", "Codex CLI", "Codex CLI"},
}};

// Both colour tables follow ProfileColor order. parse_color casts a position in this one straight
// to the enum, and capitalised_name uses the same position in the next.
constexpr std::array<std::string_view, 5> kColorWire{"orange", "blue", "green", "purple", "gray"};
constexpr std::array<std::string_view, 5> kColorCapitalised{"Orange", "Blue", "Green", "Purple", "Gray"};

// For the text "red" and two choices the result reads: unknown variant `red`, expected one of
// `orange`, `blue`. The rejected text passes through lossy_utf8, since it comes from input.
std::string unknown_variant(std::string_view text, std::initializer_list<std::string_view> expected) {
  std::string out = "unknown variant `" + lossy_utf8(text) + "`, expected one of ";
  bool first = true;
  for (auto e : expected) {
    if (!first) out += ", ";
    first = false;
    out += '`';
    out += e;
    out += '`';
  }
  return out;
}

// Returns -1 for a non-digit, so callers must test the sign before combining two values into a
// byte.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// 32 hex digits, with hyphens allowed only where the hyphenated form puts them.
std::optional<Uuid> parse_hex_uuid(std::string_view text, bool hyphenated) {
  // `i` counts bytes while `pos` walks the text, two digits per byte. Hyphens are due before bytes
  // 4, 6, 8 and 10, which is at text positions 8, 13, 18 and 23.
  Uuid id;
  std::size_t pos = 0;
  for (std::size_t i = 0; i < 16; ++i) {
    if (hyphenated && (i == 4 || i == 6 || i == 8 || i == 10)) {
      if (pos >= text.size() || text[pos] != '-') return std::nullopt;
      ++pos;
    }
    if (pos + 2 > text.size()) return std::nullopt;
    int hi = hex_value(text[pos]);
    int lo = hex_value(text[pos + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    id.bytes[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    pos += 2;
  }
  if (pos != text.size()) return std::nullopt;
  return id;
}

// Only the marked bits are overwritten and the other 122 keep their input value: byte 6 of 0xAB
// becomes 0x4B, and byte 8 of 0xFF becomes 0xBF.
Uuid uuid_v4_from(std::array<std::uint8_t, 16> bytes) {
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
  return Uuid{bytes};
}

// `width` is a minimum, filled with leading zeros: 7 at width 3 gives "007", while a longer number
// is written in full.
void append_digits(std::string& out, long long value, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*lld", width, value);
  out += buf;
}

// Reads exactly `n` decimal digits at `pos`.
std::optional<int> read_digits(std::string_view s, std::size_t& pos, std::size_t n) {
  // `pos` advances only on success. Callers ask for at most four digits, so `v` cannot overflow.
  if (pos + n > s.size()) return std::nullopt;
  int v = 0;
  for (std::size_t i = 0; i < n; ++i) {
    char c = s[pos + i];
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  pos += n;
  return v;
}

bool expect_char(std::string_view s, std::size_t& pos, char c) {
  if (pos >= s.size() || s[pos] != c) return false;
  ++pos;
  return true;
}

// Writes one to four UTF-8 bytes: U+20AC takes the three-byte branch and becomes E2 82 AC.
// Surrogates are not checked for here; lossy_utf16 replaces unpaired ones before calling.
void append_code_point(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// UTF-16 (Windows paths) to UTF-8; an unpaired surrogate becomes U+FFFD.
template <class Char>
std::string lossy_utf16(std::basic_string_view<Char> units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    // The mask keeps just the 16-bit unit, whatever the width or signedness of Char, so the range
    // tests below hold.
    char32_t u = static_cast<char32_t>(units[i]) & 0xFFFF;
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size()) {
      char32_t lo = static_cast<char32_t>(units[i + 1]) & 0xFFFF;
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        // Each half supplies ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The
        // extra increment skips the low half, which would otherwise be read again as unpaired.
        append_code_point(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
        ++i;
        continue;
      }
    }
    // Reached by a low half on its own, or by a high half with no low half after it. Only this
    // unit is replaced; the next one is still decoded normally.
    if (u >= 0xD800 && u <= 0xDFFF) {
      out += kReplacement;
    } else {
      append_code_point(out, u);
    }
  }
  return out;
}

std::string describe_json_value(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "integer `" + v.dump() + "`";
    case json::value_t::number_float: return "floating point `" + v.dump() + "`";
    // The replace handler matters: by default dump throws on invalid UTF-8, and describing a bad
    // value must not fail itself.
    case json::value_t::string: return "string " + json(v.get<std::string>()).dump(-1, ' ', false, json::error_handler_t::replace);
    case json::value_t::array: return "sequence";
    case json::value_t::object: return "map";
    default: return "value";
  }
}

// A missing key or a null gives an empty optional when the member is not required, and an error
// when it is. Text that is present must parse in either case; a malformed date is never treated as
// absent.
Result<std::optional<Timestamp>> optional_timestamp(const json& obj, std::string_view key, bool required) {
  auto it = obj.find(key);
  if (it == obj.end()) {
    if (required) return fail(AppError::serialization(json_missing_field(key)));
    return std::optional<Timestamp>{};
  }
  // A null in a required member falls through to the type check, so it is reported as a wrong type
  // and not as a missing field.
  if (it->is_null() && !required) return std::optional<Timestamp>{};
  if (!it->is_string()) return fail(AppError::serialization(json_invalid_type(*it, "an RFC 3339 date and time string")));
  const auto& text = it->get_ref<const std::string&>();
  auto t = parse_rfc3339(text);
  if (!t) return fail(AppError::serialization(json_invalid_value(text, "an RFC 3339 date and time string")));
  return std::optional<Timestamp>{*t};
}

}  // namespace

// ---- kinds and colours ----------------------------------------------------------------

std::optional<AppKind> parse_app_kind(std::string_view text) {
  // Aliases exist only on the reading side. wire_name gives "claude" for this kind, so
  // "claude-desktop" is not preserved when a profile is written back.
  if (text == "claude" || text == "claude-desktop") return AppKind::Claude;
  if (text == "claude-cli") return AppKind::ClaudeCli;
  if (text == "codex" || text == "codex-desktop") return AppKind::Codex;
  if (text == "codex-cli") return AppKind::CodexCli;
  return std::nullopt;
}

std::string app_kind_unknown_variant(std::string_view text) {
  return unknown_variant(text, {"claude", "claude-desktop", "claude-cli", "codex", "codex-desktop", "codex-cli"});
}

std::string_view wire_name(AppKind k) { return kKindRows[index_of(k)].wire; }
// Relies on the enum numbering: desktop kinds are even (0, 2) and CLI kinds odd (1, 3). A new kind
// has to keep that pattern.
Flavor flavor(AppKind k) { return (index_of(k) & 1U) != 0 ? Flavor::Cli : Flavor::Desktop; }
std::string_view kind_folder(AppKind k) { return kKindRows[index_of(k)].folder; }
std::string_view kind_label(AppKind k) { return kKindRows[index_of(k)].label; }
std::string_view display_name(AppKind k) { return kKindRows[index_of(k)].display; }

std::optional<ProfileColor> parse_color(std::string_view text) {
  for (std::size_t i = 0; i < kColorWire.size(); ++i) {
    if (text == kColorWire[i]) return static_cast<ProfileColor>(i);
  }
  return std::nullopt;
}

std::string color_unknown_variant(std::string_view text) {
  return unknown_variant(text, {"orange", "blue", "green", "purple", "gray"});
}

std::string_view wire_name(ProfileColor c) { return kColorWire[static_cast<std::size_t>(c)]; }
std::string_view capitalised_name(ProfileColor c) { return kColorCapitalised[static_cast<std::size_t>(c)]; }

// ---- ids ------------------------------------------------------------------------------

Result<Uuid> try_new_profile_id() {
  std::array<std::uint8_t, 16> bytes{};
  // A failure of the random source is passed on; no id is ever built from the zero-filled buffer.
  if (auto st = platform::secure_random(bytes.data(), bytes.size()); !st) return fail(st.error());
  return uuid_v4_from(bytes);
}

Uuid new_profile_id() {
  auto id = try_new_profile_id();
  if (!id) throw std::system_error(std::make_error_code(std::errc::io_error), id.error().message());
  return *id;
}

std::optional<Uuid> parse_uuid(std::string_view text) {
  // Length alone selects the form: 32 plain digits, 36 hyphenated, 38 in braces, 45 with the URN
  // prefix. Nothing is trimmed, so a stray space makes the id invalid.
  switch (text.size()) {
    case 32: return parse_hex_uuid(text, false);
    case 36: return parse_hex_uuid(text, true);
    case 38:
      if (text.front() != '{' || text.back() != '}') return std::nullopt;
      return parse_hex_uuid(text.substr(1, 36), true);
    case 45:
      if (text.substr(0, 9) != "urn:uuid:") return std::nullopt;
      return parse_hex_uuid(text.substr(9), true);
    default: return std::nullopt;
  }
}

std::string to_string(const Uuid& id) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < 16; ++i) {
    // Hyphens fall before the same bytes as in parse_hex_uuid, so the result parses back to the
    // same id.
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kHex[id.bytes[i] >> 4];
    out += kHex[id.bytes[i] & 0x0f];
  }
  return out;
}

// ---- timestamps -----------------------------------------------------------------------

Timestamp now_utc() { return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now()); }

std::string format_rfc3339(Timestamp t) {
  using namespace std::chrono;
  // floor, not truncation, keeps times before 1970 right: one nanosecond before the epoch falls on
  // 1969-12-31 with 23:59:59.999999999 left over, where truncation would give 1970-01-01 and a
  // negative remainder.
  auto day = floor<days>(t);
  year_month_day ymd{day};
  auto in_day = t - day;  // non-negative, < 24h
  auto secs = floor<seconds>(in_day);
  long long sub = (in_day - secs).count();
  hh_mm_ss<seconds> hms{secs};

  std::string out;
  out.reserve(32);
  append_digits(out, static_cast<int>(ymd.year()), 4);
  out += '-';
  append_digits(out, static_cast<unsigned>(ymd.month()), 2);
  out += '-';
  append_digits(out, static_cast<unsigned>(ymd.day()), 2);
  out += 'T';
  append_digits(out, hms.hours().count(), 2);
  out += ':';
  append_digits(out, hms.minutes().count(), 2);
  out += ':';
  append_digits(out, hms.seconds().count(), 2);
  if (sub != 0) {
    out += '.';
    // Picks the shortest of the three widths that loses nothing: 500,000,000 ns prints ".500",
    // 1,500,000 ns prints ".001500" and 1 ns prints ".000000001".
    if (sub % 1'000'000 == 0) {
      append_digits(out, sub / 1'000'000, 3);
    } else if (sub % 1'000 == 0) {
      append_digits(out, sub / 1'000, 6);
    } else {
      append_digits(out, sub, 9);
    }
  }
  out += 'Z';
  return out;
}

std::optional<Timestamp> parse_rfc3339(std::string_view s) {
  using namespace std::chrono;
  // One cursor runs through the whole text, moved on by each helper that succeeds. This pass
  // checks mostly shape; a month of 13 gets through it and is refused by the calendar check near
  // the end.
  std::size_t pos = 0;
  auto y = read_digits(s, pos, 4);
  if (!y || !expect_char(s, pos, '-')) return std::nullopt;
  auto mo = read_digits(s, pos, 2);
  if (!mo || !expect_char(s, pos, '-')) return std::nullopt;
  auto d = read_digits(s, pos, 2);
  if (!d || pos >= s.size()) return std::nullopt;
  // RFC 3339 allows a lower-case "t" and notes that a space is common.
  if (s[pos] != 'T' && s[pos] != 't' && s[pos] != ' ') return std::nullopt;
  ++pos;
  auto h = read_digits(s, pos, 2);
  if (!h || !expect_char(s, pos, ':')) return std::nullopt;
  auto mi = read_digits(s, pos, 2);
  if (!mi || !expect_char(s, pos, ':')) return std::nullopt;
  auto se = read_digits(s, pos, 2);
  if (!se) return std::nullopt;
  long long nanos = 0;
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    std::size_t digits = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
      if (digits < 9) nanos = nanos * 10 + (s[pos] - '0');  // finer than 1 ns is dropped
      // Counted beyond nine as well, so that surplus digits are consumed and the offset is found
      // after them.
      ++digits;
      ++pos;
    }
    if (digits == 0) return std::nullopt;
    // Scales a short fraction up to nanoseconds: ".5" reads as 5 and is multiplied by ten eight
    // times, giving 500,000,000.
    for (std::size_t i = digits; i < 9; ++i) nanos *= 10;
  }
  // An offset is mandatory, so text ending after the seconds is refused and not taken as local
  // time or UTC.
  if (pos >= s.size()) return std::nullopt;
  int offset_minutes = 0;
  if (s[pos] == 'Z' || s[pos] == 'z') {
    ++pos;
  } else if (s[pos] == '+' || s[pos] == '-') {
    int sign = s[pos] == '-' ? -1 : 1;
    ++pos;
    auto oh = read_digits(s, pos, 2);
    if (!oh || !expect_char(s, pos, ':')) return std::nullopt;
    auto om = read_digits(s, pos, 2);
    if (!om || *oh > 23 || *om > 59) return std::nullopt;
    offset_minutes = sign * (*oh * 60 + *om);
  } else {
    return std::nullopt;
  }
  if (pos != s.size()) return std::nullopt;

  year_month_day ymd{year{*y}, month{static_cast<unsigned>(*mo)}, day{static_cast<unsigned>(*d)}};
  // A leap second (":60") is accepted and folds into the next second.
  if (!ymd.ok() || *h > 23 || *mi > 59 || *se > 60) return std::nullopt;
  // sys_days counts whole days from the epoch; dividing by one second turns that into a plain
  // number, wide enough to be range-checked before any conversion to nanoseconds.
  long long secs = sys_days{ymd}.time_since_epoch() / seconds{1};
  // The offset is subtracted because it states how far local time is ahead of UTC: 12:00+02:00
  // becomes 10:00 UTC.
  secs += *h * 3600LL + *mi * 60LL + *se - offset_minutes * 60LL;
  // Nanosecond time points span the years 1677-2262; refuse what they cannot hold.
  constexpr long long kMaxSecs = LLONG_MAX / 1'000'000'000LL - 1;
  // The limit sits one second inside what the 64-bit count can hold, so neither the multiplication
  // below nor the added fraction can overflow.
  if (secs > kMaxSecs || secs < -kMaxSecs) return std::nullopt;
  return Timestamp{nanoseconds{secs * 1'000'000'000LL + nanos}};
}

// ---- reader reasons ------------------------------------------------------------------

std::string json_invalid_type(const json& value, std::string_view expected) {
  return "invalid type: " + describe_json_value(value) + ", expected " + std::string(expected);
}

std::string json_invalid_value(std::string_view text, std::string_view expected) {
  // Cleaned to valid UTF-8 first, because dump throws on invalid bytes; dump then adds the quotes
  // and escapes.
  return "invalid value: string " + json(lossy_utf8(text)).dump() + ", expected " + std::string(expected);
}

std::string json_missing_field(std::string_view key) { return "missing field `" + std::string(key) + "`"; }

std::string json_error_text(const std::exception& e) {
  std::string_view text = e.what();
  // "[json.exception.parse_error.101] parse error" becomes "parse error". Text without the tag, or
  // without its closing bracket and space, is kept whole.
  if (text.starts_with("[json.exception.")) {
    auto close = text.find("] ");
    if (close != std::string_view::npos) text.remove_prefix(close + 2);
  }
  return lossy_utf8(text);
}

Decoded<AppKind> app_kind_from_json(const json& v) {
  // The type check has to come first in these readers: get_ref and get throw on a mismatched type,
  // whereas callers expect a reason string.
  if (!v.is_string()) return std::unexpected(json_invalid_type(v, "a known application kind"));
  const auto& text = v.get_ref<const std::string&>();
  if (auto k = parse_app_kind(text)) return *k;
  return std::unexpected(app_kind_unknown_variant(text));
}

Decoded<ProfileColor> color_from_json(const json& v) {
  if (!v.is_string()) return std::unexpected(json_invalid_type(v, "a known colour"));
  const auto& text = v.get_ref<const std::string&>();
  if (auto c = parse_color(text)) return *c;
  return std::unexpected(color_unknown_variant(text));
}

Decoded<Uuid> uuid_from_json(const json& v) {
  if (!v.is_string()) return std::unexpected(json_invalid_type(v, kUuidExpected));
  const auto& text = v.get_ref<const std::string&>();
  if (auto id = parse_uuid(text)) return *id;
  return std::unexpected(json_invalid_value(text, kUuidExpected));
}

Decoded<std::string> string_from_json(const json& v) {
  if (!v.is_string()) return std::unexpected(json_invalid_type(v, "a string"));
  return v.get<std::string>();
}

Decoded<bool> bool_from_json(const json& v) {
  if (!v.is_boolean()) return std::unexpected(json_invalid_type(v, "a boolean"));
  return v.get<bool>();
}

// ---- profiles -------------------------------------------------------------------------

json profile_to_json(const Profile& p, bool with_running) {
  json j = json::object();
  j["id"] = to_string(p.id);
  j["appKind"] = wire_name(p.app_kind);
  j["name"] = p.name;
  j["color"] = wire_name(p.color);
  j["dataDir"] = p.data_dir;
  // An empty optional is written as an explicit null, so the key is always present. Both branches
  // are wrapped in json because the conditional needs one common type.
  j["generatedAppPath"] = p.generated_app_path ? json(*p.generated_app_path) : json(nullptr);
  j["createdAt"] = format_rfc3339(p.created_at);
  j["lastLaunchedAt"] = p.last_launched_at ? json(format_rfc3339(*p.last_launched_at)) : json(nullptr);
  if (with_running) j["isRunning"] = p.running;
  return j;
}

Result<Profile> profile_from_json(const json& j) {
  if (!j.is_object()) return fail(AppError::serialization(json_invalid_type(j, "struct Profile")));
  // Hands back a pointer into `j`, not a copy, hence the double dereference at each use: once for
  // the Result, once for the pointer.
  auto required = [&](std::string_view key) -> Result<const json*> {
    auto it = j.find(key);
    if (it == j.end()) return fail(AppError::serialization(json_missing_field(key)));
    return &*it;
  };
  auto reason = [](std::string text) { return fail(AppError::serialization(std::move(text))); };

  // Members are read in a fixed order and the first bad one ends the read, so an error describes a
  // single problem and no half-filled profile gets out.
  Profile p;
  auto id_v = required("id");
  if (!id_v) return fail(id_v.error());
  auto id = uuid_from_json(**id_v);
  if (!id) return reason(id.error());
  p.id = *id;

  // Only an absent key keeps the default kind. A null or an unknown name is an error, so a damaged
  // value does not silently turn into Claude.
  if (auto it = j.find("appKind"); it != j.end()) {
    auto k = app_kind_from_json(*it);
    if (!k) return reason(k.error());
    p.app_kind = *k;
  }

  auto name_v = required("name");
  if (!name_v) return fail(name_v.error());
  auto name = string_from_json(**name_v);
  if (!name) return reason(name.error());
  p.name = std::move(*name);

  auto color_v = required("color");
  if (!color_v) return fail(color_v.error());
  auto color = color_from_json(**color_v);
  if (!color) return reason(color.error());
  p.color = *color;

  auto dir_v = required("dataDir");
  if (!dir_v) return fail(dir_v.error());
  auto dir = string_from_json(**dir_v);
  if (!dir) return reason(dir.error());
  p.data_dir = std::move(*dir);

  // Null counts as absent here, matching what profile_to_json writes for an empty optional.
  if (auto it = j.find("generatedAppPath"); it != j.end() && !it->is_null()) {
    auto path = string_from_json(*it);
    if (!path) return reason(path.error());
    p.generated_app_path = std::move(*path);
  }

  auto created = optional_timestamp(j, "createdAt", true);
  if (!created) return fail(created.error());
  // The inner optional is certain to hold a value: with `required` set, a missing or null
  // createdAt has already returned an error.
  p.created_at = **created;

  auto launched = optional_timestamp(j, "lastLaunchedAt", false);
  if (!launched) return fail(launched.error());
  p.last_launched_at = *launched;
  return p;
}

// ---- roots and lookups ----------------------------------------------------------------

ProfileStore resolve_storage_roots(const fs::path& home, const fs::path& roaming, const fs::path& wrappers_root) {
  ProfileStore store;
  // Must be assigned first, since the next three paths are built from it. Nothing is created on
  // disk, and the profile list starts empty.
  store.roots.app_support_root = roaming / "Velmora";
  store.roots.profiles_root = store.roots.app_support_root / "Profiles";
  store.roots.profiles_config = store.roots.app_support_root / "profiles.json";
  store.roots.backups_root = store.roots.app_support_root / "Profile Backups";
  store.roots.wrappers_root = wrappers_root;
  // Desktop kinds keep their data under the roaming folder, CLI kinds in a dot folder under home.
  store.official_data_dirs[index_of(AppKind::Claude)] = roaming / "Claude";
  store.official_data_dirs[index_of(AppKind::ClaudeCli)] = home / ".claude";
  store.official_data_dirs[index_of(AppKind::Codex)] = roaming / "Codex";
  store.official_data_dirs[index_of(AppKind::CodexCli)] = home / ".codex";
  return store;
}

// Returns a position, not a pointer: it survives a reallocation of the vector but goes stale once
// entries are inserted or erased before it. With duplicate ids the first entry wins.
std::optional<std::size_t> find_profile(const ProfileStore& store, const Uuid& id) {
  for (std::size_t i = 0; i < store.profiles.size(); ++i) {
    if (store.profiles[i].id == id) return i;
  }
  return std::nullopt;
}

bool names_clash(std::string_view a, std::string_view b) {
  // Comparing lengths up front is sound because the folding maps one byte to one byte. "Work" and
  // "WORK" clash; bytes outside A-Z must match exactly, so "É" and "é" do not.
  if (a.size() != b.size()) return false;
  auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

std::string path_text(const fs::path& p) {
  using Char = fs::path::value_type;
  // The native character type is char on POSIX systems and wchar_t on Windows, so the choice
  // between the two converters is made at compile time.
  if constexpr (std::is_same_v<Char, char>) {
    return lossy_utf8(p.native());
  } else {
    return lossy_utf16(std::basic_string_view<Char>(p.native()));
  }
}

}  // namespace velmora
