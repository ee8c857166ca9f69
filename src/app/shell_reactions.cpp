/*
 * Turns tray menu choices, icon clicks and shortcut presses into ShellReaction values, and carries
 * those out through the port. The react functions only decide; the shell passes their result to
 * carry_out, or asks launch_requested whether it stands for a launch. One shortcut table serves
 * both registration and recognition, so the names cannot drift apart.
 */
#include "app/shell_reactions.h"

#include "app/app_ctx.h"
#include "app/shell_port.h"
#include "app/tray_model.h"

namespace velmora {

json tray_action_payload(std::string_view kind, std::optional<std::string> payload) {
  json j = json::object();
  j["kind"] = std::string(kind);
  // The key is present even without a payload, as null, so the receiver sees one shape.
  j["payload"] = payload ? json(*payload) : json(nullptr);
  return j;
}

ShellReaction react_to_menu_item(std::string_view id) {
  using W = ShellReaction::Window;
  if (id == kTrayCheckUpdatesId) return {W::Show, "tray-action", tray_action_payload("check-updates", std::nullopt)};
  if (id == kTrayShowId) return {W::Show, std::nullopt, nullptr};
  if (id.size() >= kTrayLaunchPrefix.size() && id.starts_with(kTrayLaunchPrefix)) {
    // The page checks that the id names a profile when it acts on it.
    return {W::Show, "tray-action", tray_action_payload("launch-profile", std::string(id.substr(kTrayLaunchPrefix.size())))};
  }
  // An unknown id gives the default reaction, Keep with no event, which carry_out turns into
  // nothing.
  return {};
}

std::optional<std::string> launch_requested(const ShellReaction& reaction, AppCtx& ctx) {
  if (!reaction.event) return std::nullopt;
  const json& p = reaction.payload;
  if (*reaction.event == "global-shortcut" && p.is_string() && p.get<std::string>() == "launch-last") {
    return preferences_snapshot(ctx).last_launched_profile_id.value_or(std::string());
  }
  // The object check must stay ahead of value(), which throws on other JSON types.
  if (*reaction.event == "tray-action" && p.is_object() && p.value("kind", json()) == "launch-profile") {
    const json& id = p.value("payload", json());
    return id.is_string() ? id.get<std::string>() : std::string();
  }
  return std::nullopt;
}

ShellReaction react_to_icon_click(std::optional<bool> visible) {
  using W = ShellReaction::Window;
  return {visible.value_or(false) ? W::Hide : W::Show, std::nullopt, nullptr};
}

ShellReaction react_to_shortcut(std::string_view name, bool pressed) {
  if (!pressed) return {};
  for (const auto& s : kGlobalShortcuts) {
    // Every chord shows the window, "toggle-app" included; the payload tells the page which one
    // was pressed.
    if (name == s.name) return {ShellReaction::Window::Show, "global-shortcut", json(std::string(s.name))};
  }
  return {};
}

void carry_out(const ShellReaction& reaction, ShellPort& port, const std::function<void()>& hide_window) {
  switch (reaction.window) {
    case ShellReaction::Window::Show:
      port.show_main_window();
      break;
    case ShellReaction::Window::Hide:
      // Calling an empty std::function throws, so a caller without a hide step may pass none.
      if (hide_window) hide_window();
      break;
    case ShellReaction::Window::Keep:
      break;
  }
  if (reaction.event) port.emit_event(*reaction.event, reaction.payload);
}

void apply_global_shortcuts(ShortcutBackend& backend, bool enabled) {
  // Clearing first lets this run again at each settings change without registering a chord twice.
  backend.unregister_all();
  if (!enabled) return;
  for (const auto& s : kGlobalShortcuts) (void)backend.register_chord(s);
}

}  // namespace velmora
