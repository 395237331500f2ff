// The window operations a page may be granted, performed on the GTK window.
#include "desktop/shell/host_impl.hpp"

namespace qm::desktop::shell {

namespace {

void toggle_maximize(GtkWindow* window) {
  if (gtk_window_is_maximized(window)) {
    gtk_window_unmaximize(window);
  } else {
    gtk_window_maximize(window);
  }
}

// The page asks after its own button press, so the move starts where the pointer is now.
void start_dragging(GtkWindow* window) {
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(window)));
  GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  if (pointer == nullptr) return;
  gint x = 0;
  gint y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(window, GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
}

}  // namespace

void perform_window_operation(GtkWindow* window, WindowOperation operation) {
  if (window == nullptr) return;
  switch (operation) {
    case WindowOperation::minimize:
      gtk_window_iconify(window);
      return;
    case WindowOperation::toggle_maximize:
    case WindowOperation::internal_toggle_maximize:
      toggle_maximize(window);
      return;
    case WindowOperation::close:
      gtk_window_close(window);
      return;
    case WindowOperation::start_dragging:
      start_dragging(window);
      return;
  }
}

}  // namespace qm::desktop::shell
