#include "desktop/shell/webview.hpp"

#include <array>

#include "core/log/log.hpp"
#include "desktop/shell/host_impl.hpp"
#include "platform/folders.hpp"

namespace qm::desktop::shell {

namespace {

WebKitWebsiteDataManager* data_manager(const WindowSettings& window, const HostOptions& options) {
  if (window.incognito || !options.data_dir) return webkit_website_data_manager_new_ephemeral();
  const auto data = options.data_dir->string();
  const auto cache = options.cache_dir.value_or(*options.data_dir / "cache").string();
  return webkit_website_data_manager_new("base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(),
                                         nullptr);
}

// Navigations stay on the application's origin; the page opens no windows of its own.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* navigation =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(navigation));
  const std::string_view target = uri != nullptr ? uri : "";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_app_origin(target)) return FALSE;
  log::warn(host_log_target,
            type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ? "new window refused" : "navigation refused",
            {{"url", target}});
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// window.open asks for a view without a policy decision; there is only window "main".
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* navigation, gpointer) {
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(navigation));
  log::warn(host_log_target, "new window refused", {{"url", uri != nullptr ? uri : ""}});
  return nullptr;
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer) {
  log::error(host_log_target, "the page's process ended", {{"reason", static_cast<int>(reason)}});
}

void on_window_destroyed(GtkWidget*, gpointer data) {
  auto& host = *static_cast<Host::Impl*>(data);
  host.window = nullptr;
  host.view = nullptr;
  // Channels tell their commands that the page has gone.
  host.events->close();
  if (gtk_main_level() > 0) gtk_main_quit();
}

void set_icon(GtkWindow* window, const WindowIcon& icon) {
  GBytes* pixels = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* picture =
      gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4);
  gtk_window_set_icon(window, picture);
  g_object_unref(picture);
  g_bytes_unref(pixels);
}

// The window's own background, so that its first frame is the theme's colour and not GTK's.
void paint_background(GtkWindow* window, const std::string& colour) {
  GtkCssProvider* style = gtk_css_provider_new();
  const auto css = fmt::format("window {{ background-color: {}; }}", colour);
  gtk_css_provider_load_from_data(style, css.c_str(), static_cast<gssize>(css.size()), nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)), GTK_STYLE_PROVIDER(style),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(style);
}

GtkWindow* make_window(const WindowSettings& settings, const std::optional<WindowIcon>& icon) {
  auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  if (!settings.background_color.empty()) paint_background(window, settings.background_color);
  gtk_window_set_title(window, settings.title.c_str());
  gtk_window_set_default_size(window, settings.width, settings.height);
  GdkGeometry limits{};
  limits.min_width = settings.min_width;
  limits.min_height = settings.min_height;
  gtk_window_set_geometry_hints(window, nullptr, &limits, GDK_HINT_MIN_SIZE);
  if (settings.center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_window_set_decorated(window, settings.decorations);
  gtk_window_set_resizable(window, settings.resizable);
  gtk_window_set_deletable(window, settings.closable);
  gtk_window_set_keep_above(window, settings.always_on_top);
  gtk_window_set_skip_taskbar_hint(window, settings.skip_taskbar);
  if (icon) set_icon(window, *icon);
  if (settings.maximized) gtk_window_maximize(window);
  if (settings.fullscreen) gtk_window_fullscreen(window);
  return window;
}

// The page's process frees its caches once its resident size passes a third of this and collects
// its garbage, dropping its compiled code, above half. That size counts the engine's shared
// libraries, some 150 MiB, so the page rests near 200 MiB: a lower limit would repeat the full
// release every half minute, idle or not. It is never ended for its size.
constexpr guint page_memory_limit_mib = 900;

// A chatty game's log brings the page some 30 MiB a second of garbage: collected after each 32 MiB
// and rested a second after two quick collections, it grew the page by 80 MiB while 10 were live.
constexpr std::array page_engine_environment{
    EngineSetting{"JSC_largeHeapSize", "8388608"},                // at least this much new between collections
    EngineSetting{"JSC_heapGrowthMaxIncrease", "1"},              // else once the heap has doubled, not tripled
    EngineSetting{"JSC_maxEdenSizeForRateLimitingMultiplier", "1"},  // and no rest after quick ones
};

}  // namespace

std::span<const EngineSetting> page_engine_settings() { return page_engine_environment; }

void prepare_page_environment() {
  // The page's process starts with the launcher's environment; a value the user set stays.
  for (const auto& setting : page_engine_environment) g_setenv(setting.name, setting.value, FALSE);
}

WebKitMemoryPressureSettings* page_memory_pressure() {
  WebKitMemoryPressureSettings* memory = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(memory, page_memory_limit_mib);
  webkit_memory_pressure_settings_set_kill_threshold(memory, 0);
  return memory;
}

namespace {

WebKitWebContext* web_context(WebKitWebsiteDataManager* data) {
  WebKitMemoryPressureSettings* memory = page_memory_pressure();
  auto* web = WEBKIT_WEB_CONTEXT(
      g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data, "memory-pressure-settings", memory, nullptr));
  webkit_memory_pressure_settings_free(memory);
  // The page itself comes from the executable; only the community's pictures are worth keeping,
  // and the disk cache of this model keeps them while its memory caches stay small.
  webkit_web_context_set_cache_model(web, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
  return web;
}

#ifdef QM_TEST_BUILD
// WebKitWebDriver's session drives the one view there is.
WebKitWebView* on_automation_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<Host::Impl*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto& host = *static_cast<Host::Impl*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, host.context.product_name.c_str());
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_view), &host);
}
#endif

bool automated(Host::Impl& host, const HostOptions& options) {
#ifdef QM_TEST_BUILD
  if (!options.automation) return false;
  webkit_web_context_set_automation_allowed(host.web, TRUE);
  g_signal_connect(host.web, "automation-started", G_CALLBACK(on_automation_started), &host);
  return true;
#else
  (void)host;
  (void)options;
  return false;
#endif
}

WebKitWebView* make_view(Host::Impl& host, bool automation) {
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", host.web, "user-content-manager",
                                            host.content, "is-controlled-by-automation", automation, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(settings, host.context.main_window.devtools);
  // One window of mostly still pages: painted on the CPU it needs no GL context and no layer
  // textures, which cost the page's process more memory than the page and hold back its first frame.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // Until the page paints, the view shows this and not WebKit's white.
  GdkRGBA background{};
  if (gdk_rgba_parse(&background, host.context.main_window.background_color.c_str()))
    webkit_web_view_set_background_color(view, &background);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), nullptr);
  return view;
}

}  // namespace

HostOptions default_host_options(std::string_view identifier) {
  HostOptions options;
  if (auto roaming = platform::roaming_data_dir()) options.data_dir = *roaming / identifier;
  if (auto local = platform::local_data_dir()) options.cache_dir = *local / identifier;
  return options;
}

std::expected<std::unique_ptr<Host>, ShellError> Host::create(const AppContext& context, Invoker invoker,
                                                              std::shared_ptr<EventQueue> events, HostOptions options) {
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected(ShellError{"cannot open the display"});
  auto host = std::make_unique<Impl>();
  host->context = context;
  host->invoker = std::move(invoker);
  host->events = std::move(events);
  auto secret = make_call_secret();
  if (!secret) return std::unexpected(ShellError{"the system gave no random bytes for the bridge's secret"});
  host->secret = std::move(*secret);
  const auto& settings = host->context.main_window;

  WebKitWebsiteDataManager* data = data_manager(settings, options);
  host->web = web_context(data);
  g_object_unref(data);
  host->content = webkit_user_content_manager_new();
  start_outbox(*host);
  register_app_scheme(*host);
  connect_message_handler(*host);
  const bool automation = automated(*host, options);

  host->window = make_window(settings, host->context.default_icon);
  host->view = make_view(*host, automation);
  gtk_container_add(GTK_CONTAINER(host->window), GTK_WIDGET(host->view));
  connect_script_dialogs(*host);
  g_signal_connect(host->window, "destroy", G_CALLBACK(on_window_destroyed), host.get());

  const auto entry = fmt::format("{}/{}", app_origin, settings.url);
  webkit_web_view_load_uri(host->view, entry.c_str());
  if (settings.visible) gtk_widget_show_all(GTK_WIDGET(host->window));
  if (settings.visible && settings.focus) gtk_window_present(host->window);
  return std::unique_ptr<Host>(new Host(std::move(host)));
}

Host::Host(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Host::~Host() = default;

Host::Impl::~Impl() {
  stop_outbox(*this);
  pending.clear();
  if (window != nullptr) gtk_widget_destroy(GTK_WIDGET(window));
  if (content != nullptr) g_object_unref(content);
  if (web != nullptr) g_object_unref(web);
}

void Host::run() {
  if (impl_->window != nullptr) gtk_main();
}

bool Host::is_open() const { return impl_->window != nullptr; }
GtkWindow* Host::window() const { return impl_->window; }
WebKitWebView* Host::view() const { return impl_->view; }

}  // namespace qm::desktop::shell
