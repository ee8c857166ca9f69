// Handing things to the desktop: wrappers, file-manager reveals and web addresses (GIO).
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "platform/linux/launcher_text.h"
#include "platform/desktop.h"
#include "platform/terminal.h"
#include "platform/web_address.h"

namespace velmora::platform {

namespace {

struct GObjectUnref {
  void operator()(gpointer p) const {
    if (p) g_object_unref(p);
  }
};
template <class T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

struct GErrorFree {
  void operator()(GError* e) const {
    if (e) g_error_free(e);
  }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GFreeDeleter {
  void operator()(gpointer p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

// Starts what `app` describes with /dev/null as its standard streams: a started program
// must never hold our caller's output open (`out=$(velmoractl launch_profile ...)` would
// wait for the program's whole life).
bool launch_quietly(GAppInfo* app, const std::string* uri, GError** error) {
  if (!G_IS_DESKTOP_APP_INFO(app)) {
    GList* uris = uri ? g_list_append(nullptr, const_cast<char*>(uri->c_str())) : nullptr;
    const gboolean ok = g_app_info_launch_uris(app, uris, nullptr, error);
    g_list_free(uris);
    return ok;
  }
  const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null_fd < 0) {
    g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_FAILED, "cannot open /dev/null");
    return false;
  }
  GList* uris = uri ? g_list_append(nullptr, const_cast<char*>(uri->c_str())) : nullptr;
  const gboolean ok = g_desktop_app_info_launch_uris_as_manager_with_fds(
      G_DESKTOP_APP_INFO(app), uris, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr, null_fd, null_fd, null_fd, error);
  g_list_free(uris);
  ::close(null_fd);
  return ok;
}

// The desktop's handler for `uri`, started quietly; GIO's own default launch (portals,
// handlers that are not desktop entries) when there is no such entry.
void open_uri_quietly(const std::string& uri, GAppInfo* handler) {
  GError* raw = nullptr;
  if (handler && G_IS_DESKTOP_APP_INFO(handler)) {
    (void)launch_quietly(handler, &uri, &raw);
  } else {
    (void)g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &raw);
  }
  GErrorPtr err(raw);
}

std::string uri_of(const fs::path& p) {
  GPtr<GFile> file(g_file_new_for_path(p.c_str()));
  GCharPtr uri(g_file_get_uri(file.get()));
  return uri ? std::string(uri.get()) : std::string();
}

// Opens a folder with the desktop's handler for folders; failures are ignored.
void open_folder(const fs::path& dir) {
  const std::string uri = uri_of(dir);
  if (uri.empty()) return;
  GPtr<GFile> file(g_file_new_for_path(dir.c_str()));
  GPtr<GAppInfo> handler(g_file_query_default_handler(file.get(), nullptr, nullptr));
  open_uri_quietly(uri, handler.get());
}

// Asks the file manager to show the item selected in its folder.
bool show_item_in_file_manager(const fs::path& item) {
  GError* raw = nullptr;
  GPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  GErrorPtr err(raw);
  if (!bus) return false;
  const std::string uri = uri_of(item);
  const gchar* uris[] = {uri.c_str(), nullptr};
  raw = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
                                                G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &raw);
  err.reset(raw);
  if (!reply) return false;
  g_variant_unref(reply);
  return true;
}

// Expands the field codes of an Exec value the way launchers do for no files: %% is a
// percent sign and every other code stands for nothing.
std::string expand_field_codes(std::string_view exec) {
  std::string out;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    if (exec[i] != '%') {
      out += exec[i];
      continue;
    }
    if (i + 1 < exec.size() && exec[i + 1] == '%') out += '%';
    ++i;
  }
  return out;
}

// A terminal entry runs in the terminal Velmora uses everywhere ($TERMINAL first), so a
// wrapper behaves the same from the app as from the menu of a desktop that honours it.
Status open_in_terminal_entry(GDesktopAppInfo* info) {
  const char* exec = g_app_info_get_commandline(G_APP_INFO(info));
  if (!exec) return fail(AppError::of<Err::LauncherNoCommand>());
  gint argc = 0;
  gchar** argv = nullptr;
  GError* raw = nullptr;
  if (!g_shell_parse_argv(expand_field_codes(exec).c_str(), &argc, &argv, &raw)) {
    GErrorPtr err(raw);
    return fail(AppError::of<Err::LauncherUnreadable>(err ? err->message : ""));
  }
  std::string text;
  GCharPtr workdir(g_desktop_app_info_get_string(info, "Path"));
  if (workdir && *workdir) text += "cd -- " + linux_text::sh_quote(workdir.get()) + " 2>/dev/null; ";
  for (gint i = 0; i < argc; ++i) {
    if (i) text += ' ';
    text += linux_text::sh_quote(argv[i]);
  }
  g_strfreev(argv);
  const char* name = g_app_info_get_name(G_APP_INFO(info));
  return open_in_terminal(text, name ? name : "Velmora");
}

}  // namespace

Status open_wrapper(const fs::path& path) {
  GPtr<GDesktopAppInfo> info(g_desktop_app_info_new_from_filename(path.c_str()));
  if (!info) return fail(AppError::of<Err::LauncherUnusable>(path.string()));
  if (g_desktop_app_info_get_boolean(info.get(), "Terminal")) return open_in_terminal_entry(info.get());
  GError* raw = nullptr;
  const gboolean ok = launch_quietly(G_APP_INFO(info.get()), nullptr, &raw);
  GErrorPtr err(raw);
  if (!ok) return fail(AppError::of<Err::LauncherStartFailed>(err ? err->message : "launcher could not be started"));
  return {};
}

void reveal_path(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return;
  const fs::path p(path);
  if (S_ISDIR(st.st_mode)) {
    open_folder(p);
    return;
  }
  // A file is only ever shown, never opened: opening would run a wrapper or script.
  if (show_item_in_file_manager(p)) return;
  fs::path parent = fs::absolute(p).parent_path();
  if (!parent.empty()) open_folder(parent);
}

Status open_url(const std::string& url) {
  if (!is_web_address(url)) return fail(AppError::of<Err::NonWebAddress>(url));
  // The address reaches the browser as one argument; no shell sees it.
  std::string scheme = url.substr(0, url.find(':'));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  GPtr<GAppInfo> handler(g_app_info_get_default_for_uri_scheme(scheme.c_str()));
  open_uri_quietly(url, handler.get());
  return {};
}

}  // namespace velmora::platform
