#pragma once
// The self-update facility: asks the download server's manifest "latest.json" for a newer launcher,
// streams an offered file into a file of its own while its BLAKE2b-512 is computed, verifies its
// minisign signature with the update-signing key, and runs a downloaded Windows installer in its
// passive mode.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/download/files/staged_file.hpp"
#include "core/json/value.hpp"
#include "core/net/http.hpp"
#include "desktop/updater/minisign.hpp"
#include "platform/system.hpp"

namespace qm::desktop {

inline constexpr std::string_view updater_log_target = "quillmarsh_launcher_lib::updater";

// The facility's failure, as the UI is shown it.
struct UpdaterError {
  std::string message;
  bool operator==(const UpdaterError&) const = default;
};

// How one request reaches the server; tests put a plain loopback server behind https addresses.
using UpdateTransport = std::function<std::expected<net::ResponseHead, net::HttpError>(
    const net::HttpClient&, const net::Request&, const net::BodySink&)>;

// No launcher build comes near this; a download past it is refused before it fills the disk.
inline constexpr std::uint64_t default_max_download_size = 512ull * 1024 * 1024;

struct UpdaterConfig {
  std::string endpoint;         // the manifest's address
  std::string public_key;       // the base64 of a minisign public-key file
  std::string current_version;  // the application's package version
  platform::Platform target;    // names the manifest's platform entry; only Windows has an installer
  // The installer's passive mode: progress shown, nothing asked, the launcher started again after.
  std::vector<std::string> installer_args{"/P", "/R"};
  UpdateTransport transport;  // none: the client's own transfer
  std::uint64_t max_download_size = default_max_download_size;
};

// The build settings' endpoint and key, for the platform this build runs on.
UpdaterConfig default_updater_config(std::string package_version);

// What a check and the downloads of its offer share: the configuration, the client with the proxy
// choice it was prepared with, and the key read once.
struct UpdaterSession {
  UpdaterConfig config;
  net::HttpClient client;
  MinisignPublicKey key;

  std::expected<net::ResponseHead, net::HttpError> stream(const net::Request& request,
                                                          const net::BodySink& sink) const;
};

struct AvailableUpdate {
  std::string version;  // offered
  std::string current_version;
  std::optional<std::string> notes;
  std::optional<std::string> published;  // "pub_date" as the manifest writes it
  std::string download_url;              // absolute
  std::string signature;                 // the base64 of the download's ".minisig" file
  std::optional<std::uint64_t> size;     // the download's length, when the manifest gives its "size"
  json::Value manifest;                  // the whole manifest as read
  std::shared_ptr<const UpdaterSession> session;
};

class UpdateChecker {
 public:
  // Fails for a key that is not a minisign public key or a proxy address the client cannot use.
  static std::expected<UpdateChecker, UpdaterError> prepare(UpdaterConfig config, const net::ProxyConfig& proxy);

  // None when the manifest offers no version above the current one (or the server answers 204).
  std::expected<std::optional<AvailableUpdate>, UpdaterError> check() const;

 private:
  explicit UpdateChecker(std::shared_ptr<const UpdaterSession> session) : session_(std::move(session)) {}
  std::shared_ptr<const UpdaterSession> session_;
};

struct DownloadProgress {
  // The piece's length and the download's length when its Content-Length gives one.
  std::function<void(std::size_t piece, std::optional<std::uint64_t> total)> on_piece;
  std::function<void()> on_complete;  // after the last byte, before the signature is checked
};

// The update's download, verified, in its own part file beside `target`; place() puts it there.
// Dropped without that, or on any failure, the part file is removed. A download longer than the
// configured bound, or than the size the manifest declares, is stopped as an error, and so is one
// whose Content-Length says it would be.
std::expected<core::StagedFile, UpdaterError> download_update(const AvailableUpdate& update,
                                                            const DownloadProgress& progress,
                                                            const std::filesystem::path& target);

// Ends or restarts the application; the shell provides it. A test's stand-in returns.
class AppControl {
 public:
  virtual ~AppControl() = default;
  // Ends the process at once, once an installer has taken over.
  virtual void end_process(int code) = 0;
  // Asks the shell to leave its event loop with this code; ends the process at once if it cannot.
  virtual void exit(int code) = 0;
  // Starts the launcher again and ends this process.
  virtual void restart() = 0;
};

// Where the installer is downloaded to: a fixed name in the temporary folder.
std::expected<std::filesystem::path, UpdaterError> installer_path();
// Where the portable build is downloaded to before it is moved beside the executable.
std::expected<std::filesystem::path, UpdaterError> portable_download_path();

// Moves the downloaded installer into place, starts it with the passive switches and ends the
// process. Returns only when the installer could not be started (or a stand-in AppControl returned).
std::expected<void, UpdaterError> install_update(const AvailableUpdate& update, core::StagedFile installer,
                                                 AppControl& app);

}  // namespace qm::desktop
