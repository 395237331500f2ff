/*
 * Follows single calls through the dispatcher, from the lookup of the name to the answer. A known
 * command has its arguments read from the payload, then its function runs either at once or on the
 * pool, and the outcome arrives as Ok, CommandError or Refusal. Tests mostly go through
 * DispatchHarness, whose call hands back the answer; those about timing use dispatch_command
 * directly with their own callback. Refusal texts are compared in full, so a change in wording
 * fails here.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "core/json/value.hpp"
#include "desktop/dispatcher/dispatcher.hpp"
#include "tests/support/desktop/shell_fixture.hpp"
#include "tests/dispatcher/test_commands.hpp"

using qm::desktop::Answer;
using qm::desktop::BytesPayload;
using qm::desktop::ChannelId;
using qm::desktop::ChannelMessage;
using qm::desktop::CommandError;
using qm::desktop::Invocation;
using qm::desktop::JsonPayload;
using qm::desktop::Ok;
using qm::desktop::Refusal;
using qm::test::DispatchHarness;

namespace {

// Wraps the text as an Answer, so that a comparison checks the kind of answer as well: a
// CommandError with the same text would not match.
Answer refused(std::string text) { return Refusal{std::move(text)}; }

TEST(Dispatcher, UnknownNamesAreLeftToTheShellAndRefusedAsNotFound) {
  DispatchHarness shell;
  // Mostly near misses of a real name: a changed case, a space at either end, a missing
  // underscore. Lookup has to be exact, without trimming or folding.
  const std::string names[] = {"", "app", std::string(27, 'a'), "App_info", "app_info ", " app_info",
                               "appinfo", "play", "staff_upload_image"};
  for (const auto& name : names) {
    bool answered = false;
    Invocation call{name, JsonPayload{"{}"}, [&](Answer) { answered = true; }};
    // False means that the name is not in the table. The callback must then stay unused and the
    // invocation unchanged, because the caller still has to answer it; the harness call below
    // shows that answer.
    EXPECT_FALSE(shell.dispatcher().dispatch_command(call)) << name;
    EXPECT_FALSE(answered) << name;
    EXPECT_EQ(call.name, name);
    EXPECT_EQ(shell.call(name, "{}"), refused("Command " + name + " not found"));
  }
}

// One call and the full refusal text it must get; shared by the two tests that follow.
struct RefusalCase {
  std::string command;
  qm::desktop::Payload payload;
  std::string text;
};

TEST(Dispatcher, ArgumentsThatCannotBeReadAreRefusedWithTheShellsText) {
  DispatchHarness shell(qm::test::table_with_test_commands());
  // Takes the reader's own error for the same broken text, so only the prefix put before it is
  // pinned here. That prefix names no argument, because the payload fails before any argument is
  // looked up.
  const auto not_json = qm::json::read_value("{nickname").error().to_string();
  // A missing key and a wrong type give different texts. Null for a required argument counts as a
  // wrong type, while a payload that is an array counts as lacking the key. Key names are matched
  // by case, so Nickname does not serve for nickname.
  const RefusalCase cases[] = {
      {"offline_uuid", JsonPayload{"{}"},
       "invalid args `nickname` for command `offline_uuid`: command offline_uuid missing required key nickname"},
      {"offline_uuid", JsonPayload{R"({"Nickname":"Notch"})"},
       "invalid args `nickname` for command `offline_uuid`: command offline_uuid missing required key nickname"},
      {"offline_uuid", JsonPayload{"[]"},
       "invalid args `nickname` for command `offline_uuid`: command offline_uuid missing required key nickname"},
      {"offline_uuid", JsonPayload{R"({"nickname":5})"},
       "invalid args `nickname` for command `offline_uuid`: invalid type: integer `5`, expected a string"},
      {"offline_uuid", JsonPayload{R"({"nickname":null})"},
       "invalid args `nickname` for command `offline_uuid`: invalid type: null, expected a string"},
      {"offline_uuid", BytesPayload{"\x89PNG"},
       "invalid args `nickname` for command `offline_uuid`: command offline_uuid expected a value for key "
       "nickname but the IPC call used a bytes payload"},
      {"open_external", JsonPayload{R"({"url":["https://x"]})"},
       "invalid args `url` for command `open_external`: invalid type: sequence, expected a string"},
      {"offline_uuid", JsonPayload{"{nickname"}, "invalid args for command `offline_uuid`: " + not_json},
      // On the pool too, and the first argument in parameter order that fails is the one named.
      {"set_mod", JsonPayload{R"({"enabled":"yes","fileName":"a.jar"})"},
       "invalid args `instanceId` for command `set_mod`: command set_mod missing required key instanceId"},
      {"set_mod", JsonPayload{R"({"instanceId":"a","fileName":"a.jar","enabled":"yes"})"},
       "invalid args `enabled` for command `set_mod`: invalid type: string \"yes\", expected a boolean"},
      {"echo_memory", JsonPayload{R"({"memoryMb":-1})"},
       "invalid args `memoryMb` for command `echo_memory`: invalid value: integer `-1`, expected u32"},
      {"echo_memory", BytesPayload{""},
       "invalid args `memoryMb` for command `echo_memory`: command echo_memory expected a value for key "
       "memoryMb but the IPC call used a bytes payload"},
      {"count_up", JsonPayload{R"({"label":"a"})"},
       "invalid args `onEvent` for command `count_up`: command count_up missing required key onEvent"},
  };
  for (const auto& c : cases) EXPECT_EQ(shell.call(c.command, c.payload), refused(c.text)) << c.text;
  // The count_up row would have queued a1, a2 and a3 had its function started before all its
  // arguments were read.
  EXPECT_TRUE(shell.events().empty()) << "a refused command must not run";
}

TEST(Dispatcher, AKeyGivenTwiceInAnArgumentIsRefusedWithTheReadersText) {
  DispatchHarness shell(qm::test::table_with_test_commands());
  // A repeat is refused both for the argument's own key and at any depth within its value, as in
  // the b that occurs twice inside x inside an array. Equal values do not excuse it: enabled is
  // true both times.
  const RefusalCase twice[] = {
      {"offline_uuid", JsonPayload{R"({"nickname":"Notch","nickname":"jeb_"})"},
       "invalid args `nickname` for command `offline_uuid`: duplicate field `nickname`"},
      {"set_mod", JsonPayload{R"({"instanceId":"a","fileName":"a.jar","enabled":true,"enabled":true})"},
       "invalid args `enabled` for command `set_mod`: duplicate field `enabled`"},
      {"echo_value", JsonPayload{R"({"value":{"memoryMb":2048,"memoryMb":3000}})"},
       "invalid args `value` for command `echo_value`: duplicate field `memoryMb`"},
      {"echo_value", JsonPayload{R"({"value":[1,{"x":{"b":1,"c":2,"b":1}}]})"},
       "invalid args `value` for command `echo_value`: duplicate field `b`"},
  };
  for (const auto& c : twice) EXPECT_EQ(shell.call(c.command, c.payload), refused(c.text)) << c.text;

  struct Accepted {
    std::string command;
    std::string payload;
    std::string answer;
  };
  // In the first row b comes before a in the payload and after it in the answer, and within a the
  // keys d and c change places too.
  const Accepted accepted[] = {
      // Read in byte order as before; one key in two objects is no repeat.
      {"echo_value", R"({"value":{"b":{"a":1},"a":{"d":1,"c":[{"a":2}]}}})", R"({"a":{"c":[{"a":2}],"d":1},"b":{"a":1}})"},
      // Keys a command does not read are not looked at.
      {"offline_uuid", R"({"nickname":"Notch","x":1,"x":2})",
       R"({"nickname":"Notch","offlineUuid":"b50ad385-829d-3141-a216-7e7d7539ba7f"})"},
  };
  for (const auto& c : accepted) EXPECT_EQ(shell.call(c.command, c.payload), Answer(Ok{c.answer})) << c.payload;
}

// The command returns the optional it was given, so an empty one shows up as the JSON text null.
TEST(Dispatcher, OptionalArgumentNullAndAbsentBothArriveAsAbsent) {
  DispatchHarness shell(qm::test::table_with_test_commands());
  EXPECT_EQ(shell.call("echo_memory", R"({"memoryMb":null,"instanceId":"a"})"), Answer(Ok{"null"}));
  EXPECT_EQ(shell.call("echo_memory", R"({"instanceId":"a"})"), Answer(Ok{"null"}));
  EXPECT_EQ(shell.call("echo_memory", R"({"memoryMb":2048})"), Answer(Ok{"2048"}));
}

TEST(Dispatcher, ArgumentsReachTheFunctionInParameterOrder) {
  DispatchHarness shell(qm::test::table_with_test_commands());
  // The payload lists the keys in reverse and adds one that is not read. Binding by payload order
  // would mix up the parts; binding by name gives pack, then sodium.jar, then a minus for false.
  EXPECT_EQ(shell.call("set_mod", R"({"enabled":false,"fileName":"sodium.jar","instanceId":"pack","x":1})"),
            Answer(Ok{R"("pack/sodium.jar-")"}));
}

TEST(Dispatcher, CommandFailuresAndExceptionsBecomeErrorObjects) {
  DispatchHarness shell(qm::test::table_with_test_commands());
  // A returned error keeps its own code and message, while a thrown exception gets the code core
  // and a prefix before its what() text.
  EXPECT_EQ(shell.call("refuse", "{}"), Answer(CommandError{"launcher", "no"}));
  EXPECT_EQ(shell.call("explode", "{}"), Answer(CommandError{"core", "background task failed: boom"}));
  // The worker survived the exception.
  EXPECT_EQ(shell.call("echo_memory", "{}"), Answer(Ok{"null"}));
}

TEST(Dispatcher, EventsQueueOnTheirChannelInOrderBeforeTheAnswer) {
  DispatchHarness shell(qm::test::table_with_test_commands());
  EXPECT_EQ(shell.call("count_up", R"({"label":"a","onEvent":7})"), Answer(Ok{R"("a")"}));
  // The keys are in the other order here, which must not affect the channel or the label.
  EXPECT_EQ(shell.call("count_up", R"({"onEvent":9,"label":"b"})"), Answer(Ok{R"("b")"}));
  const std::vector<ChannelMessage> expected = {
      {ChannelId{7}, "a1"}, {ChannelId{7}, "a2"}, {ChannelId{7}, "a3"},
      {ChannelId{9}, "b1"}, {ChannelId{9}, "b2"}, {ChannelId{9}, "b3"},
  };
  // The function sends its events before it returns and each call has been answered before the
  // next begins, so the two groups cannot interleave.
  EXPECT_EQ(shell.events(), expected);
  // A channel id has to be a plain number; the string form is refused like any other wrong type.
  EXPECT_EQ(shell.call("count_up", R"({"label":"c","onEvent":"__CHANNEL__:3"})"),
            refused("invalid args `onEvent` for command `count_up`: invalid type: string "
                    "\"__CHANNEL__:3\", expected u32"));
}

TEST(Dispatcher, TableRecordsWhichCommandsTakeAChannel) {
  const auto table = qm::test::table_with_test_commands();
  EXPECT_TRUE(table.find("count_up")->takes_events);
  EXPECT_FALSE(table.find("set_mod")->takes_events);
  // at_once and on_pool decide which thread runs the function, which the next two tests check by
  // behaviour.
  EXPECT_EQ(table.find("offline_uuid")->runs, qm::desktop::Runs::at_once);
  EXPECT_EQ(table.find("echo_memory")->runs, qm::desktop::Runs::on_pool);
}

TEST(Dispatcher, CommandsAnsweredAtOnceAnswerBeforeDispatchReturns) {
  DispatchHarness shell;
  std::optional<Answer> answer;
  Invocation call{"offline_uuid", JsonPayload{R"({"nickname":"Notch"})"}, [&](Answer a) { answer = a; }};
  ASSERT_TRUE(shell.dispatcher().dispatch_command(call));
  // There is no waiting here, so the callback must have run inside dispatch_command. It also
  // guards the dereference below.
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(*answer, Answer(Ok{R"({"nickname":"Notch","offlineUuid":"b50ad385-829d-3141-a216-7e7d7539ba7f"})"}));
}

TEST(Dispatcher, PoolCommandsReturnBeforeTheirCommandRuns) {
  std::promise<void> gate;
  // Shared, because the lambda captures it by copy and a plain future can only be moved.
  auto opened = gate.get_future().share();
  std::vector<qm::desktop::Command> commands;
  commands.push_back(qm::desktop::command("wait_for_gate", qm::desktop::Runs::on_pool,
                                          [opened](const qm::desktop::CommandEnv&) {
                                            // Bounded, so that a dispatcher running it inline
                                            // fails the test instead of hanging it.
                                            return opened.wait_for(std::chrono::seconds(60)) ==
                                                   std::future_status::ready;
                                          }));
  DispatchHarness shell{qm::desktop::CommandTable(std::move(commands))};
  // Carries the answer from the pool thread to the test thread. A second answer would make
  // set_value throw.
  std::promise<Answer> answered;
  auto answer = answered.get_future();
  Invocation call{"wait_for_gate", JsonPayload{"{}"}, [&](Answer a) { answered.set_value(std::move(a)); }};
  ASSERT_TRUE(shell.dispatcher().dispatch_command(call));
  // Opened only after dispatch_command has returned. Had the command run inline, its wait would
  // have timed out and answered false, not the true expected below.
  gate.set_value();
  EXPECT_EQ(answer.get(), Answer(Ok{"true"}));
}

}  // namespace
