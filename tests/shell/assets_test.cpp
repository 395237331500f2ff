/*
 * Checks how a page address is matched to an embedded file, how that file is unpacked, and which
 * security policy goes out with it. The fixture compresses a few small sources and lays a table
 * over them; find_asset picks the entry, and serve_asset adds decompression and the policy. A test
 * may change the entries first, because the table is made anew at each call.
 */
#include "desktop/shell/page/assets.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/embed_assets/embed.hpp"

namespace {

using qm::desktop::shell::AssetTable;
using qm::desktop::shell::EmbeddedAsset;

// A small table made the way the build makes the real one.
class Assets : public testing::Test {
 protected:
  // Keeps the plain text, from which both the packed bytes and the promised size are made.
  struct Source {
    std::string path;
    std::string mime;
    std::string bytes;
  };
  std::vector<Source> sources_{
      {"/index.html", "text/html", "<!doctype html><div id=root></div>"},
      {"/about.html", "text/html", "about"},
      {"/guide/index.html", "text/html", "guide"},
      {"/assets/app.js", "text/javascript", "console.log(1)"},
  };
  std::vector<std::string> packed_;
  std::vector<EmbeddedAsset> assets_;
  std::vector<std::string_view> hashes_{"'sha256-AAA='", "'sha256-BBB='"};
  std::vector<std::string_view> inline_{"'sha256-PAGE='"};

  void SetUp() override {
    // All sources are packed before the first entry is made, so no entry can be left pointing into
    // a string that moved while packed_ grew.
    for (const auto& source : sources_) packed_.push_back(*qm::tools::brotli_compress(source.bytes));
    for (std::size_t i = 0; i < sources_.size(); ++i)
      assets_.push_back({sources_[i].path, sources_[i].mime, packed_[i], sources_[i].bytes.size(), {}});
    // Only /about.html has an inline script hash of its own, which lets a test tell page hashes
    // from those of the whole table.
    assets_[1].inline_script_hashes = inline_;
  }
  AssetTable table() const { return {assets_, hashes_}; }
};

// /about fails as asked and matches with .html added; /guide goes one step further, to its
// index.html. Whatever is left gets the entry page, including a missing script or a path in the
// wrong case.
TEST_F(Assets, PathsAreTriedAsAskedThenAsPagesThenAsFoldersThenTheEntryPage) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/assets/app.js", "/assets/app.js"},
      {"/about", "/about.html"},
      {"/guide", "/guide/index.html"},
      {"/guide/", "/guide/index.html"},
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/library", "/index.html"},
      {"/assets/missing.js", "/index.html"},
      {"/ASSETS/APP.JS", "/index.html"},
  };
  for (const auto& [asked, answered] : cases) {
    const auto* asset = qm::desktop::shell::find_asset(table(), asked);
    ASSERT_NE(asset, nullptr) << asked;
    EXPECT_EQ(asset->path, answered) << asked;
  }
  // Leaves out the first entry, /index.html, so the last fallback finds nothing and the result is
  // null.
  const AssetTable no_entry{std::span(assets_).subspan(1), {}};
  EXPECT_EQ(qm::desktop::shell::find_asset(no_entry, "/library"), nullptr);
}

TEST_F(Assets, ServedFilesAreDecompressedAndOnlyPagesCarryThePolicy) {
  const auto script = qm::desktop::shell::serve_asset(table(), "default-src 'self'", "/assets/app.js");
  ASSERT_TRUE(script);
  EXPECT_EQ(script->body, "console.log(1)");
  EXPECT_EQ(script->mime, "text/javascript");
  EXPECT_EQ(script->content_security_policy, std::nullopt);

  // Asked without .html, so the type and the policy must follow the file found, not the address.
  // The table's hashes come first, then the page's own.
  const auto page = qm::desktop::shell::serve_asset(table(), "default-src 'self'", "/about");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->body, "about");
  EXPECT_EQ(page->content_security_policy,
            "default-src 'self'; script-src 'self' 'sha256-AAA=' 'sha256-BBB=' 'sha256-PAGE='");
}

TEST_F(Assets, ACorruptFileIsAnErrorNotAnAnswer) {
  assets_[0].brotli = "not brotli";
  const auto served = qm::desktop::shell::serve_asset(table(), "", "/");
  ASSERT_FALSE(served);
  EXPECT_EQ(served.error().message, "the embedded file /index.html does not decompress");

  // The good stream is put back so that the wrong size is the only thing left to fail on.
  assets_[0].brotli = packed_[0];
  assets_[0].size += 1;  // a table that promises more than the stream holds
  EXPECT_FALSE(qm::desktop::shell::decompress(assets_[0]));
}

// An existing script-src stays in its place, gains 'self' in front unless it is there already, and
// gets the hashes at its end; without one, a new directive goes last. Empty parts are dropped, so
// " ;; " gives just the new directive, and the parts are joined again with "; ".
TEST(PageSecurityPolicy, ScriptSrcIsCreatedOrCompletedAndTheRestStaysAsWritten) {
  const std::string_view hashes[] = {"'sha256-X='"};
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"default-src 'self'; style-src 'self' 'unsafe-inline'",
       "default-src 'self'; style-src 'self' 'unsafe-inline'; script-src 'self' 'sha256-X='"},
      {"script-src https://cdn.example;img-src data:",
       "script-src 'self' https://cdn.example 'sha256-X='; img-src data:"},
      {"script-src 'self'", "script-src 'self' 'sha256-X='"},
      {" ;; ", "script-src 'self' 'sha256-X='"},
  };
  for (const auto& [policy, header] : cases)
    EXPECT_EQ(qm::desktop::shell::page_security_policy(policy, hashes, {}), header) << policy;
}

}  // namespace
