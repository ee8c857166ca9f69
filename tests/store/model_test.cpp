/*
 * Pins down the values behind a stored profile: kind and colour spellings, ids, timestamps, the
 * JSON form of a profile, the storage folders, name clashes and path text. Many cases are tables
 * of input and expected result run through one loop, with the input streamed into the failure
 * message. full_profile() is the JSON sample the profile tests start from: they copy it, change or
 * erase members, decode it with profile_from_json and compare through profile_to_json. at() builds
 * the expected UTC instants for the time tests. Each test builds its own values, so the order they
 * run in does not matter.
 */
#include "model/storage.h"

#include <gtest/gtest.h>

#include <set>

namespace velmora {
namespace {

using namespace std::chrono;

// ---- kinds and colours ------------------------------------------------------------------

TEST(StoreModelKinds, SixSpellingsAreReadExactly) {
  // An empty kind means the text must be refused.
  struct Case {
    std::string_view text;
    std::optional<AppKind> kind;
  };
  // The two "-desktop" spellings are aliases of the short names. The refused rows rule out a
  // reader that folds case, trims spaces, treats an underscore as a hyphen or matches a prefix:
  // "claude-cli " with its trailing space is not "claude-cli".
  const Case cases[] = {
      {"claude", AppKind::Claude},        {"claude-desktop", AppKind::Claude}, {"claude-cli", AppKind::ClaudeCli},
      {"codex", AppKind::Codex},          {"codex-desktop", AppKind::Codex},   {"codex-cli", AppKind::CodexCli},
      {"Claude", std::nullopt},           {"CODEX", std::nullopt},             {"claude_cli", std::nullopt},
      {"claude-cli ", std::nullopt},      {"", std::nullopt},                  {"codex-desktop-cli", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_app_kind(c.text), c.kind) << c.text;
}

TEST(StoreModelKinds, TableOfFacts) {
  struct Row {
    AppKind kind;
    // wire and folder hold the same text for these kinds but are checked apart, because one goes
    // into saved JSON and the other into paths on disk. label and display do differ, as in
    // "Claude" and "Claude Desktop".
    std::string_view wire, folder, label, display;
    Flavor flavor;
  };
  const Row rows[] = {
      {AppKind::Claude, "claude", "claude", "Claude", "Claude Desktop", Flavor::Desktop},
      {AppKind::ClaudeCli, "claude-cli", "claude-cli", "Claude CLI", "Claude Code (CLI)", Flavor::Cli},
      {AppKind::Codex, "codex", "codex", "Codex", "Codex", Flavor::Desktop},
      {AppKind::CodexCli, "codex-cli", "codex-cli", "Codex CLI", "Codex CLI", Flavor::Cli},
  };
  // Row order is part of the check: kAllKinds[i] must be row i and index_of must return that same
  // i, since index_of also picks entries from arrays such as official_data_dirs. A new kind needs
  // both a row and a larger bound here.
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& r = rows[i];
    EXPECT_EQ(kAllKinds[i], r.kind);
    EXPECT_EQ(index_of(r.kind), i);
    EXPECT_EQ(wire_name(r.kind), r.wire);
    EXPECT_EQ(kind_folder(r.kind), r.folder);
    EXPECT_EQ(kind_label(r.kind), r.label);
    EXPECT_EQ(display_name(r.kind), r.display);
    EXPECT_EQ(flavor(r.kind), r.flavor);
    // The written name must read back as the same kind, or a profile would change kind between a
    // save and the next load.
    EXPECT_EQ(parse_app_kind(r.wire), r.kind);
  }
}

TEST(StoreModelKinds, RejectedKindNamesTheSixSpellings) {
  EXPECT_EQ(app_kind_unknown_variant("gemini"),
            "unknown variant `gemini`, expected one of `claude`, `claude-desktop`, `claude-cli`, `codex`, `codex-desktop`, "
            "`codex-cli`");
  // Decoding from JSON is as strict about case as parse_app_kind and gives the same message. A
  // value that is not a string gets a type message instead, as the integer 3 shows below.
  auto decoded = app_kind_from_json(json("Claude"));
  ASSERT_FALSE(decoded);
  EXPECT_TRUE(decoded.error().starts_with("unknown variant `Claude`, expected one of `claude`"));
  EXPECT_EQ(app_kind_from_json(json(3)).error(), "invalid type: integer `3`, expected a known application kind");
}

TEST(StoreModelColors, ExactLowerCaseNamesOnly) {
  const std::pair<std::string_view, std::optional<ProfileColor>> cases[] = {
      {"orange", ProfileColor::Orange}, {"blue", ProfileColor::Blue},     {"green", ProfileColor::Green},
      {"purple", ProfileColor::Purple}, {"gray", ProfileColor::Gray},     {"Gray", std::nullopt},
      {"grey", std::nullopt},           {"Orange", std::nullopt},         {"", std::nullopt},
  };
  for (const auto& [text, color] : cases) EXPECT_EQ(parse_color(text), color) << text;
  // These capitalised names are output only: capitalised_name gives "Gray", while parse_color
  // above refuses that very text.
  const std::pair<ProfileColor, std::string_view> capitals[] = {{ProfileColor::Orange, "Orange"},
                                                                {ProfileColor::Blue, "Blue"},
                                                                {ProfileColor::Green, "Green"},
                                                                {ProfileColor::Purple, "Purple"},
                                                                {ProfileColor::Gray, "Gray"}};
  for (const auto& [color, name] : capitals) EXPECT_EQ(capitalised_name(color), name);
  EXPECT_EQ(color_unknown_variant("Gray"), "unknown variant `Gray`, expected one of `orange`, `blue`, `green`, `purple`, `gray`");
}

// ---- ids ----------------------------------------------------------------------------------

TEST(StoreModelIds, NewIdsAreRandomVersion4InCanonicalText) {
  // Collects the texts so that a repeated id shows up as a set smaller than the number of rounds.
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string text = to_string(new_profile_id());
    ASSERT_EQ(text.size(), 36U);
    for (std::size_t k = 0; k < text.size(); ++k) {
      // Hyphens split the 32 hex digits into groups of 8, 4, 4, 4 and 12, which makes the 36
      // characters checked above. Upper-case digits fail the other branch.
      if (k == 8 || k == 13 || k == 18 || k == 23) {
        ASSERT_EQ(text[k], '-') << text;
      } else {
        ASSERT_TRUE((text[k] >= '0' && text[k] <= '9') || (text[k] >= 'a' && text[k] <= 'f')) << text;
      }
    }
    EXPECT_EQ(text[14], '4') << text;                                  // version
    // Character 19 opens the fourth group. Its top two bits are fixed at 10, so the digit can be 8
    // (1000), 9, a or b (1011).
    EXPECT_NE(std::string_view("89ab").find(text[19]), std::string_view::npos) << text;  // variant
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 200U);
}

TEST(StoreModelIds, ParsingAcceptsUuidFormsAndComparesByValue) {
  const auto lower = parse_uuid("3f2b8c1e-9a4d-4e7b-8c21-0d5e6f7a8b9c");
  ASSERT_TRUE(lower);
  // The same id in upper case, without hyphens, in braces and as a URN. Comparing the optionals
  // checks two things at once: a refused form would be empty and so unequal to lower.
  for (std::string_view form : {"3F2B8C1E-9A4D-4E7B-8C21-0D5E6F7A8B9C", "3f2b8c1e9a4d4e7b8c210d5e6f7a8b9c",
                                "{3f2b8c1e-9a4d-4e7b-8c21-0d5e6f7a8b9c}", "urn:uuid:3f2b8c1e-9a4d-4e7b-8c21-0d5e6f7a8b9c"}) {
    EXPECT_EQ(parse_uuid(form), lower) << form;
  }
  EXPECT_EQ(to_string(*parse_uuid("3F2B8C1E-9A4D-4E7B-8C21-0D5E6F7A8B9C")), "3f2b8c1e-9a4d-4e7b-8c21-0d5e6f7a8b9c");
  // Near misses: one digit short, a "g" among the hex digits, a hyphen moved one place with the
  // length still 36, a trailing space, and an opening brace without its partner.
  for (std::string_view bad : {"", "abc", "3f2b8c1e-9a4d-4e7b-8c21-0d5e6f7a8b9", "3f2b8c1e-9a4d-4e7b-8c21-0d5e6f7a8b9g",
                               "3f2b8c1e9-a4d-4e7b-8c21-0d5e6f7a8b9c", "3f2b8c1e-9a4d-4e7b-8c21-0d5e6f7a8b9c ",
                               "{3f2b8c1e-9a4d-4e7b-8c21-0d5e6f7a8b9c"}) {
    EXPECT_FALSE(parse_uuid(bad)) << bad;
  }
  // A string that is no id is an invalid value; a JSON value that is no string is an invalid type.
  // The wording keeps the two apart.
  EXPECT_EQ(uuid_from_json(json("abc")).error(), "invalid value: string \"abc\", expected a formatted UUID string");
  EXPECT_EQ(uuid_from_json(json(nullptr)).error(), "invalid type: null, expected a formatted UUID string");
}

// ---- timestamps ---------------------------------------------------------------------------

Timestamp at(int y, unsigned mo, unsigned d, int h, int mi, int s, long long ns = 0) {
  // The date becomes a count of days and the time parts are added to it. sys_days does not refuse
  // a day past the month's end but counts on into the next month, so callers must pass real dates.
  return Timestamp{sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s} + nanoseconds{ns}};
}

TEST(StoreModelTime, FractionHasZeroThreeSixOrNineDigits) {
  // The fraction takes the shortest of the four lengths that loses nothing: 120'000'000 ns is
  // .120, 1'000 ns is .000001, and 123'456'700 ns needs all nine digits. The 1969 row lies half a
  // second before the epoch, where the seconds must round down to 59 with .500 left over, not
  // towards zero.
  const std::pair<Timestamp, std::string_view> cases[] = {
      {at(2025, 3, 7, 9, 41, 5), "2025-03-07T09:41:05Z"},
      {at(2025, 3, 7, 9, 41, 5, 120'000'000), "2025-03-07T09:41:05.120Z"},
      {at(2025, 3, 7, 9, 41, 5, 1'000'000), "2025-03-07T09:41:05.001Z"},
      {at(2025, 3, 7, 9, 41, 5, 123'456'000), "2025-03-07T09:41:05.123456Z"},
      {at(2025, 3, 7, 9, 41, 5, 1'000), "2025-03-07T09:41:05.000001Z"},
      {at(2025, 3, 7, 9, 41, 5, 123'456'700), "2025-03-07T09:41:05.123456700Z"},
      {at(2025, 3, 7, 9, 41, 5, 1), "2025-03-07T09:41:05.000000001Z"},
      {at(1969, 12, 31, 23, 59, 59, 500'000'000), "1969-12-31T23:59:59.500Z"},
      {at(2000, 2, 29, 0, 0, 0), "2000-02-29T00:00:00Z"},
  };
  for (const auto& [t, text] : cases) {
    EXPECT_EQ(format_rfc3339(t), text);
    EXPECT_EQ(parse_rfc3339(text), t) << text;
  }
}

TEST(StoreModelTime, ReadsAnyRfc3339AndConvertsToUtc) {
  // The offset is taken off to reach UTC: 10:41:05+01:00 is 09:41:05, and 04:11:05-05:30 gains
  // five and a half hours to give the same instant. A tenth fraction digit is dropped, not
  // rounded, so .1234567899 ends in 789. The last row crosses back into the previous year.
  const std::pair<std::string_view, Timestamp> cases[] = {
      {"2025-03-07T10:41:05+01:00", at(2025, 3, 7, 9, 41, 5)},
      {"2025-03-07T04:11:05-05:30", at(2025, 3, 7, 9, 41, 5)},
      {"2025-03-07T09:41:05+00:00", at(2025, 3, 7, 9, 41, 5)},
      {"2025-03-07t09:41:05z", at(2025, 3, 7, 9, 41, 5)},
      {"2025-03-07 09:41:05Z", at(2025, 3, 7, 9, 41, 5)},
      {"2025-03-07T09:41:05.5Z", at(2025, 3, 7, 9, 41, 5, 500'000'000)},
      {"2025-03-07T09:41:05.1234567899Z", at(2025, 3, 7, 9, 41, 5, 123'456'789)},
      {"2025-01-01T00:30:00+01:00", at(2024, 12, 31, 23, 30, 0)},
  };
  for (const auto& [text, t] : cases) EXPECT_EQ(parse_rfc3339(text), t) << text;
  // The offset is not remembered: text read with +01:00 is written back in UTC with a Z.
  EXPECT_EQ(format_rfc3339(*parse_rfc3339("2025-03-07T10:41:05+01:00")), "2025-03-07T09:41:05Z");
}

TEST(StoreModelTime, RejectsMalformedText) {
  // Among the refused texts are a time without an offset, one without seconds, 30 February, hour
  // 24, a point with no digits after it, and an offset without its colon. A signed 64-bit count of
  // nanoseconds reaches about 292 years either side of 1970, which is why years 1 and 9999 do not
  // fit.
  for (std::string_view bad : {"", "2025-03-07", "2025-03-07T09:41:05", "2025-03-07T09:41Z", "2025-02-30T00:00:00Z",
                               "2025-13-01T00:00:00Z", "2025-03-07T24:00:00Z", "2025-03-07T09:60:00Z",
                               "2025-03-07T09:41:05.Z", "2025-03-07T09:41:05+0100", "2025-03-07T09:41:05+24:00",
                               "2025-03-07T09:41:05Z ", "25-03-07T09:41:05Z", "2025-03-07X09:41:05Z",
                               // beyond what a nanosecond clock can hold: refused rather than wrapped
                               "0001-01-01T00:00:00Z", "9999-12-31T23:59:59Z"}) {
    EXPECT_FALSE(parse_rfc3339(bad)) << bad;
  }
}

TEST(StoreModelTime, NowRoundTripsThroughText) {
  // Works for whatever fraction the clock returns, because the text grows to nine digits when it
  // has to.
  const Timestamp now = now_utc();
  EXPECT_EQ(parse_rfc3339(format_rfc3339(now)), now);
}

// ---- profiles -----------------------------------------------------------------------------

json full_profile() {
  // The members stand in the order profile_to_json writes them, since one test compares the dumped
  // text. createdAt uses the nine-digit form so it survives that comparison, and codex-cli is not
  // the default kind, so a lost appKind would show.
  return json::parse(R"({
    "id": "3f2b8c1e-9a4d-4e7b-8c21-0d5e6f7a8b9c",
    "appKind": "codex-cli",
    "name": "Work",
    "color": "green",
    "dataDir": "/home/u/.config/Velmora/Profiles/codex-cli/3f2b8c1e-9a4d-4e7b-8c21-0d5e6f7a8b9c",
    "generatedAppPath": "/home/u/.local/share/applications/velmora/codex-cli/Work.desktop",
    "createdAt": "2025-03-07T09:41:05.123456700Z",
    "lastLaunchedAt": "2025-03-08T10:00:00Z"
  })");
}

TEST(StoreModelProfile, WritesEightMembersInFileOrder) {
  auto p = profile_from_json(full_profile());
  ASSERT_TRUE(p) << p.error().message();
  EXPECT_EQ(profile_to_json(*p), full_profile());
  EXPECT_EQ(profile_to_json(*p).dump(), full_profile().dump());  // same member order

  // Clearing the two optional members shows that they are written as null rather than left out, so
  // the list of keys stays the same for each profile.
  p->running = true;
  p->generated_app_path.reset();
  p->last_launched_at.reset();
  const json with_running = profile_to_json(*p, true);
  std::vector<std::string> keys;
  for (const auto& item : with_running.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "appKind", "name", "color", "dataDir", "generatedAppPath", "createdAt",
                                            "lastLaunchedAt", "isRunning"}));
  EXPECT_TRUE(with_running["generatedAppPath"].is_null());
  EXPECT_TRUE(with_running["lastLaunchedAt"].is_null());
  EXPECT_EQ(with_running["isRunning"], true);
  // Without the second argument the running state is left out even though it is true here.
  EXPECT_FALSE(profile_to_json(*p).contains("isRunning"));
}

TEST(StoreModelProfile, ReaderDefaultsAliasesAndIgnoredKeys) {
  json j = full_profile();
  // The alias is accepted on input but not kept: the profile is written back under the short name
  // "claude".
  j["appKind"] = "claude-desktop";
  j["extra"] = {1, 2};
  j["isRunning"] = true;  // never read back
  auto p = profile_from_json(j);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->app_kind, AppKind::Claude);
  EXPECT_FALSE(p->running);
  EXPECT_EQ(profile_to_json(*p)["appKind"], "claude");

  j["appKind"] = "codex-desktop";
  EXPECT_EQ(profile_to_json(*profile_from_json(j))["appKind"], "codex");

  // These three may be missing: no appKind means Claude, and the other two simply stay unset.
  j.erase("appKind");
  j.erase("generatedAppPath");
  j.erase("lastLaunchedAt");
  p = profile_from_json(j);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->app_kind, AppKind::Claude);
  EXPECT_FALSE(p->generated_app_path);
  EXPECT_FALSE(p->last_launched_at);

  j["createdAt"] = "2025-03-07T10:41:05+01:00";
  EXPECT_EQ(profile_to_json(*profile_from_json(j))["createdAt"], "2025-03-07T09:41:05Z");
}

TEST(StoreModelProfile, ReaderErrorsNameTheProblem) {
  // Each round erases one required member from a fresh sample, so the message can name that member
  // alone.
  for (std::string key : {"id", "name", "color", "dataDir", "createdAt"}) {
    json j = full_profile();
    j.erase(key);
    auto p = profile_from_json(j);
    ASSERT_FALSE(p) << key;
    EXPECT_EQ(p.error().message(), "serialization error: missing field `" + key + "`");
  }
  // A member with its bad value, then the start of the expected reason. The comparison is by
  // prefix, so the gemini row can leave out the long list of spellings.
  const std::pair<std::pair<std::string, json>, std::string> cases[] = {
      {{"color", "Gray"}, "unknown variant `Gray`, expected one of `orange`, `blue`, `green`, `purple`, `gray`"},
      {{"appKind", "gemini"}, "unknown variant `gemini`"},
      {{"id", "abc"}, "invalid value: string \"abc\", expected a formatted UUID string"},
      {{"name", 5}, "invalid type: integer `5`, expected a string"},
      {{"name", nullptr}, "invalid type: null, expected a string"},
      {{"dataDir", json::array()}, "invalid type: sequence, expected a string"},
      {{"generatedAppPath", true}, "invalid type: boolean `true`, expected a string"},
      {{"createdAt", "yesterday"}, "invalid value: string \"yesterday\", expected an RFC 3339 date and time string"},
      {{"lastLaunchedAt", 1.5}, "invalid type: floating point `1.5`"},
  };
  for (const auto& [member, reason] : cases) {
    json j = full_profile();
    j[member.first] = member.second;
    auto p = profile_from_json(j);
    ASSERT_FALSE(p) << member.first;
    EXPECT_EQ(p.error().kind(), AppError::Kind::Serialization);
    EXPECT_TRUE(p.error().message().starts_with("serialization error: " + reason)) << p.error().message();
  }
  EXPECT_EQ(profile_from_json(json::array()).error().message(), "serialization error: invalid type: sequence, expected struct Profile");
}

// ---- roots, lookups, names, paths -------------------------------------------------------------

TEST(StoreModelRoots, RoamingAndHomeEachFeedTheirOwnFolders) {
  // A redirected roaming folder carries the data; launchers and CLI homes stay with home.
  const ProfileStore s = resolve_storage_roots("/home/u", "/mnt/share/roaming", "/home/u/.local/share/applications/velmora");
  EXPECT_EQ(s.roots.app_support_root, "/mnt/share/roaming/Velmora");
  EXPECT_EQ(s.roots.profiles_root, "/mnt/share/roaming/Velmora/Profiles");
  EXPECT_EQ(s.roots.profiles_config, "/mnt/share/roaming/Velmora/profiles.json");
  EXPECT_EQ(s.roots.backups_root, "/mnt/share/roaming/Velmora/Profile Backups");
  EXPECT_EQ(s.roots.wrappers_root, "/home/u/.local/share/applications/velmora");
  // Desktop kinds keep their data under the roaming folder, CLI kinds in a dotted folder in the
  // home folder.
  EXPECT_EQ(s.official_data_dirs[index_of(AppKind::Claude)], "/mnt/share/roaming/Claude");
  EXPECT_EQ(s.official_data_dirs[index_of(AppKind::ClaudeCli)], "/home/u/.claude");
  EXPECT_EQ(s.official_data_dirs[index_of(AppKind::Codex)], "/mnt/share/roaming/Codex");
  EXPECT_EQ(s.official_data_dirs[index_of(AppKind::CodexCli)], "/home/u/.codex");
  EXPECT_TRUE(s.profiles.empty());
}

TEST(StoreModelLookup, UpperCaseIdInFileIsFoundByLowerCaseId) {
  json j = full_profile();
  j["id"] = "3F2B8C1E-9A4D-4E7B-8C21-0D5E6F7A8B9C";
  ProfileStore store;
  store.profiles.push_back(*profile_from_json(full_profile()));
  // Both entries come from the same sample, so the first needs another id; otherwise the search
  // would stop at index 0 and prove nothing.
  store.profiles.back().id = *parse_uuid("00000000-0000-4000-8000-000000000001");
  store.profiles.push_back(*profile_from_json(j));
  // The result is a position in profiles. The id in the next line differs from this one in its
  // last digit and must not be found.
  EXPECT_EQ(find_profile(store, *parse_uuid("3f2b8c1e-9a4d-4e7b-8c21-0d5e6f7a8b9c")), 1U);
  EXPECT_FALSE(find_profile(store, *parse_uuid("3f2b8c1e-9a4d-4e7b-8c21-0d5e6f7a8b9d")));
}

TEST(StoreModelNames, ClashFoldsAsciiLettersOnly) {
  struct Case {
    std::string_view a, b;
    bool clash;
  };
  // "@" and "`", like "[" and "{", differ by 0x20 just as "A" and "a" do. Folding by that bit
  // without first checking for a letter would make them clash.
  const Case cases[] = {
      {"Work", "work", true},          {"WORK", "work", true},   {"Work", "Work ", false}, {"Work", "Wörk", false},
      {"\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9", false},  // É vs é: not folded
      {"a-1_[", "A-1_[", true},        {"@", "`", false},        {"[", "{", false},        {"", "", true},
  };
  for (const auto& c : cases) EXPECT_EQ(names_clash(c.a, c.b), c.clash) << c.a << " / " << c.b;
}

TEST(StoreModelPaths, TextIsLossyUtf8) {
  EXPECT_EQ(path_text("/home/u/Caf\xC3\xA9"), "/home/u/Caf\xC3\xA9");
  // The byte FF cannot occur in UTF-8 and becomes U+FFFD, while the text around it survives.
  // Different paths can therefore give the same text, so it cannot stand in for the real path.
  EXPECT_EQ(path_text("/home/u/bad\xFFname"), "/home/u/bad\xEF\xBF\xBDname");
  EXPECT_EQ(path_text("/x/\xE2\x82"), "/x/\xEF\xBF\xBD");  // truncated sequence: one replacement
}

}  // namespace
}  // namespace velmora
