// The application's scheme: GETs of the embedded files under their policy, and POSTs that carry a
// command's raw bytes.
#include <fmt/format.h>

#include <optional>
#include <string>

#include "core/log/log.hpp"
#include "desktop/shell/host_impl.hpp"

namespace qm::desktop::shell {

namespace {

GInputStream* stream_of(std::string text) {
  // The text moves to the heap before its address is taken, so the GBytes can point at it without
  // a copy. The free function deletes the string when the last reference to the bytes goes.
  auto* held = new std::string(std::move(text));
  GBytes* bytes = g_bytes_new_with_free_func(
      held->data(), held->size(), [](gpointer data) { delete static_cast<std::string*>(data); }, held);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  // The stream holds its own reference to the bytes; the caller owns the returned stream and must
  // unref it.
  g_bytes_unref(bytes);
  return stream;
}

// None when the body breaks off; a POST without a body has no bytes.
std::optional<std::string> read_body(WebKitURISchemeRequest* request) {
  std::string bytes;
  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  if (body == nullptr) return bytes;
  char buffer[64 * 1024];
  gssize got = 0;
  // A read may return less than the buffer holds, so only `got` bytes are appended: a body of 150
  // KiB takes at least three rounds. Zero is the end of the body and a negative count is an error,
  // which discards what was gathered so far.
  while ((got = g_input_stream_read(body, buffer, sizeof buffer, nullptr, nullptr)) > 0)
    bytes.append(buffer, static_cast<std::size_t>(got));
  g_object_unref(body);
  if (got < 0) return std::nullopt;
  return bytes;
}

// A refusal is a completed response with a JSON body, not a load error, so the page's fetch can
// read the reason.
void refuse(WebKitURISchemeRequest* request, const Refusal& refusal) {
  respond(request, answer_text(refusal), "application/json", std::nullopt);
}

bool carries_secret(const Host::Impl& host, WebKitURISchemeRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  if (headers == nullptr) return false;
  const std::string name(secret_header);
  const char* given = soup_message_headers_get_one(headers, name.c_str());
  return given != nullptr && is_call_secret(given, host.secret);
}

// The checks on the view, the caller and the secret come before the name is decoded and the body
// read, so a refused caller costs no body read. Each early return has answered the request through
// refuse.
void bytes_call(Host::Impl& host, WebKitURISchemeRequest* request, std::string_view path) {
  if (webkit_uri_scheme_request_get_web_view(request) != host.view || !caller_allowed(host))
    return refuse(request, caller_refused());
  if (!carries_secret(host, request)) return refuse(request, call_without_secret());
  const std::string escaped(path.substr(bytes_call_path.size()));
  // The rest of the path is the command name: "a%2Fb" becomes "a/b", while a broken escape such as
  // "%zz" gives null. The result is GLib's allocation, hence the copy and g_free.
  char* name = g_uri_unescape_string(escaped.c_str(), nullptr);
  if (name == nullptr) return refuse(request, Refusal{"malformed bridge message: the command name is not percent-encoded text"});
  std::string command = name;
  g_free(name);
  auto bytes = read_body(request);
  if (!bytes) return refuse(request, Refusal{"malformed bridge message: the call's body could not be read"});
  // The reply can come after this handler has returned, so it carries its own reference to the
  // request.
  invoke_backend(host, std::move(command), BytesPayload{std::move(*bytes)},
                 PendingReply(BytesReply{WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))}));
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto& host = *static_cast<Host::Impl*>(data);
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  const char* raw_method = webkit_uri_scheme_request_get_http_method(request);
  const std::string_view path = raw_path != nullptr ? raw_path : "/";
  const std::string_view method = raw_method != nullptr ? raw_method : "GET";
  // This must precede the GET test, which turns away other methods; a POST to any other path
  // therefore fails as not supported.
  if (method == "POST" && path.starts_with(bytes_call_path)) return bytes_call(host, request, path);
  if (method != "GET") return fail_request(request, G_IO_ERROR_NOT_SUPPORTED, fmt::format("{} is not served", method));
  auto served = serve_asset(host.context.assets, host.context.content_security_policy, path);
  if (!served) {
    log::error(host_log_target, "page file not served", {{"path", path}, {"error", served.error().message}});
    return fail_request(request, G_IO_ERROR_NOT_FOUND, served.error().message);
  }
  respond(request, std::move(served->body), served->mime, served->content_security_policy);
}

}  // namespace

void respond(WebKitURISchemeRequest* request, std::string body, std::string_view mime,
             const std::optional<std::string>& security_policy) {
  // The size is read before the body is moved away; afterwards it would no longer describe the
  // stream.
  const auto size = static_cast<gint64>(body.size());
  GInputStream* stream = stream_of(std::move(body));
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  const std::string type(mime);
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  // The page's fetch sees only these headers, so the type is among them too.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  if (security_policy) soup_message_headers_append(headers, "Content-Security-Policy", security_policy->c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void fail_request(WebKitURISchemeRequest* request, GIOErrorEnum code, const std::string& message) {
  // The literal form takes the message as it stands, so a percent sign in a path is not read as a
  // format.
  GError* error = g_error_new_literal(G_IO_ERROR, code, message.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void register_app_scheme(Host::Impl& host) {
  const std::string scheme(app_scheme);
  // The handler keeps the bare address of the Impl, with no destroy notify. That address stays the
  // same when Host::create moves its unique_ptr into the Host.
  webkit_web_context_register_uri_scheme(host.web, scheme.c_str(), on_scheme_request, &host, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(host.web);
  // Secure keeps WebKit from treating the page as insecure content, and CORS-enabled lets its
  // fetch calls use the scheme.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace qm::desktop::shell
