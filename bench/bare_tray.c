/* The floor for a program that only sits in the tray: GTK 3, an Ayatana indicator with a
 * one-item menu, the main loop, and nothing else. bench/shell_bench.sh builds it with gcc and
 * measures its PSS beside Velmora's tray figures, with the same tray host:
 *   gcc -O2 bench/bare_tray.c $(pkg-config --cflags --libs gtk+-3.0 ayatana-appindicator3-0.1)
 */
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  AppIndicator* indicator = app_indicator_new("bare-tray", "application-x-executable", APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  app_indicator_set_title(indicator, "Bare tray");
  GtkWidget* menu = gtk_menu_new();
  GtkWidget* quit = gtk_menu_item_new_with_label("Quit");
  g_signal_connect(quit, "activate", G_CALLBACK(gtk_main_quit), NULL);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), quit);
  gtk_widget_show_all(menu);
  app_indicator_set_menu(indicator, GTK_MENU(menu));
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
  gtk_main();
  return 0;
}
