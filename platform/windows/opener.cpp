/*
 * Opens an address with the program Windows has registered for it. The address is checked by
 * refuse_address before it is converted or reaches the shell, and the shell call is passed in, so
 * open_with_shell can run with another one.
 */
#include "platform/opener.hpp"

#include <windows.h>

#include <objbase.h>

#include <system_error>
#include <utility>

#include "platform/windows/shell_open.hpp"
#include "platform/windows/wide.hpp"

namespace qm::platform {

namespace {

// The shell may hand the address to a COM-based handler, which needs COM on this thread.
class ComForThisCall {
 public:
  ComForThisCall()
      : started_(SUCCEEDED(
            ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
  ~ComForThisCall() {
    // Each successful CoInitializeEx needs its own CoUninitialize, even when COM was already
    // running here; a failed one, as on a thread in another COM mode, must not be balanced.
    if (started_) ::CoUninitialize();
  }
  ComForThisCall(const ComForThisCall&) = delete;
  ComForThisCall& operator=(const ComForThisCall&) = delete;

 private:
  bool started_;
};

}  // namespace

std::expected<void, OpenError> open_with_shell(std::string_view url, const ShellExecute& execute) {
  if (auto refused = refuse_address(url)) return std::unexpected(std::move(*refused));
  const auto wide = widen(url);
  if (!wide) return std::unexpected(OpenError{"the address is not valid UTF-8"});
  ComForThisCall com;
  SHELLEXECUTEINFOW request{};
  request.cbSize = sizeof(request);
  // NOASYNC makes the shell finish the hand-over before returning, while `com` and `wide` still
  // exist; NO_UI leaves reporting a failure to the caller.
  request.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  request.lpVerb = L"open";
  request.lpFile = wide->c_str();
  request.nShow = SW_SHOWNORMAL;
  if (!execute(request)) {
    const std::error_code error(static_cast<int>(::GetLastError()), std::system_category());
    return std::unexpected(OpenError{error.message()});
  }
  return {};
}

std::expected<void, OpenError> open_in_browser(std::string_view url) {
  return open_with_shell(url, [](SHELLEXECUTEINFOW& request) { return ::ShellExecuteExW(&request) != FALSE; });
}

}  // namespace qm::platform
