#include "shell/gtk/shell_ops.h"

#include <gtk/gtk.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include "base/log.h"
#include "base/worker_pool.h"
#include "shell/gtk/keybinder_shortcuts.h"
#include "shell/gtk/tray.h"
#include "shell/gtk/window.h"
#include "shell/shell_config.h"
#include "shell/updater/install.h"

namespace velmora::shell {

// ---- ShellHost --------------------------------------------------------------------------

bool GtkShellHost::is_own_page(std::string_view uri) const { return is_app_uri(uri); }

void GtkShellHost::hide_window() { parts_.window.hide(); }

std::optional<bool> GtkShellHost::window_visible() { return parts_.window.visible(); }

void GtkShellHost::refresh_tray() { parts_.tray.refresh(); }

ShortcutBackend& GtkShellHost::shortcut_backend() { return parts_.shortcuts; }

std::optional<bool> GtkShellHost::shortcuts_available() const { return parts_.shortcuts.available(); }

std::vector<std::pair<std::string, std::optional<bool>>> GtkShellHost::shortcut_states() const { return parts_.shortcuts.chord_states(); }

void GtkShellHost::show_window() {
  // The press time and token of a shortcut being handled let the desktop give the focus.
  parts_.window.present(parts_.shortcuts.press_time(), parts_.shortcuts.activation_token());
}

void GtkShellHost::show_for_later_start(const std::string& activation_token) { parts_.window.present(0, activation_token); }

// ---- the page's shell operations ----------------------------------------------------------

void GtkShellHost::run_in_background(std::function<void()> work) { parts_.pool.submit(std::move(work)); }

Status GtkShellHost::write_clipboard(const std::string& text) {
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.c_str(), static_cast<gint>(text.size()));
  return {};
}

void GtkShellHost::exit_soon(int code) {
  MainThread::run_after(100, [this, code] { parts_.quit(code); });
}

Status GtkShellHost::restart_soon() {
  // The file's path, not /proc/self/exe: after an update that link still names the old,
  // replaced program, and re-executing it would bring the old version back.
  std::string exe = updater::current_executable().string();
  if (exe.empty() || access(exe.c_str(), X_OK) != 0) {
    return fail(AppError::of<Err::RestartProgramMissing>());
  }
  MainThread::run_after(100, [exe = std::move(exe)] {
    std::fflush(nullptr);
    char* argv[] = {const_cast<char*>("velmora"), nullptr};
    execv(exe.c_str(), argv);
    log_line(std::string("restart failed: ") + std::strerror(errno));
  });
  return {};
}

// The desktop's own folder chooser (through the portal where there is one), over the window
// and without a nested main loop: the reply goes when the user answers; null on cancel.
void GtkShellHost::choose_folder(const std::string& title, Answer answer) {
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new(title.empty() ? "Choose a folder" : title.c_str(), GTK_WINDOW(parts_.window.widget()),
                                  GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(chooser), TRUE);
  auto* pending = new Answer(std::move(answer));
  g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
                     std::unique_ptr<Answer> answer(static_cast<Answer*>(data));
                     json folder = nullptr;
                     if (response == GTK_RESPONSE_ACCEPT) {
                       if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
                         folder = std::string(name);
                         g_free(name);
                       }
                     }
                     (*answer)(ok_envelope(std::move(folder)));
                     g_object_unref(dialog);
                   }),
                   pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

}  // namespace velmora::shell
