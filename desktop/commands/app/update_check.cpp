/*
 * Looks for a newer launcher and describes it to the page. The start-up proxy choice and the
 * updater settings make a checker, its find becomes an offer, and the find itself moves into the
 * pending slot for a later install. Each early return leaves that slot untouched.
 */
#include "core/log/log.hpp"
#include "core/net/url.hpp"
#include "core/text/utf8.hpp"
#include "desktop/commands/app/update.hpp"
#include "desktop/updater/portable.hpp"

namespace qm::desktop {

namespace {

// The start-up proxy choice; a SOCKS proxy, or an address that does not parse, is not used here.
net::ProxyConfig update_proxy(const AppState& state) {
  switch (state.proxy_mode) {
    case net::ProxyMode::off:
      return net::ProxyConfig{net::ProxyMode::off, {}};
    case net::ProxyMode::manual: {
      const auto address = net::parse_url(state.proxy_url);
      // The prefix covers both http and https, while a SOCKS scheme fails it.
      if (address && address->scheme.starts_with("http")) {
        return net::ProxyConfig{net::ProxyMode::manual, state.proxy_url};
      }
      log::warn(updater_log_target, "self-update ignores a non-HTTP proxy", {});
      // Leads to the default configuration below, the same one that system mode gets, so the check
      // still goes ahead.
      break;
    }
    case net::ProxyMode::system:
      break;
  }
  return net::ProxyConfig{};
}

std::optional<std::string> offered_notes(const std::optional<std::string>& notes) {
  // Notes of only white space count as none, but notes that are kept go out untrimmed.
  if (!notes || text::trim_whitespace(*notes).empty()) return std::nullopt;
  return notes;
}

UpdateOffer offer_of(const AvailableUpdate& update, const SelfUpdateSetup& setup) {
  // Installed builds can always take the update. The portable lookup is reached only for the
  // others, which need a portable build in this release.
  return UpdateOffer{
      .current = update.current_version,
      .version = update.version,
      .notes = offered_notes(update.notes),
      .can_install = is_installed_build(setup.executable_path) || portable_update(update).has_value(),
      .download_url = setup.portable_download_url,
  };
}

}  // namespace

CommandResult<std::optional<UpdateOffer>> self_update_check(const AppState& state, PendingUpdate& pending,
                                                            const SelfUpdateSetup& setup) {
  if (text::trim_whitespace(setup.updater.public_key).empty()) return std::nullopt;
  const auto checker = UpdateChecker::prepare(setup.updater, update_proxy(state));
  if (!checker) return std::unexpected(update_error(checker.error()));
  auto found = checker->check();
  if (!found) return std::unexpected(update_error(found.error()));
  // The outer test was for a failed check. This one means the check worked and found nothing
  // newer.
  if (!*found) return std::nullopt;
  // The offer copies its texts out of the update, so it has to be built before the next line moves
  // the update away.
  UpdateOffer offer = offer_of(**found, setup);
  pending.store(std::move(**found));
  return offer;
}

}  // namespace qm::desktop
