#include "shell/gtk/x11_shortcuts.h"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
// After the X headers: they define macros (Status, None, ...) that clash with C++ names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <array>

namespace velmora::shell {

namespace {

// Lock keys that must not stop a chord from matching.
constexpr unsigned kIgnoredMods = LockMask | Mod2Mask;
constexpr std::array<unsigned, 4> kIgnoredCombos{0, LockMask, Mod2Mask, LockMask | Mod2Mask};
constexpr unsigned kRealMods = ShiftMask | LockMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask;

Display* x_display() {
  GdkDisplay* d = gdk_display_get_default();
  if (!d || !GDK_IS_X11_DISPLAY(d)) return nullptr;
  return gdk_x11_display_get_xdisplay(d);
}

GdkFilterReturn filter(GdkXEvent* gdk_xevent, GdkEvent*, gpointer self) {
  auto* xev = static_cast<XEvent*>(gdk_xevent);
  if (xev->type != KeyPress && xev->type != KeyRelease) return GDK_FILTER_CONTINUE;
  bool ours = static_cast<X11Shortcuts*>(self)->on_key_event(xev->type, xev->xkey.keycode, xev->xkey.state, xev->xkey.time);
  return ours ? GDK_FILTER_REMOVE : GDK_FILTER_CONTINUE;
}

}  // namespace

X11Shortcuts::~X11Shortcuts() {
  unregister_all();
  if (filter_installed_) gdk_window_remove_filter(gdk_get_default_root_window(), &filter, this);
}

void X11Shortcuts::ensure_filter() {
  if (filter_installed_) return;
  gdk_window_add_filter(gdk_get_default_root_window(), &filter, this);
  filter_installed_ = true;
}

void X11Shortcuts::unregister_all() {
  Display* dpy = x_display();
  if (dpy) {
    Window root = DefaultRootWindow(dpy);
    GdkDisplay* gd = gdk_display_get_default();
    gdk_x11_display_error_trap_push(gd);
    for (const auto& b : bindings_) {
      for (unsigned extra : kIgnoredCombos) XUngrabKey(dpy, static_cast<int>(b.keycode), b.modifiers | extra, root);
    }
    gdk_x11_display_error_trap_pop_ignored(gd);
  }
  bindings_.clear();
}

bool X11Shortcuts::register_chord(const GlobalShortcut& shortcut) {
  Display* dpy = x_display();
  if (!dpy) return false;  // Wayland or no display: chords cannot be held
  std::string accel(shortcut.accelerator);
  guint keyval = 0;
  GdkModifierType mods{};
  gtk_accelerator_parse(accel.c_str(), &keyval, &mods);
  if (keyval == 0) return false;
  // <Super> is a virtual modifier; the grab needs the real one it sits on (Mod4 usually).
  gdk_keymap_map_virtual_modifiers(gdk_keymap_get_for_display(gdk_display_get_default()), &mods);
  unsigned real = static_cast<unsigned>(mods) & kRealMods & ~kIgnoredMods;
  KeyCode keycode = XKeysymToKeycode(dpy, static_cast<KeySym>(keyval));
  if (keycode == 0) return false;

  GdkDisplay* gd = gdk_display_get_default();
  Window root = DefaultRootWindow(dpy);
  gdk_x11_display_error_trap_push(gd);
  for (unsigned extra : kIgnoredCombos) XGrabKey(dpy, keycode, real | extra, root, False, GrabModeAsync, GrabModeAsync);
  XSync(dpy, False);
  // BadAccess: another program holds the chord.
  if (gdk_x11_display_error_trap_pop(gd) != 0) {
    gdk_x11_display_error_trap_push(gd);
    for (unsigned extra : kIgnoredCombos) XUngrabKey(dpy, keycode, real | extra, root);
    gdk_x11_display_error_trap_pop_ignored(gd);
    return false;
  }
  ensure_filter();
  bindings_.push_back({std::string(shortcut.name), keycode, real, false});
  return true;
}

bool X11Shortcuts::on_key_event(int type, unsigned keycode, unsigned state, unsigned long time) {
  unsigned mods = state & kRealMods & ~kIgnoredMods;
  for (auto& b : bindings_) {
    if (b.keycode != keycode) continue;
    if (type == KeyPress) {
      if (b.modifiers != mods) continue;
      if (b.down) return true;  // auto-repeat
      b.down = true;
      press_time_ = time;
      if (handler_) handler_(b.name, true);
      press_time_ = 0;
      return true;
    }
    // A release counts for the chord that was pressed, whatever modifiers were let go first.
    if (b.down) {
      b.down = false;
      if (handler_) handler_(b.name, false);
      return true;
    }
  }
  return false;
}

}  // namespace velmora::shell
