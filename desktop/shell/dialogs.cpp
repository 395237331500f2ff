// The page's alert and confirm belong to the window: a modal dialog of window "main" titled with
// the product name, answered without stopping the window's loop.
#include "desktop/shell/host_impl.hpp"

namespace qm::desktop::shell {

namespace {

// GTK's own button texts, in the system's language as in every other GTK dialog.
const char* gtk_text(const char* text) { return g_dgettext("gtk30", text); }

void on_dialog_response(GtkDialog* box, gint response, gpointer data) {
  auto* script = static_cast<WebKitScriptDialog*>(data);
  if (webkit_script_dialog_get_dialog_type(script) == WEBKIT_SCRIPT_DIALOG_CONFIRM)
    webkit_script_dialog_confirm_set_confirmed(script, response == GTK_RESPONSE_OK);
  gtk_widget_destroy(GTK_WIDGET(box));
}

// However the dialog goes (an answer, or the window closing under it), the page's call returns.
void on_dialog_destroyed(GtkWidget*, gpointer data) {
  auto* script = static_cast<WebKitScriptDialog*>(data);
  webkit_script_dialog_close(script);
  webkit_script_dialog_unref(script);
}

gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* script, gpointer data) {
  // Under WebKitWebDriver the driver answers the page's dialogs itself.
  if (webkit_web_view_is_controlled_by_automation(view)) return FALSE;
  const auto type = webkit_script_dialog_get_dialog_type(script);
  if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
  auto& host = *static_cast<Host::Impl*>(data);
  const auto flags = static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT);
  GtkWidget* box = gtk_message_dialog_new(host.window, flags,
                                          type == WEBKIT_SCRIPT_DIALOG_CONFIRM ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
                                          GTK_BUTTONS_NONE, "%s", webkit_script_dialog_get_message(script));
  gtk_window_set_title(GTK_WINDOW(box), host.context.product_name.c_str());
  if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM) gtk_dialog_add_button(GTK_DIALOG(box), gtk_text("_Cancel"), GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(box), gtk_text("_OK"), GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  webkit_script_dialog_ref(script);
  g_signal_connect(box, "response", G_CALLBACK(on_dialog_response), script);
  g_signal_connect(box, "destroy", G_CALLBACK(on_dialog_destroyed), script);
  gtk_window_present(GTK_WINDOW(box));
  return TRUE;
}

}  // namespace

void connect_script_dialogs(Host::Impl& host) {
  g_signal_connect(host.view, "script-dialog", G_CALLBACK(on_script_dialog), &host);
}

}  // namespace qm::desktop::shell
