// The staff modpack commands: POST without a slug, PUT to the slug with the input's slug kept,
// optional keys left out and never null, the published version's loader and files, slugs the path
// filter would change (or resolve away) refused before anything is sent, and the replies.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/commands/staff/content.hpp"
#include "tests/support/desktop/api_commands_fixture.hpp"

namespace qm::test {
namespace {

// "versions" is in the server's answer but not in the reply, and the missing "description" and
// "image_url" are filled in as "" and null. "latest" stays null because nothing has been
// published.
const std::string modpack_answer = R"({"slug":"pack","name":"Pack","listed":false,"latest":null,"versions":[]})";
const std::string modpack_reply =
    R"({"slug":"pack","name":"Pack","description":"","image_url":null,"listed":false,"latest":null})";
// Has no "changelog", so the reply below shows the default "" placed between the loader and
// "published_at".
const std::string version_answer =
    R"({"version":"1.0","minecraft_version":"1.21.1","loader":{"kind":"fabric","version":"0.16"},"published_at":"p"})";
const std::string version_reply = R"({"version":"1.0","minecraft_version":"1.21.1","loader":{"kind":"fabric",)"
                                  R"("version":"0.16"},"changelog":"","published_at":"p"})";
// The smallest version the reader accepts: no changelog, no files and a loader without a version.
// Tests about slugs and tokens use it so that the version itself cannot be the cause of a refusal.
const std::string a_version =
    R"({"version":"1.0","minecraft_version":"1.21.1","loader":{"kind":"vanilla"},"files":[]})";

// Registers the staff content commands, the same set the news tests use.
class StaffModpacks : public ApiCommandTest {
 protected:
  StaffModpacks() : ApiCommandTest(desktop::staff_content_commands) {}
};

// Covers create and change in one loop against one server, so requests pile up from case to case
// and the checks look at the latest one.
TEST_F(StaffModpacks, SavingPostsOrPutsWithOnlyTheKeysTheInputHolds) {
  struct Case {
    std::string slug;  // the argument as JSON, "" for none
    std::string input;
    std::string method;
    std::string path;
    std::string body;
  };
  // An empty "slug" is dropped like a null, yet an empty "description" is sent. When both slugs
  // are given, the argument picks the path and the input's slug travels in the body: "pack" with
  // "pack-2" is a PUT to /admin/modpacks/pack that asks for the new slug. "My_Pack+1.2" shows that
  // "_", "+" and "." reach the path without escaping. Spaces around the name are kept.
  const std::vector<Case> cases{
      {"", R"({"name":"Pack"})", "POST", "/admin/modpacks", R"({"name":"Pack"})"},
      {"null", R"({"slug":"","name":"Pack","description":null,"image_url":null,"listed":null})", "POST",
       "/admin/modpacks", R"({"name":"Pack"})"},
      {"", R"({"slug":"my pack!","name":" Pack ","description":"","image_url":"u","listed":false,"id":1})", "POST",
       "/admin/modpacks", R"({"description":"","image_url":"u","listed":false,"name":" Pack ","slug":"my pack!"})"},
      {R"("pack")", R"({"slug":"pack-2","name":"Pack","listed":true})", "PUT", "/admin/modpacks/pack",
       R"({"listed":true,"name":"Pack","slug":"pack-2"})"},
      {R"("My_Pack+1.2")", R"({"name":"Pack"})", "PUT", "/admin/modpacks/My_Pack+1.2", R"({"name":"Pack"})"},
  };
  for (const Case& c : cases) {
    server.answer("/api/v1" + c.path, Answer::with_body(200, modpack_answer));
    // The creating cases share one path, so the count there is taken before each call. For the
    // third case it is already 2 and must become 3.
    const auto before = server.requests_to("/api/v1" + c.path).size();
    const std::string args =
        c.slug.empty() ? R"({"input":)" + c.input + "}" : R"({"slug":)" + c.slug + R"(,"input":)" + c.input + "}";
    EXPECT_EQ(call("staff_save_modpack", args), Reply(Ok{modpack_reply})) << args;
    const auto sent = server.requests_to("/api/v1" + c.path);
    // ASSERT and not EXPECT, because back() on an empty vector is undefined; a failed count has to
    // end the test here.
    ASSERT_EQ(sent.size(), before + 1) << args;
    EXPECT_EQ(sent.back().method, c.method);
    EXPECT_EQ(sent.back().body, c.body);
    EXPECT_EQ(sent.back().header("Authorization"), "Bearer access-1");
  }
  // The loop checks one path at a time; this total catches a request sent anywhere else.
  EXPECT_EQ(server.requests().size(), cases.size());
}

// The path is fixed by the slug argument, so the cases differ in the version alone, and the body
// holds the version's own keys with no wrapper around them.
TEST_F(StaffModpacks, PublishingSendsTheVersionsMetadata) {
  struct Case {
    std::string version;
    std::string body;
  };
  // A null loader version or changelog is left out, while an empty changelog is sent. The loader
  // kind is passed on as text, so the unknown "quiltish" is accepted. A file may be an object or a
  // list read in the order path, url, sha256, size, and both become objects. 18446744073709551615
  // is the largest unsigned 64-bit value; going through a double would change it. The capitals in
  // the hash are kept and the extra key "x" is dropped.
  const std::vector<Case> cases{
      {a_version, R"({"files":[],"loader":{"kind":"vanilla"},"minecraft_version":"1.21.1","version":"1.0"})"},
      {R"({"version":"1.0","minecraft_version":"1.21.1","loader":{"kind":"quiltish","version":null},)"
       R"("changelog":null,"files":[]})",
       R"({"files":[],"loader":{"kind":"quiltish"},"minecraft_version":"1.21.1","version":"1.0"})"},
      {R"({"version":"2.0","minecraft_version":"1.20","loader":{"kind":"fabric","version":"0.16"},"changelog":"",)"
       R"("files":[{"path":"mods/a.jar","url":"https://cdn/a.jar","sha256":"AB","size":18446744073709551615,"x":1},)"
       R"(["config/b.toml","u","cd",0]]})",
       R"({"changelog":"","files":[{"path":"mods/a.jar","sha256":"AB","size":18446744073709551615,)"
       R"("url":"https://cdn/a.jar"},{"path":"config/b.toml","sha256":"cd","size":0,"url":"u"}],)"
       R"("loader":{"kind":"fabric","version":"0.16"},"minecraft_version":"1.20","version":"2.0"})"},
  };
  const std::string path = "/api/v1/admin/modpacks/pack/versions";
  // Answers with 201, so success is not tied to 200; the refresh test below gets the same reply
  // from a 200.
  server.answer(path, Answer::with_body(201, version_answer));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(call("staff_publish_version", R"({"slug":"pack","version":)" + cases[i].version + "}"),
              Reply(Ok{version_reply}));
    const auto sent = server.requests_to(path);
    ASSERT_EQ(sent.size(), i + 1);
    EXPECT_EQ(sent.back().method, "POST");
    EXPECT_EQ(sent.back().body, cases[i].body);
  }
}

// "." and ".." consist of permitted characters but are relative path segments, which would be
// resolved into a different path, so they need a rule of their own. "pack?x=1" would begin a query
// and "a%2Fb" carries an encoded slash. Dots within a longer slug are fine here, as "My_Pack+1.2"
// shows above.
TEST_F(StaffModpacks, ASlugThePathFilterWouldChangeIsRefusedAndNothingSent) {
  const std::vector<std::string> slugs{"", "my pack!", "pack/..", ".", "..", "été", "a%2Fb", "pack?x=1"};
  for (const std::string& slug : slugs) {
    const std::string expected =
        fmt::format(R"(the modpack slug "{}" cannot name a modpack: it must be non-empty, not "." or "..", and use )"
                    R"(only A-Z, a-z, 0-9, "+", "-", "." and "_")",
                    slug);
    // Quoted once as JSON for both commands; the expected message uses the bare slug.
    const std::string quoted = json::to_json(slug);
    EXPECT_EQ(call("staff_save_modpack", R"({"slug":)" + quoted + R"(,"input":{"name":"n"}})"),
              Reply(CommandError{"launcher", expected}))
        << slug;
    // Publishing must refuse with the same words as saving, so the two commands have to apply the
    // same rule and wording.
    EXPECT_EQ(call("staff_publish_version", R"({"slug":)" + quoted + R"(,"version":)" + a_version + "}"),
              Reply(CommandError{"launcher", expected}))
        << slug;
  }
  EXPECT_TRUE(server.requests().empty());
}

// Covers both commands, so the command's name is part of each case and of the expected text.
TEST_F(StaffModpacks, ArgumentsThatCannotBeReadSendNothing) {
  struct Case {
    std::string command;
    std::string args;
    std::string key;
    std::string detail_start;
  };
  // A valid loader shared by the cases that break something else, which keeps the fault in each of
  // them to one place.
  const std::string loader = R"("loader":{"kind":"fabric"})";
  // A null slug is refused when publishing, which needs one, although saving reads it as "create".
  // The key named in the text is the argument and not the inner field: a file without "sha256" is
  // reported under "version". A size of -1 is an integer out of range and so an invalid value,
  // while 1.5 is an invalid type.
  const std::vector<Case> cases{
      {"staff_save_modpack", R"({"input":{}})", "input", "missing field `name`"},
      {"staff_save_modpack", R"({"input":{"name":"n","slug":null}})", "input", "invalid type: null, expected a string"},
      {"staff_save_modpack", R"({"input":{"name":"n","listed":"yes"}})", "input", R"(invalid type: string "yes")"},
      {"staff_save_modpack", R"({"slug":1,"input":{"name":"n"}})", "slug", "invalid type: integer `1`"},
      {"staff_save_modpack", R"({"slug":"pack"})", "input", "command staff_save_modpack missing required key input"},
      {"staff_publish_version", R"({"version":)" + a_version + "}", "slug",
       "command staff_publish_version missing required key slug"},
      {"staff_publish_version", R"({"slug":null,"version":)" + a_version + "}", "slug", "invalid type: null"},
      {"staff_publish_version", R"({"slug":"pack","version":{"minecraft_version":"1",)" + loader + R"(,"files":[]}})",
       "version", "missing field `version`"},
      {"staff_publish_version", R"({"slug":"pack","version":{"version":"1","minecraft_version":"1","files":[]}})",
       "version", "missing field `loader`"},
      {"staff_publish_version", R"({"slug":"pack","version":{"version":"1","minecraft_version":"1",)" + loader + "}}",
       "version", "missing field `files`"},
      {"staff_publish_version",
       R"({"slug":"pack","version":{"version":"1","minecraft_version":"1","loader":{"version":"1"},"files":[]}})",
       "version", "missing field `kind`"},
      {"staff_publish_version",
       R"({"slug":"pack","version":{"version":"1","minecraft_version":"1",)" + loader +
           R"(,"files":[{"path":"p","url":"u","sha256":"s","size":-1}]}})",
       "version", "invalid value: integer `-1`"},
      {"staff_publish_version",
       R"({"slug":"pack","version":{"version":"1","minecraft_version":"1",)" + loader +
           R"(,"files":[{"path":"p","url":"u","sha256":"s","size":1.5}]}})",
       "version", "invalid type: floating point `1.5`"},
      {"staff_publish_version",
       R"({"slug":"pack","version":{"version":"1","minecraft_version":"1",)" + loader +
           R"(,"files":[{"path":"p","url":"u","size":1}]}})",
       "version", "missing field `sha256`"},
  };
  for (const Case& c : cases) {
    const std::string text = refusal_text(call(c.command, c.args));
    const std::string start = "invalid args `" + c.key + "` for command `" + c.command + "`: " + c.detail_start;
    // A prefix test, since rfind from position 0 can match only at the start. The arguments are
    // printed because the loop gives a failure no other sign of its case.
    EXPECT_EQ(text.rfind(start, 0), 0u) << c.args << " -> " << text;
  }
  EXPECT_TRUE(server.requests().empty());
}

// Two kinds of failure are told apart: an answer of 200 that lacks a required key gives a decode
// error made by the launcher, while a 403 passes the server's own code and message through.
TEST_F(StaffModpacks, TheListAndTheAnswersFaultsReachTheUi) {
  server.answer("/api/v1/admin/modpacks", Answer::with_body(200, "[" + modpack_answer + "]"));
  EXPECT_EQ(call("staff_modpacks"), Reply(Ok{"[" + modpack_reply + "]"}));
  EXPECT_EQ(server.requests_to("/api/v1/admin/modpacks").back().method, "GET");
  server.answer("/api/v1/admin/modpacks", Answer::with_body(200, R"([{"name":"n"}])"));
  EXPECT_EQ(decode_message(call("staff_modpacks")).rfind("missing field `slug`", 0), 0u);
  // The UI needs this code unchanged to tell a request for confirmation from an ordinary refusal.
  server.answer("/api/v1/admin/modpacks/pack",
                Answer::with_body(403, R"({"error":{"code":"reauth_required","message":"confirm"}})"));
  EXPECT_EQ(call("staff_save_modpack", R"({"slug":"pack","input":{"name":"n"}})"),
            Reply(CommandError{"reauth_required", "confirm"}));
}

// The first answer is 401 and the second 200, so the call succeeds and the UI never sees the
// expired token. The product tests cover the case where the second attempt fails too.
TEST_F(StaffModpacks, AnExpiredTokenIsRefreshedOnceAndTheRequestRepeatedOnce) {
  server.answer("/api/v1/auth/refresh", Answer::with_body(200, session_json("access-2", "refresh-2")));
  const std::string path = "/api/v1/admin/modpacks/pack/versions";
  server.answer_in_turn(path, {Answer::with_body(401, unauthorized_answer), Answer::with_body(200, version_answer)});
  EXPECT_EQ(call("staff_publish_version", R"({"slug":"pack","version":)" + a_version + "}"), Reply(Ok{version_reply}));
  const auto sent = server.requests_to(path);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].header("Authorization"), "Bearer access-1");
  EXPECT_EQ(sent[1].header("Authorization"), "Bearer access-2");
  // The version's metadata must survive the first attempt, so that the repeat publishes exactly
  // the same thing.
  EXPECT_EQ(sent[0].body, sent[1].body);
  EXPECT_EQ(server.requests_to("/api/v1/auth/refresh").size(), 1u);
}

}  // namespace
}  // namespace qm::test
