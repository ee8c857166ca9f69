/*
 * Carries out what the back-end, the page, the tray and the shortcuts ask of the shell. Back-end
 * calls that change the tray, the shortcuts or the window are handed to the main thread through
 * parts_.main, while page calls go to the shared run_shell_operation() with this object as their
 * host. Tray and shortcut input is first turned into a ShellReaction, which perform() carries out.
 * The parts are held by reference and callbacks capture `this`, so both must outlive any work
 * still waiting.
 */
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

#include "app/dispatcher.h"
#include "app/tray_model.h"
#include "base/worker_pool.h"
#include "shell/gtk/keybinder_shortcuts.h"
#include "shell/gtk/tray.h"
#include "shell/gtk/window.h"
#include "shell/updater/install.h"

namespace velmora::shell {

// ---- ShellPort ----------------------------------------------------------------------------

void ShellOps::emit_event(const std::string& name, const json& payload) { parts_.bridge.emit(name, payload); }

void ShellOps::refresh_tray_menu() {
  parts_.main.run([this] { parts_.tray.refresh(); });
}

// The namespace is spelled out because the plain name would find this member instead of the free
// function.
void ShellOps::apply_global_shortcuts(bool enabled) {
  parts_.main.run([this, enabled] { velmora::apply_global_shortcuts(parts_.shortcuts, enabled); });
}

// Read on the caller's thread, since the result must be returned at once; an empty optional is
// passed on as it is.
std::optional<bool> ShellOps::global_shortcuts_available() const { return parts_.shortcuts.available(); }

std::vector<std::pair<std::string, std::optional<bool>>> ShellOps::global_shortcut_states() const {
  return parts_.shortcuts.chord_states();
}

void ShellOps::show_main_window() {
  // Within a shortcut's handler this runs at once, while its press time and token are set.
  parts_.main.run([this] { parts_.window.present(parts_.shortcuts.press_time(), parts_.shortcuts.activation_token()); });
}

void ShellOps::spawn_background(std::function<void()> work) { parts_.pool.submit(std::move(work)); }

// ---- the page's shell operations ----------------------------------------------------------

void ShellOps::run_shell_operation(const BridgeCall& call, const Bridge::ReplyPtr& reply) {
  // The callback holds its own copy of the reply pointer, because an answer may come long after
  // this call, as with the folder chooser.
  shell::run_shell_operation(call, *this, [reply](json envelope) { reply->answer(std::move(envelope)); });
}

void ShellOps::run_in_background(std::function<void()> work) { spawn_background(std::move(work)); }

Status ShellOps::write_clipboard(const std::string& text) {
  // GTK copies the text, so the caller's string need not outlive the call.
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.c_str(), static_cast<gint>(text.size()));
  return {};
}

void ShellOps::exit_soon(int code) {
  // Quitting from a later turn of the main loop lets this call return first, so its caller can
  // still answer the page.
  MainThread::run_after(100, [this, code] { parts_.quit(code); });
}

Status ShellOps::restart_soon() {
  // The file's path, not /proc/self/exe: after an update that link still names the old,
  // replaced program, and re-executing it would bring the old version back.
  std::string exe = updater::current_executable().string();
  // Checked before anything is scheduled, while the caller can still be given the error; a failure
  // of the later execv only reaches standard error.
  if (exe.empty() || access(exe.c_str(), X_OK) != 0) {
    return fail(AppError::not_found("cannot restart Velmora: its program file was not found"));
  }
  // execv replaces the process without running destructors or flushing stdio, hence the fflush
  // before it. It returns only on failure, and then this process simply carries on. The new
  // program gets just its name as argument, so options given to this start are not passed on.
  MainThread::run_after(100, [exe = std::move(exe)] {
    std::fflush(nullptr);
    char* argv[] = {const_cast<char*>("velmora"), nullptr};
    execv(exe.c_str(), argv);
    std::fprintf(stderr, "[velmora] restart failed: %s\n", std::strerror(errno));
  });
  return {};
}

// The desktop's own folder chooser (through the portal where there is one), over the window
// and without a nested main loop: the reply goes when the user answers; null on cancel.
void ShellOps::choose_folder(const std::string& title, Answer answer) {
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new(title.empty() ? "Choose a folder" : title.c_str(), GTK_WINDOW(parts_.window.widget()),
                                  GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(chooser), TRUE);
  // The answer has to survive this function's return, so it moves to the heap; the response
  // handler takes ownership and frees it after use.
  auto* pending = new Answer(std::move(answer));
  g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
                     std::unique_ptr<Answer> answer(static_cast<Answer*>(data));
                     // Stays null on cancel, and also when the accepted choice has no local file
                     // name; both go out as a successful envelope.
                     json folder = nullptr;
                     if (response == GTK_RESPONSE_ACCEPT) {
                       if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
                         folder = std::string(name);
                         g_free(name);
                       }
                     }
                     (*answer)(ok_envelope(std::move(folder)));
                     // Drops the reference that gtk_file_chooser_native_new gave us, which nothing
                     // else releases.
                     g_object_unref(dialog);
                   }),
                   pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

// ---- tray and shortcuts -------------------------------------------------------------------

void ShellOps::on_shortcut(std::string_view name, bool pressed) { perform(react_to_shortcut(name, pressed)); }

// Quit is handled before any reaction is looked up, so it works whether or not a page is ready.
void ShellOps::on_menu_item(const std::string& id) {
  if (id == kTrayQuitId) {
    parts_.quit(0);
    return;
  }
  perform(react_to_menu_item(id));
}

void ShellOps::show_for_later_start(const std::string& activation_token) { parts_.window.present(0, activation_token); }

void ShellOps::on_icon_primary_click() { perform(react_to_icon_click(parts_.window.visible())); }

// An event needs a ready page to receive it. If none is ready and act_without_page returns true,
// the event's work is already done; if it returns false or is not set, the whole reaction goes
// ahead, event included.
void ShellOps::perform(const ShellReaction& r) {
  // Decided before the window step, which may start building a page.
  if (r.event && !parts_.bridge.page_ready() && parts_.act_without_page && parts_.act_without_page(r)) {
    // Only the window step is passed on: with the event left in, its work could be done a second
    // time.
    carry_out({r.window, std::nullopt, nullptr}, *this, [this] { parts_.window.hide(); });
    return;
  }
  carry_out(r, *this, [this] { parts_.window.hide(); });
}

}  // namespace velmora::shell
