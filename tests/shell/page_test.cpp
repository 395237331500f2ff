// What the page gets from the host: the embedded files under their policy, and the bridge.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <thread>

#include "core/json/value.hpp"
#include "desktop/shell/page/assets.hpp"
#include "desktop/shell/page/bridge.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/shell/window_harness.hpp"

namespace {

using qm::test::spin_until;
using qm::test::TempDir;
using qm::test::WindowHarness;

// Computes the policy's hash form with OpenSSL, so the expected value does not come from the code
// under test. The 32-byte digest becomes 44 base64 characters; EVP_EncodeBlock also writes a
// terminating zero, which fits in the 64-byte buffer and is not part of the returned length.
std::string openssl_script_hash(const std::string& bytes) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest.data());
  std::array<unsigned char, 64> encoded{};
  const int length = EVP_EncodeBlock(encoded.data(), digest.data(), static_cast<int>(digest.size()));
  return "'sha256-" + std::string(reinterpret_cast<const char*>(encoded.data()), static_cast<std::size_t>(length)) +
         "'";
}

// The UI build's one script, read from the folder the build embedded.
std::string ui_script_path() {
  const auto table = qm::desktop::shell::embedded_assets();
  // Takes the first asset with the script media type. With none the result is an empty string,
  // which a caller has to check before using it as a path.
  const auto script =
      std::ranges::find(table.assets, std::string_view("text/javascript"), &qm::desktop::shell::EmbeddedAsset::mime);
  return script == table.assets.end() ? "" : std::string(script->path);
}

// Splits a policy at "; " into a set, so that comparisons ignore the order of the directives. For
// "a; b" the first round stores "a" and moves to 3, the second stores "b" and moves to 6, past the
// end.
std::set<std::string> directives(std::string_view policy) {
  std::set<std::string> out;
  std::size_t at = 0;
  while (at < policy.size()) {
    // After the last directive find returns npos, which min turns into the length of the text.
    const auto end = std::min(policy.find("; ", at), policy.size());
    out.emplace(policy.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

class Page : public testing::Test {
 protected:
  TempDir storage_;
  // Uses the path of storage_, so it must stay declared after it; it is then also destroyed before
  // the directory.
  WindowHarness window_{storage_.path()};

  // Both arguments are pasted into the script unescaped: the path must hold no single quote, and
  // the second is a JavaScript expression over the response r.
  std::string fetched(std::string_view path, std::string_view what) {
    return window_.page(fmt::format("const r = await fetch('{}'); return {};", path, what));
  }
};

TEST_F(Page, EntryPageAnswersTheRootTheRoutesAndEveryPathThatIsNoAsset) {
  const auto entry = qm::test::read_file(QM_UI_SOURCE "/index.html");
  // Script results come back as JSON text, so the file's content is encoded the same way before it
  // is compared.
  const auto entry_json = qm::json::to_json(entry);
  for (const auto* path : {"/", "/index.html", "/library", "/staff/users", "/assets/nothing-here.js"}) {
    EXPECT_EQ(fetched(path, "await r.text()"), entry_json) << path;
    EXPECT_EQ(fetched(path, "r.headers.get('content-type')"), "\"text/html\"") << path;
  }
  const auto script = ui_script_path();
  ASSERT_FALSE(script.empty());
  EXPECT_EQ(fetched(script, "(await r.arrayBuffer()).byteLength"),
            std::to_string(qm::test::read_file(QM_UI_SOURCE + script).size()));
  EXPECT_EQ(fetched(script, "r.headers.get('content-type')"), "\"text/javascript\"");
  // Headers.get gives null for a missing header: the policy comes with the entry page and not with
  // the script.
  EXPECT_EQ(fetched(script, "r.headers.get('content-security-policy')"), "null");
}

TEST_F(Page, EntryPagePolicyAllowsOnlyItsOwnScriptByHash) {
  const auto header = window_.page("return (await fetch('/')).headers.get('content-security-policy');");
  // The header arrives as a JSON string and has to be decoded before it can be split into
  // directives.
  const auto value = qm::json::read_value(header);
  ASSERT_TRUE(value);
  const auto* policy = value->get<std::string>();
  ASSERT_NE(policy, nullptr);
  const auto hash = openssl_script_hash(qm::test::read_file(QM_UI_SOURCE + ui_script_path()));
  const std::set<std::string> expected{
      "default-src 'self'",    "img-src 'self' data: asset: https:",           "style-src 'self' 'unsafe-inline'",
      "font-src 'self' data:", "connect-src 'self' ipc: http://ipc.localhost", "script-src 'self' " + hash,
  };
  // Equality of the whole sets means that an extra directive fails just as a missing one does.
  EXPECT_EQ(directives(*policy), expected);

  // Enforced: a request of the page's own to an https address is blocked before it leaves.
  EXPECT_EQ(window_.page(R"(
      const violated = new Promise((resolve) => document.addEventListener(
          'securitypolicyviolation', (e) => resolve(e.effectiveDirective), { once: true }));
      const outcome = await fetch('https://example.com/').then(() => 'fetched', () => 'blocked');
      return [outcome, await violated];)"),
            R"(["blocked","connect-src"])");
}

TEST_F(Page, InvokeRoundTripsAJsonObjectAndRejectsWithTheCommandsErrorOrTheShellsText) {
  // The text mixes non-ASCII letters, quotes, a backslash and a line separator. JSON.stringify
  // keeps key order, so the comparison also shows that the answer returns with sorted keys: text
  // was sent first and comes back last, and z and a change places.
  EXPECT_EQ(window_.page(R"(
      const sent = { text: 'Grüße "quoted" \\ \u2028', list: [1, 2.5, -3, true, null], nested: { z: {}, a: [] } };
      const back = await __QUILLMARSH__.invoke('echo', { value: sent });
      return JSON.stringify(back) === JSON.stringify({ list: sent.list, nested: { a: [], z: {} }, text: sent.text });)"),
            "true");
  EXPECT_EQ(window_.page("return await __QUILLMARSH__.invoke('app_info', {}).then((i) => i.launcherVersion);"),
            "\"0.1.0\"");

  // A command's own error reaches the page as an object with a code and a message, while the
  // shell's refusals are plain strings. The last two calls miss the same argument, but the message
  // tells an absent key from a payload that is bytes and so has no keys.
  const std::pair<std::string_view, std::string_view> rejections[] = {
      {"__QUILLMARSH__.invoke('fail', {})",
       R"({"code":"busy","message":"close the game before updating the launcher"})"},
      {"__QUILLMARSH__.invoke('no_such_command', {})", R"("Command no_such_command not found")"},
      {"__QUILLMARSH__.invoke('offline_uuid', {})",
       R"("invalid args `nickname` for command `offline_uuid`: command offline_uuid missing required key nickname")"},
      {"__QUILLMARSH__.invoke('offline_uuid', new Uint8Array([1]))",
       R"("invalid args `nickname` for command `offline_uuid`: command offline_uuid expected a value for key nickname but the IPC call used a bytes payload")"},
  };
  // Both outcomes are turned into a value, so a call that wrongly succeeds shows up as "resolved"
  // instead of leaving the script without a result.
  for (const auto& [call, rejection] : rejections)
    EXPECT_EQ(window_.page(fmt::format("return await {}.then(() => 'resolved', (e) => e);", call)), rejection) << call;
}

TEST_F(Page, RawBytesTravelAsTheBodyOfTheCall) {
  // A byte of 255 never occurs in UTF-8, so it would not survive if the body were handled as text.
  EXPECT_EQ(window_.page("return await __QUILLMARSH__.invoke('echo_bytes', new Uint8Array([1, 2, 255]));"),
            "[1,2,255]");
  // An empty body must still count as a raw-bytes call with no bytes, not as a call without a
  // payload.
  EXPECT_EQ(window_.page("return await __QUILLMARSH__.invoke('echo_bytes', new Uint8Array(0));"), "[]");
}

TEST_F(Page, AThousandMessagesFromAWorkerArriveInOrderBeforeTheAnswer) {
  // The length is read directly after the await, so a message that came later than the answer
  // would leave the array short. Each entry must equal its index, which rules out gaps, repeats
  // and swaps.
  const auto seen = window_.page(R"(
      const got = [];
      const channel = __QUILLMARSH__.channel((m) => got.push(m.data));
      const answer = await __QUILLMARSH__.invoke('burst', { count: 1000, onEvent: channel });
      const inOrder = got.length === 1000 && got.every((n, i) => n === i);
      return [answer, inOrder, got.length];)");
  EXPECT_EQ(seen, "[1000,true,1000]");
}

TEST_F(Page, AMessageQueuedByAWorkerWhileNoCallIsInFlightReachesThePage) {
  // A page of the application's origin that, unlike the UI, makes no calls of its own whose
  // answers could carry the message along.
  WebKitWebView* view = window_.host().view();
  // The last argument is the base address: it gives this literal HTML the application's origin
  // without a file behind it.
  webkit_web_view_load_html(view, "<html><body>quiet</body></html>", "quillmarsh://localhost/quiet");
  qm::test::wait_for_load(view);
  // Compared again at the end to show that no command ran in between, so the message cannot have
  // come with a command's answer.
  const auto before = window_.backend().calls();
  // The array lives on window because later scripts read it. Creating the channel gives a numeric
  // id, which returns as JSON text and is parsed for the push below.
  const auto id = window_.page(R"(
      window.__received = [];
      return __QUILLMARSH__.channel((m) => window.__received.push(m)).id;)");
  std::thread worker([&] {
    window_.backend().events()->push(qm::desktop::ChannelMessage{
        qm::desktop::ChannelId{static_cast<std::uint32_t>(std::stoul(id))}, R"({"event":"notice","data":7})"});
  });
  // Joined before the wait starts, so the message is already queued and what remains to be seen is
  // its delivery to the page.
  worker.join();
  EXPECT_TRUE(spin_until([&] { return window_.page("return window.__received.length;") != "0"; }));
  EXPECT_EQ(window_.page("return window.__received;"), R"([{"event":"notice","data":7}])");
  EXPECT_EQ(window_.backend().calls(), before);
}

TEST_F(Page, OrderHoldsAcrossChannelsAndAThrowingHandlerStopsNothing) {
  // Both handlers append to one array, so the index check covers the order across the two channels
  // and not just within each. The first handler appends before it throws, so its messages still
  // count towards the 200.
  const auto seen = window_.page(R"(
      const got = [];
      const first = __QUILLMARSH__.channel((m) => { got.push(m.data); throw new Error('handler failed'); });
      const second = __QUILLMARSH__.channel((m) => got.push(m.data));
      await __QUILLMARSH__.invoke('interleave', { count: 200, onEvent: first, second });
      return got.length === 200 && got.every((n, i) => n === i);)");
  EXPECT_EQ(seen, "true");
}

TEST_F(Page, WindowOperationsPassOnlyWithTheWindowsGrant) {
  // Allowed operations answer null. A refusal names the operation in snake case although the page
  // calls it in camel case, as with setSize and set_size, and an unknown name has its own message,
  // distinct from a missing grant.
  const std::pair<std::string_view, std::string_view> operations[] = {
      {"minimize", "null"},
      {"startDragging", "null"},
      {"toggleMaximize", "null"},
      {"setSize", R"("window operation set_size is not allowed for window main")"},
      {"setPosition", R"("window operation set_position is not allowed for window main")"},
      {"hide", R"("window operation hide is not allowed for window main")"},
      {"fly", R"("unknown window operation fly")"},
  };
  for (const auto& [operation, answer] : operations)
    EXPECT_EQ(window_.page(fmt::format("return await __QUILLMARSH__.window('{}', {{ width: 300, height: 200 }})"
                                       ".catch((e) => e);",
                                       operation)),
              answer)
        << operation;
  int width = 0;
  int height = 0;
  // The refused setSize asked for a width of 300, so an unchanged 1280 shows that the refusal also
  // had no effect on the window.
  gtk_window_get_size(window_.host().window(), &width, &height);
  EXPECT_EQ(width, 1280);

  // The page goes with the window, so nobody waits for this answer.
  window_.page("__QUILLMARSH__.window('close'); return null;");
  EXPECT_TRUE(spin_until([&] { return !window_.host().is_open(); }));
}

TEST_F(Page, NavigationAndNewWindowsToOtherOriginsAreRefused) {
  qm::test::LogCapture log;
  window_.page("location.href = 'https://example.com/elsewhere'; return null;");
  // The navigation is decided after the script has returned, so the test waits for the log entry
  // instead of expecting it at once.
  ASSERT_TRUE(spin_until([&] { return !log.with_message("navigation refused").empty(); }));
  EXPECT_EQ(log.with_message("navigation refused").front().field("url"), "https://example.com/elsewhere");

  // WebKit's own popup blocker would refuse a window opened without a click before the shell sees it.
  webkit_settings_set_javascript_can_open_windows_automatically(webkit_web_view_get_settings(window_.host().view()),
                                                                TRUE);
  EXPECT_EQ(window_.page("return window.open('https://example.com/popup');"), "null");
  ASSERT_TRUE(spin_until([&] { return !log.with_message("new window refused").empty(); }));
  EXPECT_EQ(log.with_message("new window refused").front().field("url"), "https://example.com/popup");
  // After both refusals the view must still show the entry page.
  EXPECT_STREQ(webkit_web_view_get_uri(window_.host().view()), "quillmarsh://localhost/index.html");
}

TEST_F(Page, APageOnAnotherOriginIsRefusedByTheBridge) {
  // With the navigation guard lifted, the only thing between a foreign page and the backend is
  // the bridge's own check.
  WebKitWebView* view = window_.host().view();
  // Matches by signal alone, so it returns a handler of decide-policy whatever its function is;
  // zero means none is connected and there is nothing to block.
  const gulong guard = g_signal_handler_find(
      view, G_SIGNAL_MATCH_ID, g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW), 0, nullptr, nullptr, nullptr);
  ASSERT_NE(guard, 0u);
  g_signal_handler_block(view, guard);
  // The base address gives the document a foreign origin without any request to that host.
  webkit_web_view_load_html(view, "<html><body>elsewhere</body></html>", "https://other.example/");
  qm::test::wait_for_load(view);
  const auto before = window_.backend().calls().size();

  // Keeps its JSON quotes, so it equals the returned string as it stands and can also be placed
  // inside the "err" object below.
  const auto refusal = R"("the backend answers only window main on the application's own origin")";
  EXPECT_EQ(window_.page("return await __QUILLMARSH__.invoke('app_info', {}).catch((e) => e);"), refusal);
  // Posts to the WebKit handler directly, past the injected bridge object, to show that the host
  // itself refuses and not just the script in the page.
  EXPECT_EQ(window_.page(R"(return await window.webkit.messageHandlers.quillmarsh
      .postMessage(JSON.stringify(['invoke', 'app_info', '{}'])).then(JSON.parse);)"),
            std::string(R"({"err":)") + refusal + "}");
  // A raw-bytes call from there is not answered (the page's fetch fails) and reaches no command.
  EXPECT_EQ(window_.page(R"(
      return await fetch('quillmarsh://localhost/__invoke/echo_bytes', { method: 'POST', body: new Uint8Array([1]) })
          .then((r) => r.text(), () => 'not answered');)"),
            "\"not answered\"");
  EXPECT_EQ(window_.backend().calls().size(), before);
}

// What a frame of the page tries: the handler, which WebKit shows to every frame, with no secret
// and with a guessed one, and the raw-bytes call with neither; it reports to the top page.
constexpr std::string_view frame_attempts = R"(
  const handler = window.webkit?.messageHandlers?.quillmarsh;
  const call = (text) => handler ? handler.postMessage(text).then((t) => t, (e) => 'threw ' + e) : 'no handler';
  const guess = 'f'.repeat(64);
  const body = JSON.stringify(['invoke', 'app_info', '{}']);
  const post = (headers) => fetch('quillmarsh://localhost/__invoke/echo_bytes',
      { method: 'POST', body: new Uint8Array([1]), headers }).then((r) => r.text(), () => 'not answered');
  (async () => parent.postMessage(JSON.stringify({
    bridge: typeof window.__QUILLMARSH__,
    plain: await call(body),
    guessed: await call(guess + body),
    bytes: await post({}),
    guessedBytes: await post({ 'X-Quillmarsh-Secret': guess }),
  }), '*'))();
)";

// An empty sandbox means that the attribute is not set at all, and a srcdoc frame then shares the
// origin of the page that holds it.
struct FrameCase {
  std::string_view sandbox;  // the iframe's sandbox attribute; none: the page's own origin
  std::string_view bytes;    // what its raw-bytes calls get back
};

// Each round adds an iframe that runs frame_attempts, waits for its report and compares it with
// the expected refusals. The backend's call count must not move, since a refused answer alone
// would not prove that no command ran.
TEST_F(Page, AFrameOfThePageCannotCallACommandWhileTheTopPageCan) {
  // With the navigation guard lifted, frames of any origin load; the top page stays on the
  // application's origin, so only the secret stands between a frame and the backend.
  WebKitWebView* view = window_.host().view();
  const gulong guard = g_signal_handler_find(
      view, G_SIGNAL_MATCH_ID, g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW), 0, nullptr, nullptr, nullptr);
  ASSERT_NE(guard, 0u);
  g_signal_handler_block(view, guard);
  webkit_web_view_load_html(view, "<html><body>framed</body></html>", "quillmarsh://localhost/framed");
  qm::test::wait_for_load(view);

  // Takes the refusal from the shell's own functions, so the wording is not repeated here. It is
  // encoded once more because the frame reports the answer's text as a string inside its JSON.
  const auto refusal = qm::json::to_json(qm::desktop::shell::answer_text(qm::desktop::shell::call_without_secret()));
  const FrameCase cases[] = {
      {"allow-scripts", R"("not answered")"},  // an opaque origin: the answer is not its to read
      {"", refusal},
  };
  // Encoded as a JSON string so that the frame's source can stand in the outer script as a
  // literal.
  const auto frame_script = qm::json::to_json(std::string(frame_attempts));
  // Doubled braces come out as single ones. {0} is the answer to both handler calls and {1} to
  // both raw-bytes calls, so a guessed secret must fare exactly like none. The "undefined" says
  // that the frame has no bridge object.
  const auto expected = R"({{"bridge":"undefined","plain":{0},"guessed":{0},"bytes":{1},"guessedBytes":{1}}})";
  for (const auto& c : cases) {
    const auto before = window_.backend().calls().size();
    // The listener is added before the frame is attached, so its report cannot be missed, and it
    // accepts messages from that frame's window alone. The frame is removed at the end so that it
    // does not stay for the next round.
    const auto reported = window_.page(fmt::format(R"(
        const frame = document.createElement('iframe');
        if ('{0}' !== '') frame.setAttribute('sandbox', '{0}');
        frame.srcdoc = '<script>' + {1} + '</' + 'script>';
        const report = new Promise((resolve) => addEventListener('message', (e) => {{
          if (e.source === frame.contentWindow) resolve(JSON.parse(e.data));
        }}));
        document.body.append(frame);
        const got = await report;
        frame.remove();
        return got;)",
                                                   c.sandbox, frame_script));
    // The format string is an ordinary variable, so fmt needs runtime to accept it without a
    // compile-time check.
    EXPECT_EQ(reported, fmt::format(fmt::runtime(expected), refusal, c.bytes)) << c.sandbox;
    EXPECT_EQ(window_.backend().calls().size(), before) << c.sandbox;
  }

  // The top page's bridge still reaches the backend both ways.
  EXPECT_EQ(window_.page("return await __QUILLMARSH__.invoke('app_info', {}).then((i) => i.launcherVersion);"),
            "\"0.1.0\"");
  EXPECT_EQ(window_.page("return await __QUILLMARSH__.invoke('echo_bytes', new Uint8Array([4, 2]));"), "[4,2]");
}

}  // namespace
