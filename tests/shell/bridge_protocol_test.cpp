#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "core/json/json.hpp"
#include "desktop/shell/page/bridge.hpp"
#include "desktop/shell/page/permissions.hpp"

namespace {

namespace shell = qm::desktop::shell;
using qm::desktop::ChannelId;
using qm::desktop::ChannelMessage;
using qm::desktop::CommandError;
using qm::desktop::EventQueue;
using qm::desktop::Ok;
using qm::desktop::Refusal;

TEST(PageCalls, OnlyTheThreePartArrayOfAKnownKindIsRead) {
  const auto call = shell::read_page_call(R"(["invoke","play","{\"versionId\":\"1.21\"}"])");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->kind, shell::CallKind::invoke);
  EXPECT_EQ(call->name, "play");
  EXPECT_EQ(call->args, R"({"versionId":"1.21"})");
  EXPECT_EQ(shell::read_page_call(R"(["window","minimize","{}"])")->kind, shell::CallKind::window);

  for (const auto* bad : {"", "{}", R"(["invoke","play"])", R"(["invoke","play","{}","more"])",
                          R"(["call","play","{}"])", R"(["invoke",1,"{}"])"}) {
    const auto refused = shell::read_page_call(bad);
    ASSERT_FALSE(refused) << bad;
    EXPECT_TRUE(refused.error().text.starts_with("malformed bridge message: ")) << refused.error().text;
  }
}

TEST(BridgeCalls, OnlyACallThatBeginsWithTheSecretIsRead) {
  const auto secret = shell::make_call_secret();
  ASSERT_TRUE(secret);
  const std::string body = R"(["invoke","play","{}"])";
  const auto call = shell::read_bridge_call(*secret + body, *secret);
  ASSERT_TRUE(call) << call.error().text;
  EXPECT_EQ(call->name, "play");
  // The secret is checked before the call is read.
  const auto malformed = shell::read_bridge_call(*secret + "[]", *secret);
  ASSERT_FALSE(malformed);
  EXPECT_TRUE(malformed.error().text.starts_with("malformed bridge message: ")) << malformed.error().text;

  std::string last_digit_changed = *secret;
  last_digit_changed.back() = last_digit_changed.back() == '0' ? '1' : '0';
  const std::string refused[] = {
      body,                                    // none at all
      last_digit_changed + body,               // a near miss
      secret->substr(0, 63) + body,            // one digit short
      secret->substr(0, 32),                   // cut off
      "",
      std::string(64, '0') + body,
  };
  for (const auto& message : refused) {
    const auto read = shell::read_bridge_call(message, *secret);
    ASSERT_FALSE(read) << message;
    EXPECT_EQ(read.error().text, shell::call_without_secret().text) << message;
  }
  // A host without a secret refuses every call rather than taking the empty text for one.
  EXPECT_FALSE(shell::read_bridge_call(body, ""));
}

TEST(BridgeCalls, EachStartGetsItsOwnRandomSecretAndOnlyTheScriptHoldsIt) {
  const auto first = shell::make_call_secret();
  const auto second = shell::make_call_secret();
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  EXPECT_EQ(first->size(), 2 * shell::call_secret_bytes);
  EXPECT_TRUE(std::ranges::all_of(*first, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
      << *first;

  const auto script = shell::bridge_script_with(*first);
  EXPECT_NE(script.find('"' + *first + '"'), std::string::npos);
  EXPECT_EQ(script.find("@CALL_SECRET@"), std::string::npos);
  EXPECT_EQ(script.size(), shell::bridge_script().size() - std::string_view("@CALL_SECRET@").size() + first->size());
  EXPECT_TRUE(shell::is_call_secret(*first, *first));
  EXPECT_FALSE(shell::is_call_secret(*second, *first));
  EXPECT_FALSE(shell::is_call_secret("", ""));
}

TEST(PageCalls, AnswersAreWrittenAsOkOrErr) {
  EXPECT_EQ(shell::answer_text(Ok{R"({"a":[1,2]})"}), R"({"ok":{"a":[1,2]}})");
  EXPECT_EQ(shell::answer_text(Ok{"null"}), R"({"ok":null})");
  EXPECT_EQ(shell::answer_text(CommandError{"disk", "no \"data\" folder"}),
            R"({"err":{"code":"disk","message":"no \"data\" folder"}})");
  EXPECT_EQ(shell::answer_text(Refusal{"Command x not found"}), R"({"err":"Command x not found"})");
}

TEST(PageCalls, MessagesAreHandedOverAsOneJsonTextInOrder) {
  const ChannelMessage messages[] = {{ChannelId{3}, R"({"event":"log","data":"a\"b"})"},
                                     {ChannelId{1}, R"({"event":"started"})"}};
  EXPECT_EQ(shell::delivery_batch(messages), R"([[3,{"event":"log","data":"a\"b"}],[1,{"event":"started"}]])");
  EXPECT_EQ(shell::delivery_batch({}), "[]");
}

// The page gets the batch in ASCII, so the text it parses must hold the same strings: escapes of
// two- to four-byte characters (the last as a surrogate pair), and ASCII untouched.
TEST(PageCalls, TheBatchGoesInAsciiWithTheSameStrings) {
  const std::pair<std::string, std::string> cases[] = {
      {R"([[1,{"line":"plain \"quoted\" text"}]])", R"([[1,{"line":"plain \"quoted\" text"}]])"},
      {"[[1,{\"line\":\"Caf\u00e9\"}]]", R"([[1,{"line":"Caf\u00e9"}]])"},
      {"[[2,\"\u20ac \u0416\u00e9\"]]", R"([[2,"\u20ac \u0416\u00e9"]])"},
      {"[[3,\"\U0001F600x\U0010FFFF\"]]", R"([[3,"\ud83d\ude00x\udbff\udfff"]])"},
      {"", ""},
  };
  for (const auto& [utf8, ascii] : cases) {
    EXPECT_EQ(shell::ascii_json(utf8), ascii) << utf8;
    if (utf8.empty()) continue;
    const auto before = qm::json::read_value(utf8);
    const auto after = qm::json::read_value(ascii);
    ASSERT_TRUE(before && after) << utf8;
    EXPECT_EQ(qm::json::to_json(*after), qm::json::to_json(*before)) << utf8;
  }
  // A malformed byte still leaves a string the page can take: each goes as the replacement character.
  EXPECT_EQ(shell::ascii_json("[[1,\"a\xff\xc3" "b\"]]"), R"([[1,"a\ufffd\ufffdb"]])");
}

TEST(PageCalls, OnlyTheApplicationsOwnOriginCounts) {
  for (const auto* uri : {"quillmarsh://localhost", "quillmarsh://localhost/", "quillmarsh://localhost/index.html",
                          "quillmarsh://localhost?x", "quillmarsh://localhost#/library"})
    EXPECT_TRUE(shell::is_app_origin(uri)) << uri;
  for (const auto* uri :
       {"quillmarsh://localhost.evil/", "quillmarsh://localhost:8080/", "quillmarsh://localhost@evil/",
        "quillmarsh://other/", "https://localhost/", "about:blank", ""})
    EXPECT_FALSE(shell::is_app_origin(uri)) << uri;
}

TEST(WindowGrant, MainMayMinimizeMaximizeCloseAndDragButNothingElse) {
  const auto grant = shell::main_window_grant("main");
  const std::pair<std::string_view, bool> operations[] = {
      {"minimize", true},      {"toggle_maximize", true}, {"internal_toggle_maximize", true},
      {"close", true},         {"start_dragging", true},  {"set_size", false},
      {"set_position", false}, {"hide", false},           {"set_title", false},
  };
  for (const auto& [operation, allowed] : operations) {
    const auto permission = shell::window_permission(operation);
    ASSERT_TRUE(permission) << operation;
    EXPECT_EQ(grant.allows(*permission), allowed) << operation;
    EXPECT_EQ(shell::performable_operation(operation).has_value(), allowed) << operation;
  }
  EXPECT_EQ(shell::window_permission("start_dragging"), "core:window:allow-start-dragging");
  EXPECT_EQ(shell::window_permission("teleport"), std::nullopt);
}

// Workers answer calls right after queueing their messages while the window's thread flushes as
// fast as it can: every answer must still come after all of its own call's messages.
TEST(Outbox, EveryAnswerFollowsTheMessagesItsCallQueuedBeforeIt) {
  constexpr int calls = 200;
  constexpr int messages_per_call = 20;
  auto events = std::make_shared<EventQueue>();
  shell::ReplyBox replies([] {});
  std::map<std::uint32_t, int> delivered;  // per call, messages seen so far
  int answered = 0;
  int early = 0;

  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w) {
    workers.emplace_back([&, w] {
      for (int c = w; c < calls; c += 4) {
        for (int m = 0; m < messages_per_call; ++m)
          events->push(ChannelMessage{ChannelId{static_cast<std::uint32_t>(c)}, fmt::format("{}", m)});
        replies.put(static_cast<shell::CallId>(c), Ok{"null"});
      }
    });
  }
  // Small batches, and a page that keeps every other one a while: answers must wait for them.
  shell::Outgoing outgoing({.messages = 7});
  bool page_has_batch = false;
  bool keep_next = false;
  while (answered < calls) {
    if (page_has_batch) outgoing.delivered();
    page_has_batch = false;
    outgoing.flush(
        replies, *events,
        [&](shell::DeliveryBatch& batch) {
          EXPECT_LE(batch.messages.size(), 7u);
          EXPECT_EQ(batch.text, shell::delivery_batch(batch.messages));
          for (const auto& message : batch.messages) ++delivered[message.channel.value];
          page_has_batch = keep_next = !keep_next;
          return page_has_batch;
        },
        [&](shell::CallId call, const qm::desktop::Answer&) {
          if (delivered[static_cast<std::uint32_t>(call)] != messages_per_call) ++early;
          ++answered;
        });
  }
  for (auto& worker : workers) worker.join();
  EXPECT_EQ(early, 0);
}

// What one flush hands over: the page that still has a batch gets nothing more, and an answer waits
// behind the messages taken before it.
TEST(Outbox, OneBatchAtATimeWithinItsLimitsAndAnswersBehindTheirMessages) {
  auto events = std::make_shared<EventQueue>();
  shell::ReplyBox replies([] {});
  shell::Outgoing outgoing({.messages = 3, .bytes = 10});
  std::vector<std::vector<std::string>> batches;
  std::vector<shell::CallId> answers;
  bool page_keeps = true;
  const auto flush = [&] {
    outgoing.flush(
        replies, *events,
        [&](shell::DeliveryBatch& batch) {
          batches.emplace_back();
          for (const auto& message : batch.messages) batches.back().push_back(message.json);
          return page_keeps;
        },
        [&](shell::CallId call, const qm::desktop::Answer&) { answers.push_back(call); });
  };
  for (const auto* json : {"1", "2", "3", "4", "55555", "66666", "777777777777"}) events->push({ChannelId{1}, json});
  replies.put(9, Ok{"null"});
  flush();
  flush();  // the page still has the first batch
  EXPECT_EQ(batches, (std::vector<std::vector<std::string>>{{"1", "2", "3"}}));
  EXPECT_TRUE(answers.empty());
  EXPECT_TRUE(outgoing.waiting());

  outgoing.delivered();
  page_keeps = false;  // as a window that has gone: every batch at once
  events->push({ChannelId{1}, "8"});
  flush();
  EXPECT_EQ(batches, (std::vector<std::vector<std::string>>{
                         {"1", "2", "3"}, {"4", "55555"}, {"66666"}, {"777777777777"}, {"8"}}));
  EXPECT_EQ(answers, std::vector<shell::CallId>{9});
  EXPECT_FALSE(outgoing.waiting());
}

// The next batch is written while the page works on one, across flushes as messages come: what
// the page then gets is the same text, within the same limits, as a batch written at once.
TEST(Outbox, TheBatchWrittenWhileThePageWorksIsTheWholeBatch) {
  auto events = std::make_shared<EventQueue>();
  shell::ReplyBox replies([] {});
  shell::Outgoing outgoing({.messages = 3, .bytes = 64});
  std::vector<std::string> texts;
  std::vector<std::size_t> sizes;
  const auto flush = [&] {
    outgoing.flush(
        replies, *events,
        [&](shell::DeliveryBatch& batch) {
          EXPECT_EQ(batch.text, shell::delivery_batch(batch.messages));
          texts.push_back(batch.text);
          sizes.push_back(batch.messages.size());
          return true;
        },
        [](shell::CallId, const qm::desktop::Answer&) {});
  };
  events->push({ChannelId{1}, R"({"line":"one"})"});
  flush();  // the page has the first batch from here on
  for (const auto* json : {"{\"line\":\"Caf\u00e9\"}", R"({"line":"three"})", "{\"line\":\"\U0001F600\"}",
                           R"({"line":"five, past the limit"})"}) {
    events->push({ChannelId{2}, json});
    flush();
  }
  ASSERT_EQ(texts.size(), 1u);
  outgoing.delivered();
  flush();
  outgoing.delivered();
  flush();
  EXPECT_EQ(sizes, (std::vector<std::size_t>{1, 3, 1}));
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[1], R"([[2,{"line":"Caf\u00e9"}],[2,{"line":"three"}],[2,{"line":"\ud83d\ude00"}]])");
  EXPECT_EQ(texts[2], R"([[2,{"line":"five, past the limit"}]])");
  EXPECT_FALSE(outgoing.waiting());
}

TEST(Outbox, TheWindowIsWokenOncePerEmptyToWaitingAndNeverAfterClosing) {
  int wakes = 0;
  shell::ReplyBox replies([&] { ++wakes; });
  replies.put(1, Ok{"1"});
  replies.put(2, Ok{"2"});
  EXPECT_EQ(wakes, 1);
  EXPECT_EQ(replies.take().size(), 2u);
  replies.put(3, Ok{"3"});
  EXPECT_EQ(wakes, 2);
  replies.close();
  replies.put(4, Ok{"4"});
  EXPECT_EQ(wakes, 2);
  EXPECT_TRUE(replies.take().empty());
}

}  // namespace
