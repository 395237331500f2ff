// The floor of the start-up benchmark: the least a GTK 3 + WebKitGTK program does to show a dark
// page, with every setting left at WebKit's default.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static const char page[] =
    "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Minimal</title></head>"
    "<body style=\"margin:0;height:100vh;background:#0b100e;color:#f4f6f1;font:16px/1.5 sans-serif\">"
    "<main style=\"padding:48px\"><h1 style=\"font-size:32px;margin:0 0 16px\">A static page</h1>"
    "<p>WebKitGTK shows this text in a window of its own, with nothing else to load.</p>"
    "<p>It is the floor against which the launcher's start-up is measured.</p></main></body></html>";

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_default_size(window, 1280, 800);
  gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_window_set_decorated(window, FALSE);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page, NULL);
  gtk_widget_show_all(GTK_WIDGET(window));
  gtk_main();
  return 0;
}
