// Steps 1-8 of the start-up for the GTK shell. A start-up that has to stop says why on
// screen, not only on standard error: someone who started Velmora from the desktop's menu
// would otherwise see nothing happen. On a fatal stop with a display, a dialog gives the
// reason and the file's path and offers to open its folder, to keep a copy of a damaged
// list and start empty, or to quit; quitting (or having no display) ends the process as
// before: the reason on standard error, status 101.
#include "shell/shell_entry.h"

#include <gtk/gtk.h>

#include <filesystem>
#include <optional>
#include <string>

#include "app/app_ctx.h"
#include "app/startup.h"
#include "platform/desktop.h"
#include "shell/shell_core.h"

namespace velmora::shell {

namespace {

enum Response : int { kOpenFolder = 1, kKeepCopy = 2, kQuit = 3 };

// The dialog stays open across "Open folder": the user may look at the file and then decide.
class StartupStopDialog final : public StartupStopHost {
 public:
  StartupStopDialog() = default;
  StartupStopDialog(const StartupStopDialog&) = delete;
  StartupStopDialog& operator=(const StartupStopDialog&) = delete;
  ~StartupStopDialog() override { close(); }

  std::optional<Answer> ask(const StartupStop& stop, const std::string& note) override {
    if (!dialog_) {
      g_set_prgname("velmora");
      if (!gtk_init_check(nullptr, nullptr)) return std::nullopt;
      dialog_ = make_dialog(stop, note);
    }
    const int response = gtk_dialog_run(GTK_DIALOG(dialog_));
    if (response == kOpenFolder) return Answer::OpenFolder;
    close();
    // Quit, Escape or the window's close button.
    return response == kKeepCopy ? Answer::KeepCopy : Answer::Quit;
  }

  void reveal_folder(const std::filesystem::path& folder) override { platform::reveal_path(folder.string()); }

 private:
  static GtkWidget* make_dialog(const StartupStop& stop, const std::string& note) {
    const bool can_keep = !stop.damaged_file.empty();
    GtkWidget* dialog =
        gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_NONE, "%s", "Velmora cannot start");
    gtk_window_set_title(GTK_WINDOW(dialog), "Velmora cannot start");
    std::string details = stop.message + ": " + stop.description;
    if (can_keep) details += "\n\nFile: " + stop.damaged_file.string();
    if (!note.empty()) details += "\n\n" + note;
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", details.c_str());
    if (can_keep) {
      gtk_dialog_add_button(GTK_DIALOG(dialog), "_Open folder", kOpenFolder);
      gtk_dialog_add_button(GTK_DIALOG(dialog), "_Keep a copy and start empty", kKeepCopy);
    }
    gtk_dialog_add_button(GTK_DIALOG(dialog), "_Quit", kQuit);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), kQuit);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    return dialog;
  }

  void close() {
    if (!dialog_) return;
    gtk_widget_destroy(dialog_);
    dialog_ = nullptr;
    while (gtk_events_pending()) gtk_main_iteration();  // let the dialog go from the screen
  }

  GtkWidget* dialog_ = nullptr;
};

}  // namespace

std::unique_ptr<AppCtx> start_backend_or_explain() {
  StartupStopDialog dialog;
  return start_backend_or_explain_with(dialog);
}

}  // namespace velmora::shell
