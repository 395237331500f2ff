#include <cairo.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/shell/host_impl.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/shell/window_harness.hpp"

namespace {

using qm::test::spin_until;
using qm::test::TempDir;
using qm::test::WindowHarness;

// The UI paints after its script ran; its root element gets children then.
bool page_drawn(WindowHarness& window) {
  return spin_until(
      [&] { return window.page("return document.getElementById('root')?.childElementCount ?? 0;") != "0"; });
}

TEST(MainWindow, OpensUndecoratedCentredAt1280By800WithTitleAndIcon) {
  TempDir storage;
  WindowHarness window(storage.path());
  GtkWindow* gtk = window.host().window();
  ASSERT_TRUE(spin_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(gtk)); }));

  int width = 0;
  int height = 0;
  gtk_window_get_size(gtk, &width, &height);
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 800);
  EXPECT_FALSE(gtk_window_get_decorated(gtk));
  EXPECT_STREQ(gtk_window_get_title(gtk), "Quillmarsh");
  GdkPixbuf* icon = gtk_window_get_icon(gtk);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(icon), 256);

  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(gtk));
  GdkRectangle screen{};
  gdk_monitor_get_geometry(gdk_display_get_monitor_at_window(gdk_window_get_display(surface), surface), &screen);
  ASSERT_GT(screen.width, 1280);  // xvfb-run's screen is 1600 × 1000
  int x = -1;
  int y = -1;
  gdk_window_get_origin(surface, &x, &y);
  EXPECT_EQ(x, screen.x + (screen.width - 1280) / 2);
  EXPECT_EQ(y, screen.y + (screen.height - 800) / 2);

  EXPECT_EQ(window.page("return [innerWidth, innerHeight];"), "[1280,800]");
  EXPECT_EQ(window.page("return document.title;"), "\"Quillmarsh\"");
}

TEST(MainWindow, CannotBeMadeSmallerThan1024By640) {
  TempDir storage;
  WindowHarness window(storage.path());
  GtkWindow* gtk = window.host().window();
  gtk_window_resize(gtk, 600, 400);
  int width = 0;
  int height = 0;
  ASSERT_TRUE(spin_until([&] {
    gtk_window_get_size(gtk, &width, &height);
    return width != 1280;
  }));
  EXPECT_EQ(width, 1024);
  EXPECT_EQ(height, 640);
}

// "#rrggbb" of an opaque colour, "translucent" of any other.
std::string hex_of(const GdkRGBA& colour) {
  if (colour.alpha < 1.0) return "translucent";
  const auto byte = [](double part) { return static_cast<int>(std::lround(part * 255.0)); };
  return fmt::format("#{:02x}{:02x}{:02x}", byte(colour.red), byte(colour.green), byte(colour.blue));
}

// Before the page has painted, the window and the view show the theme's background, not white.
TEST(MainWindow, WindowAndViewArePaintedInTheThemeBackgroundUntilThePagePaints) {
  TempDir storage;
  WindowHarness window(storage.path());
  const auto& theme = window.context().main_window.background_color;

  GdkRGBA view{};
  webkit_web_view_get_background_color(window.host().view(), &view);
  EXPECT_EQ(hex_of(view), theme);

  GdkRGBA* painted = nullptr;
  GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(window.host().window()));
  gtk_style_context_get(style, gtk_style_context_get_state(style), GTK_STYLE_PROPERTY_BACKGROUND_COLOR, &painted,
                        nullptr);
  ASSERT_NE(painted, nullptr);
  EXPECT_EQ(hex_of(*painted), theme);
  gdk_rgba_free(painted);
}

struct Snapshot {
  cairo_surface_t* surface = nullptr;
  std::string error;
  bool done = false;
};

void on_snapshot(GObject* view, GAsyncResult* result, gpointer data) {
  auto& snapshot = *static_cast<Snapshot*>(data);
  GError* error = nullptr;
  snapshot.surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (error != nullptr) {
    snapshot.error = error->message;
    g_error_free(error);
  }
  snapshot.done = true;
}

TEST(MainWindow, ScreenshotOfThePageIsWrittenToTheBuildFolder) {
  TempDir storage;
  WindowHarness window(storage.path());
  ASSERT_TRUE(page_drawn(window));

  Snapshot snapshot;
  webkit_web_view_get_snapshot(window.host().view(), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE,
                               nullptr, on_snapshot, &snapshot);
  ASSERT_TRUE(spin_until([&] { return snapshot.done; }));
  ASSERT_NE(snapshot.surface, nullptr) << snapshot.error;
  EXPECT_EQ(cairo_image_surface_get_width(snapshot.surface), 1280);
  EXPECT_EQ(cairo_image_surface_get_height(snapshot.surface), 800);

  const std::string path = QM_SCREENSHOT_DIR "/webview-main.png";
  EXPECT_EQ(cairo_surface_write_to_png(snapshot.surface, path.c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(snapshot.surface);
  EXPECT_EQ(qm::test::read_file(path).substr(1, 3), "PNG");
}

struct PageProcess {
  std::filesystem::path proc;  // its folder under /proc
  long resident_kib = 0;
};

// The page processes this test started.
std::vector<PageProcess> page_processes() {
  std::vector<PageProcess> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream status(entry.path() / "status");
    std::string line;
    long parent = -1;
    long resident_kib = 0;
    bool page = false;
    while (std::getline(status, line)) {
      std::istringstream fields(line);
      std::string key;
      fields >> key;
      if (key == "Name:") page = line.find("WebKitWebProces") != std::string::npos;
      if (key == "PPid:") fields >> parent;
      if (key == "VmRSS:") fields >> resident_kib;
    }
    if (page && parent == getpid()) found.push_back({entry.path(), resident_kib});
  }
  return found;
}

// The resident size in MiB of the largest page process this test started, 0 when there is none.
double page_process_resident_mib() {
  long largest_kib = 0;
  for (const auto& process : page_processes()) largest_kib = std::max(largest_kib, process.resident_kib);
  return static_cast<double>(largest_kib) / 1024.0;
}

// The engine measures the page's process by its resident size, shared libraries included; a
// release threshold below the page's own need would drop its caches and compiled code over and
// over. At rest the page leaves a quarter of its size to spare below the first threshold.
TEST(MainWindow, PageAtRestStaysBelowTheEnginesMemoryReleaseThresholds) {
  TempDir storage;
  WindowHarness window(storage.path());
  ASSERT_TRUE(page_drawn(window));
  const double resident = page_process_resident_mib();
  ASSERT_GT(resident, 0.0);

  WebKitMemoryPressureSettings* memory = qm::desktop::shell::page_memory_pressure();
  const double limit = webkit_memory_pressure_settings_get_memory_limit(memory);
  const double conservative = limit * webkit_memory_pressure_settings_get_conservative_threshold(memory);
  const double strict = limit * webkit_memory_pressure_settings_get_strict_threshold(memory);
  const double kill = webkit_memory_pressure_settings_get_kill_threshold(memory);
  webkit_memory_pressure_settings_free(memory);
  EXPECT_LT(resident * 1.25, conservative) << "resident " << resident << " MiB";
  EXPECT_LT(conservative, strict);
  EXPECT_EQ(kill, 0.0);
}

// The engine reads its collector's pace from the environment it starts with, so the page's own
// process must show the shell's settings.
TEST(MainWindow, PageProcessStartsWithTheShellsCollectorSettings) {
  TempDir storage;
  WindowHarness window(storage.path());
  ASSERT_TRUE(page_drawn(window));
  const auto pages = page_processes();
  ASSERT_FALSE(pages.empty());
  // Each entry ends in a NUL, so with one in front every entry stands between two.
  const std::string environment = '\0' + qm::test::read_file(pages.front().proc / "environ");
  ASSERT_FALSE(qm::desktop::shell::page_engine_settings().empty());
  for (const auto& setting : qm::desktop::shell::page_engine_settings())
    EXPECT_NE(environment.find(fmt::format("{}{}={}{}", '\0', setting.name, setting.value, '\0')), std::string::npos)
        << setting.name;
}

TEST(MainWindow, LocalStorageSurvivesARestart) {
  TempDir storage;
  {
    WindowHarness first(storage.path());
    EXPECT_EQ(first.page(
                  "localStorage.setItem('quillmarsh.locale', 'ru'); return localStorage.getItem('quillmarsh.locale');"),
              "\"ru\"");
  }
  WindowHarness second(storage.path());
  EXPECT_EQ(second.page("return localStorage.getItem('quillmarsh.locale');"), "\"ru\"");
}

}  // namespace
