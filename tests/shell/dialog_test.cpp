// The page's alert and confirm are dialogs of window "main": titled with the product name, modal
// over the window, holding the page's text, and their answer is what the page's call returns.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/json/json.hpp"
#include "tests/shell/window_harness.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using qm::test::spin_until;
using qm::test::TempDir;
using qm::test::WindowHarness;

// Walks the toplevel windows of the whole process and keeps the visible message dialogs, so a
// dialog that is hidden but not yet destroyed no longer counts as open.
std::vector<GtkMessageDialog*> open_dialogs() {
  std::vector<GtkMessageDialog*> found;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item != nullptr; item = item->next)
    if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
      found.push_back(GTK_MESSAGE_DIALOG(item->data));
  // The caller owns the list but not the windows in it, so just the links are freed and the
  // returned pointers are borrowed from GTK.
  g_list_free(toplevels);
  return found;
}

std::string text_of(GtkMessageDialog* dialog) {
  gchar* text = nullptr;
  // g_object_get hands out a newly allocated string, which is why it is copied and then released
  // with g_free.
  g_object_get(dialog, "text", &text, nullptr);
  std::string copy = text != nullptr ? text : "";
  g_free(text);
  return copy;
}

enum class Answer { ok, cancel, close };

struct DialogCase {
  const char* name;
  const char* call;  // "confirm" or "alert"
  Answer answer;
  const char* returned;  // JSON of what the page's call gave back
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const DialogCase& c, std::ostream* out) { *out << c.name; }

class ScriptDialog : public testing::TestWithParam<DialogCase> {};

// Checks the open dialog and answers it as the case says.
void inspect_and_answer(const DialogCase& c, WindowHarness& window, const std::string& message) {
  // Filled inside the polling condition, so after the wait it holds the very dialogs that ended
  // it. A failed ASSERT leaves just this helper; the test that called it goes on.
  std::vector<GtkMessageDialog*> dialogs;
  ASSERT_TRUE(spin_until([&] { return !(dialogs = open_dialogs()).empty(); }, std::chrono::seconds(10)))
      << "the page's " << c.call << " opened no dialog of the window";
  ASSERT_EQ(dialogs.size(), 1u);
  GtkMessageDialog* dialog = dialogs.front();
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), window.context().product_name.c_str());
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Quillmarsh");
  EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(dialog)));
  EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), window.host().window());
  EXPECT_EQ(text_of(dialog), message);

  // Compared through string_view because == on two char pointers would compare addresses.
  const bool confirm = std::string_view(c.call) == "confirm";
  GtkWidget* ok = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  GtkWidget* cancel = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  ASSERT_NE(ok, nullptr);
  // Searched rather than compared whole, since a GTK label may carry a mnemonic underscore, as in
  // "_OK".
  EXPECT_NE(std::string(gtk_button_get_label(GTK_BUTTON(ok))).find("OK"), std::string::npos);
  EXPECT_EQ(cancel != nullptr, confirm) << "Cancel belongs to confirm only";
  if (cancel != nullptr) {
    EXPECT_NE(std::string(gtk_button_get_label(GTK_BUTTON(cancel))).find("Cancel"), std::string::npos);
  }

  switch (c.answer) {
    case Answer::ok:
      gtk_button_clicked(GTK_BUTTON(ok));
      break;
    case Answer::cancel:
      // Stops a case that pairs alert with Answer::cancel before it clicks a null button.
      ASSERT_NE(cancel, nullptr);
      gtk_button_clicked(GTK_BUTTON(cancel));
      break;
    case Answer::close:  // the dialog's close button or Escape
      gtk_window_close(GTK_WINDOW(dialog));
      break;
  }
}

TEST_P(ScriptDialog, IsAModalDialogOfTheWindowWhoseAnswerThePageGets) {
  const auto& c = GetParam();
  TempDir storage;
  WindowHarness window(storage.path());
  // Curly quotes, a blank line and Cyrillic show that the text survives the way from script to
  // dialog; to_json turns it into a literal the script can hold.
  const std::string message = "Buy \u201cVIP rank\u201d for 250 coins?\n\nКупить за 250 монет?";
  // confirm and alert hold the page's script until they are answered, so the dialog is handled by
  // the callback passed along with the script and not after page returns.
  const auto returned = window.page(fmt::format("return {}({});", c.call, qm::json::to_json(message)),
                                    [&] { inspect_and_answer(c, window, message); });
  EXPECT_EQ(returned, c.returned);
  EXPECT_TRUE(spin_until([] { return open_dialogs().empty(); }, std::chrono::seconds(5)));
}

// confirm gives true for OK alone; Cancel and closing both give false. alert has no result, so it
// reads as "undefined" however it ends. The names become part of the test names, so they must be
// unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Answers, ScriptDialog,
    testing::Values(DialogCase{"ConfirmedWithOk", "confirm", Answer::ok, "true"},
                    DialogCase{"RefusedWithCancel", "confirm", Answer::cancel, "false"},
                    DialogCase{"ConfirmClosedIsRefused", "confirm", Answer::close, "false"},
                    DialogCase{"AlertAnsweredWithOk", "alert", Answer::ok, "undefined"},
                    DialogCase{"AlertClosed", "alert", Answer::close, "undefined"}),
    [](const testing::TestParamInfo<DialogCase>& info) { return std::string(info.param.name); });

}  // namespace
