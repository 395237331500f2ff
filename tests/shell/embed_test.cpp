/*
 * Checks the helpers that prepare UI files for embedding: the media type taken from a name, the
 * policy hash of a script and the inline scripts found in HTML. They are plain functions of their
 * input, so the tests need no set-up.
 */
#include "tools/embed_assets/embed.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(EmbedAssets, MediaTypesFollowTheExtension) {
  // The extension is matched without regard to case, and a name without one falls back to
  // application/octet-stream.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/index.html", "text/html"},
      {"/assets/index-BLLp.js", "text/javascript"},
      {"/assets/x.CSS", "text/css"},
      {"/assets/logo-4w4E.svg", "image/svg+xml"},
      {"/a/m-400.woff2", "font/woff2"},
      {"/a/m-400.woff", "font/woff"},
      {"/README", "application/octet-stream"},
  };
  for (const auto& [name, mime] : cases) EXPECT_EQ(qm::tools::mime_of(name), mime) << name;
}

TEST(EmbedAssets, ScriptHashIsTheQuotedBase64OfTheSha256) {
  EXPECT_EQ(qm::tools::script_hash(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
  EXPECT_EQ(qm::tools::script_hash("abc"), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
}

TEST(EmbedAssets, InlineScriptsAreTheScriptElementsWithoutSource) {
  // Only an attribute named exactly src makes a script external; data-src and srcset do not. A
  // line break may end the tag name, and an unclosed script runs to the end of the text.
  const std::pair<std::string_view, std::vector<std::string>> cases[] = {
      {R"(<script type="module" crossorigin src="/assets/index.js"></script>)", {}},
      {"<script>a()</script><SCRIPT type=module>b()</SCRIPT>", {"a()", "b()"}},
      {R"(<script data-src="x">c()</script><script srcset=1>d()</script>)", {"c()", "d()"}},
      {"<script\nsrc=/x.js></script><scripts>no</scripts><noscript>no</noscript>", {}},
      {"<p>no scripts</p>", {}},
      {"<script>unterminated", {"unterminated"}},
  };
  for (const auto& [html, scripts] : cases) EXPECT_EQ(qm::tools::inline_scripts(html), scripts) << html;
}

}  // namespace
