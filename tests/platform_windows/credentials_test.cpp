/*
 * Runs the credential functions against the real Windows Credential Manager and checks both what
 * they return and what they leave in the store. Some tests go round the functions, reading or
 * writing the entry with the system's own calls, to pin down the stored form and to plant contents
 * the functions would refuse to write. The fixture clears the entry before and after each test, so
 * every test begins with nothing stored.
 */
#include "platform/credentials.hpp"

#include <windows.h>

#include <wincred.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/windows/wide.hpp"

namespace qm::platform {
namespace {

// A name of this test run's own, removed from the Credential Manager before and after each test.
class WindowsCredentials : public ::testing::Test {
 protected:
  // Deleting an absent credential counts as success, so no test has to know whether an entry is
  // there.
  void SetUp() override { ASSERT_TRUE(delete_credential(name_)); }
  void TearDown() override { EXPECT_TRUE(delete_credential(name_)); }

  // An empty optional means that nothing is stored. A failed read returns the same value but also
  // marks the test as failed.
  std::optional<std::string> stored() {
    auto read = read_credential(name_);
    EXPECT_TRUE(read) << read.error().message;
    return read ? *read : std::nullopt;
  }

  // Writes a blob as another program could have left it.
  void store_blob(const void* bytes, DWORD size) {
    // TargetName is a pointer to writable characters, so the name needs a string of its own that
    // outlives the CredWriteW call.
    auto target = *widen(credential_target(name_));
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target.data();
    credential.CredentialBlobSize = size;
    credential.CredentialBlob = static_cast<LPBYTE>(const_cast<void*>(bytes));
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    ASSERT_TRUE(::CredWriteW(&credential, 0)) << ::GetLastError();
  }

  // The process id keeps test runs going on at the same time from deleting each other's entry.
  CredentialName name_{"com.quillmarsh.test-" + std::to_string(::GetCurrentProcessId()), "refresh-token"};
};

TEST_F(WindowsCredentials, NothingStoredIsNoSecret) { EXPECT_EQ(stored(), std::nullopt); }

TEST_F(WindowsCredentials, SaveLoadOverwriteClear) {
  const std::string first = "eyJhbGciOi.first";
  // Two-, three- and four-byte UTF-8 sequences, the last of which becomes a surrogate pair in
  // UTF-16.
  const std::string second = "ünï cödé Пароль 令牌 \xF0\x9F\x94\x91";
  ASSERT_TRUE(write_credential(name_, first));
  EXPECT_EQ(stored(), first);
  ASSERT_TRUE(write_credential(name_, second));
  EXPECT_EQ(stored(), second);

  // One credential under the target, whatever the number of writes.
  DWORD count = 0;
  PCREDENTIALW* found = nullptr;
  const auto filter = *widen(credential_target(name_));
  ASSERT_TRUE(::CredEnumerateW(filter.c_str(), 0, &count, &found));
  EXPECT_EQ(count, 1u);
  ::CredFree(found);

  ASSERT_TRUE(delete_credential(name_));
  EXPECT_EQ(stored(), std::nullopt);
  EXPECT_TRUE(delete_credential(name_));
}

TEST_F(WindowsCredentials, StoredAsAGenericCredentialInUtf16WithoutTerminator) {
  ASSERT_TRUE(write_credential(name_, "tok\xC3\xA9n"));
  const auto target = *widen(credential_target(name_));
  // The target puts the account before the service, so here it begins with "refresh-token.".
  EXPECT_EQ(target, *widen(name_.account + "." + name_.service));
  PCREDENTIALW credential = nullptr;
  ASSERT_TRUE(::CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &credential));
  EXPECT_EQ(credential->Type, static_cast<DWORD>(CRED_TYPE_GENERIC));
  EXPECT_EQ(std::wstring(credential->UserName), L"refresh-token");
  EXPECT_EQ(credential->Persist, static_cast<DWORD>(CRED_PERSIST_ENTERPRISE));
  EXPECT_EQ(credential->Flags, 0u);
  EXPECT_EQ(credential->TargetAlias, nullptr);
  // The length comes from the blob's size, as no terminator follows. The secret is six UTF-8
  // bytes, but its accented letter becomes one unit, which gives five units or ten bytes.
  const std::wstring blob(reinterpret_cast<const wchar_t*>(credential->CredentialBlob),
                          credential->CredentialBlobSize / sizeof(wchar_t));
  EXPECT_EQ(credential->CredentialBlobSize, 5 * sizeof(wchar_t));
  EXPECT_EQ(blob, L"tok\u00e9n");
  ::CredFree(credential);
}

// The limit counts UTF-16 code units: a character outside the basic plane takes two, an accented
// letter one, however many UTF-8 bytes either has.
TEST_F(WindowsCredentials, SecretsUpTo1280Utf16UnitsAndNoMore) {
  const std::string key = "\xF0\x9F\x94\x91";
  const auto repeat = [](const std::string& piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
  };
  // 1280 units are 2560 bytes, the most Windows takes in one blob. 640 keys of two units each just
  // fit, and one more "a" makes 1281. The empty secret fits as well and must read back as an empty
  // string, not as nothing stored.
  const struct {
    std::string secret;
    bool fits;
  } cases[] = {
      {std::string(1280, 'a'), true},   {std::string(1281, 'a'), false}, {repeat(key, 640), true},
      {repeat(key, 640) + "a", false},  {repeat("\xC3\xA9", 1280), true}, {repeat("\xC3\xA9", 1281), false},
      {"", true},
  };
  const std::string kept = "the token stored before";
  for (const auto& c : cases) {
    // Stored anew in each round, so a refused write has a known secret that it must leave in
    // place.
    ASSERT_TRUE(write_credential(name_, kept));
    const auto written = write_credential(name_, c.secret);
    EXPECT_EQ(written.has_value(), c.fits) << c.secret.size() << " bytes";
    if (c.fits) {
      EXPECT_EQ(stored(), c.secret);
    } else {
      EXPECT_EQ(written.error().kind, CredentialError::Kind::bad_secret);
      EXPECT_EQ(stored(), kept) << "a refused secret must leave the stored one";
    }
  }
}

TEST_F(WindowsCredentials, StoredSecretThatIsNotTextIsBadSecret) {
  // Three bytes cannot be split into two-byte units. The second blob has an even size, but 0xD800
  // is the first half of a surrogate pair and no second half follows.
  const unsigned char odd[] = {'a', 0, 'b'};
  const wchar_t lone_surrogate[] = {L'a', static_cast<wchar_t>(0xD800), L'b'};
  const struct {
    const void* bytes;
    DWORD size;
  } cases[] = {{odd, sizeof odd}, {lone_surrogate, sizeof lone_surrogate}};
  for (const auto& c : cases) {
    store_blob(c.bytes, c.size);
    const auto read = read_credential(name_);
    ASSERT_FALSE(read) << c.size;
    EXPECT_EQ(read.error().kind, CredentialError::Kind::bad_secret);
  }
}

TEST_F(WindowsCredentials, SecretThatIsNotUtf8IsRefusedBeforeWriting) {
  // The byte 0xFF occurs nowhere in valid UTF-8, so the conversion to UTF-16 has to fail before
  // anything is stored.
  const auto written = write_credential(name_, "ab\xff");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind, CredentialError::Kind::bad_secret);
  EXPECT_EQ(stored(), std::nullopt);
}

}  // namespace
}  // namespace qm::platform
