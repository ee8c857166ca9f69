// Steps 1-8 of the start-up for the GTK shell. A start-up that has to stop says why on
// screen, not only on standard error: someone who started Velmora from the desktop's menu
// would otherwise see nothing happen. On a fatal stop with a display, a dialog gives the
// reason and the file's path and offers to open its folder, to keep a copy of a damaged
// list and start empty, or to quit; quitting (or having no display) ends the process as
// before: the reason on standard error, status 101.
#include "shell/shell_entry.h"

#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "app/app_ctx.h"
#include "app/startup.h"
#include "platform/desktop.h"

namespace velmora::shell {

namespace {

enum Response : int { kOpenFolder = 1, kKeepCopy = 2, kQuit = 3 };

// Runs the dialog until the user keeps a copy (true) or quits (false). "Open folder"
// leaves it open: the user may look at the file and then decide.
bool ask_to_keep_a_copy(const StartupStop& stop, const std::string& note) {
  const bool can_keep = !stop.damaged_file.empty();
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_NONE, "%s", "Velmora cannot start");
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
  bool keep = false;
  for (;;) {
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    if (response == kOpenFolder) {
      platform::reveal_path(stop.damaged_file.parent_path().string());
      continue;
    }
    keep = response == kKeepCopy;
    break;  // Quit, Escape or the window's close button
  }
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration();  // let the dialog go from the screen
  return keep;
}

}  // namespace

std::unique_ptr<AppCtx> start_backend_or_explain() {
  std::optional<StartupStop> stop;
  std::string note;
  for (;;) {
    if (auto ctx = start_backend(stop)) return ctx;
    g_set_prgname("velmora");
    if (!gtk_init_check(nullptr, nullptr) || !ask_to_keep_a_copy(*stop, note)) fatal_stop(stop->message, stop->description);
    auto copy = keep_damaged_copy(stop->damaged_file, std::chrono::system_clock::now());
    if (copy) {
      std::fprintf(stderr, "[velmora] the damaged %s was kept as %s; starting with an empty list\n", stop->damaged_file.string().c_str(),
                   copy->string().c_str());
      note.clear();
    } else {
      note = "The copy could not be made: " + copy.error().message();
    }
  }
}

}  // namespace velmora::shell
