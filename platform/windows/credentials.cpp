/*
 * Stores, reads and deletes secrets as generic credentials in the Windows Credential Manager.
 * Names and secrets arrive as UTF-8 and are converted to UTF-16 for the system; a read converts
 * the stored blob back. All three operations find the entry through target_of, so they agree on
 * its name. A missing entry is a normal result for reading and deleting, while other system
 * failures go through error_from.
 */
#include "platform/credentials.hpp"

#include <windows.h>

#include <wincred.h>

#include <memory>
#include <system_error>
#include <utility>

#include "platform/windows/wide.hpp"

namespace qm::platform {

namespace {

// Marks our credentials for whoever browses the Credential Manager.
constexpr wchar_t marker_comment[] = L"Quillmarsh credential store 1";

// Memory handed out by CredReadW has to go back through CredFree, not delete.
struct CredentialFree {
  void operator()(PCREDENTIALW credential) const { ::CredFree(credential); }
};

// Wipes the UTF-16 copy of a secret once the write is done.
class WipedText {
 public:
  explicit WipedText(std::wstring text) : text_(std::move(text)) {}
  // Wipes the characters the string holds at that moment, so text() must not be used to grow it: a
  // reallocation would leave the old buffer unwiped.
  ~WipedText() { ::SecureZeroMemory(text_.data(), text_.size() * sizeof(wchar_t)); }
  WipedText(const WipedText&) = delete;
  WipedText& operator=(const WipedText&) = delete;
  std::wstring& text() { return text_; }

 private:
  std::wstring text_;
};

CredentialError error_from(DWORD code) {
  // The Credential Manager is not there for this logon (a service account, a network logon).
  const auto kind =
      code == ERROR_NO_SUCH_LOGON_SESSION ? CredentialError::Kind::unavailable : CredentialError::Kind::failed;
  return {kind, std::error_code(static_cast<int>(code), std::system_category()).message()};
}

std::expected<std::wstring, CredentialError> target_of(const CredentialName& name) {
  auto target = widen(credential_target(name));
  if (!target) {
    return std::unexpected(CredentialError{CredentialError::Kind::failed, "the credential name is not UTF-8"});
  }
  return std::move(*target);
}

// Strict: an odd byte count or an unpaired surrogate is refused rather than replaced.
std::optional<std::string> utf8_of_blob(const BYTE* blob, DWORD size) {
  if (size % sizeof(wchar_t) != 0) return std::nullopt;
  // WideCharToMultiByte fails for a count of zero, so an empty secret is answered here.
  if (size == 0) return std::string();
  const auto* units = reinterpret_cast<const wchar_t*>(blob);
  const int count = static_cast<int>(size / sizeof(wchar_t));
  // This call only measures. The count is explicit because the blob has no terminator: "é" is 2
  // bytes, so 1 unit, and needs a length of 2 in UTF-8.
  const int length = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, units, count, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::nullopt;
  std::string text(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, units, count, text.data(), length, nullptr, nullptr);
  return text;
}

}  // namespace

std::expected<std::optional<std::string>, CredentialError> read_credential(const CredentialName& name) {
  const auto target = target_of(name);
  if (!target) return std::unexpected(target.error());
  PCREDENTIALW raw = nullptr;
  if (!::CredReadW(target->c_str(), CRED_TYPE_GENERIC, 0, &raw)) {
    const DWORD code = ::GetLastError();
    // Nothing stored is a success without a value, which callers can tell from a stored empty
    // secret.
    if (code == ERROR_NOT_FOUND) return std::nullopt;
    return std::unexpected(error_from(code));
  }
  const std::unique_ptr<CREDENTIALW, CredentialFree> credential(raw);
  auto secret = utf8_of_blob(credential->CredentialBlob, credential->CredentialBlobSize);
  if (!secret) {
    return std::unexpected(CredentialError{CredentialError::Kind::bad_secret, "the stored secret is not UTF-16 text"});
  }
  return std::move(*secret);
}

std::expected<void, CredentialError> write_credential(const CredentialName& name, std::string_view secret) {
  if (auto fits = check_secret(secret); !fits) return std::unexpected(std::move(fits).error());
  // Not const, because CREDENTIALW takes pointers to mutable text. It keeps pointers to `target`,
  // `user`, `comment` and `wide_secret`, so all of them must live until CredWriteW returns.
  auto target = target_of(name);
  if (!target) return std::unexpected(target.error());
  auto user = widen(name.account);
  if (!user) return std::unexpected(CredentialError{CredentialError::Kind::failed, "the account name is not UTF-8"});
  WipedText wide_secret(widen(secret).value_or(std::wstring()));
  std::wstring comment(marker_comment);

  CREDENTIALW credential{};
  credential.Flags = 0;
  credential.Type = CRED_TYPE_GENERIC;
  credential.TargetName = target->data();
  credential.Comment = comment.data();
  // Counted in bytes and without a terminator, as utf8_of_blob reads it back: five ASCII
  // characters give 10.
  credential.CredentialBlobSize = static_cast<DWORD>(wide_secret.text().size() * sizeof(wchar_t));
  credential.CredentialBlob = reinterpret_cast<LPBYTE>(wide_secret.text().data());
  credential.Persist = CRED_PERSIST_ENTERPRISE;  // roams with the user's profile
  credential.TargetAlias = nullptr;
  credential.UserName = user->data();
  if (!::CredWriteW(&credential, 0)) return std::unexpected(error_from(::GetLastError()));
  return {};
}

std::expected<void, CredentialError> delete_credential(const CredentialName& name) {
  const auto target = target_of(name);
  if (!target) return std::unexpected(target.error());
  if (!::CredDeleteW(target->c_str(), CRED_TYPE_GENERIC, 0)) {
    const DWORD code = ::GetLastError();
    // Deleting what is not there succeeds, so a delete can be repeated.
    if (code != ERROR_NOT_FOUND) return std::unexpected(error_from(code));
  }
  return {};
}

}  // namespace qm::platform
