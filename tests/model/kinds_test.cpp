// Application kinds and profile colours: their wire names, labels and rejection texts.
#include "model/colors.h"
#include "model/kinds.h"
#include "model/profile.h"  // the JSON reader of kinds

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <utility>

namespace velmora {
namespace {

TEST(Kinds, SixSpellingsAreReadExactly) {
  struct Case {
    std::string_view text;
    // nullopt marks a spelling that must be refused, so one comparison below checks both outcomes:
    // an empty result never equals a kind.
    std::optional<AppKind> kind;
  };
  // Six spellings lead to four kinds, because each desktop kind has a second name ending in
  // "-desktop". Nothing is trimmed or folded: a capital, an underscore, a trailing space or extra
  // text after a valid name is refused.
  const Case cases[] = {
      {"claude", AppKind::Claude},
      {"claude-desktop", AppKind::Claude},
      {"claude-cli", AppKind::ClaudeCli},
      {"codex", AppKind::Codex},
      {"codex-desktop", AppKind::Codex},
      {"codex-cli", AppKind::CodexCli},
      {"Claude", std::nullopt},
      {"CODEX", std::nullopt},
      {"claude_cli", std::nullopt},
      {"claude-cli ", std::nullopt},
      {"", std::nullopt},
      {"codex-desktop-cli", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_app_kind(c.text), c.kind) << c.text;
}

TEST(Kinds, TableOfFacts) {
  struct Row {
    AppKind kind;
    // The label and the display name are separate texts even where they agree: Codex has "Codex"
    // for both, Claude has "Claude" and "Claude Desktop".
    std::string_view wire, folder, label, display;
    Flavor flavor;
  };
  const Row rows[] = {
      {AppKind::Claude, "claude", "claude", "Claude", "Claude Desktop", Flavor::Desktop},
      {AppKind::ClaudeCli, "claude-cli", "claude-cli", "Claude CLI", "Claude Code (CLI)", Flavor::Cli},
      {AppKind::Codex, "codex", "codex", "Codex", "Codex", Flavor::Desktop},
      {AppKind::CodexCli, "codex-cli", "codex-cli", "Codex CLI", "Codex CLI", Flavor::Cli},
  };
  // The row's position is itself a checked fact: ClaudeCli in row 1 must be kAllKinds[1] and have
  // index_of 1. Reordering the kinds means reordering these rows, and a new row needs a higher
  // bound.
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& r = rows[i];
    EXPECT_EQ(kAllKinds[i], r.kind);
    EXPECT_EQ(index_of(r.kind), i);
    EXPECT_EQ(wire_name(r.kind), r.wire);
    EXPECT_EQ(kind_folder(r.kind), r.folder);
    EXPECT_EQ(kind_label(r.kind), r.label);
    EXPECT_EQ(display_name(r.kind), r.display);
    EXPECT_EQ(flavor(r.kind), r.flavor);
    // What is written must read back as the same kind. The reverse does not hold for text:
    // "claude-desktop" is read as Claude, whose wire name is "claude".
    EXPECT_EQ(parse_app_kind(r.wire), r.kind);
  }
}

TEST(Kinds, RejectedKindNamesTheSixSpellings) {
  EXPECT_EQ(app_kind_unknown_variant("gemini"),
            "unknown variant `gemini`, expected one of `claude`, `claude-desktop`, `claude-cli`, `codex`, `codex-desktop`, "
            "`codex-cli`");
  auto decoded = app_kind_from_json(json("Claude"));
  ASSERT_FALSE(decoded);
  // The start is enough here, as the full list is pinned above.
  EXPECT_TRUE(decoded.error().detail().starts_with("unknown variant `Claude`, expected one of `claude`"));
  // A number is a type error, never a position in the kinds, though 3 is the index of CodexCli.
  EXPECT_EQ(app_kind_from_json(json(3)).error().detail(), "invalid type: integer `3`, expected a known application kind");
}

TEST(Colors, ExactLowerCaseNamesOnly) {
  const std::pair<std::string_view, std::optional<ProfileColor>> cases[] = {
      {"orange", ProfileColor::Orange}, {"blue", ProfileColor::Blue}, {"green", ProfileColor::Green},
      {"purple", ProfileColor::Purple}, {"gray", ProfileColor::Gray}, {"Gray", std::nullopt},
      {"grey", std::nullopt},           {"Orange", std::nullopt},     {"", std::nullopt},
  };
  for (const auto& [text, color] : cases) EXPECT_EQ(parse_color(text), color) << text;
  // These forms are output only: parse_color refuses "Orange" and "Gray" above.
  const std::pair<ProfileColor, std::string_view> capitals[] = {{ProfileColor::Orange, "Orange"},
                                                                {ProfileColor::Blue, "Blue"},
                                                                {ProfileColor::Green, "Green"},
                                                                {ProfileColor::Purple, "Purple"},
                                                                {ProfileColor::Gray, "Gray"}};
  for (const auto& [color, name] : capitals) EXPECT_EQ(capitalised_name(color), name);
  EXPECT_EQ(color_unknown_variant("Gray"), "unknown variant `Gray`, expected one of `orange`, `blue`, `green`, `purple`, `gray`");
}

}  // namespace
}  // namespace velmora
