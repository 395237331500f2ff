// The stand-in page: a title bar with the window buttons and drag region, and a small console that
// calls the backend's commands with an event channel, until the real UI is built.
const shell = globalThis.__QUILLMARSH__;
const desktop = shell?.desktop === true;

function element(tag, attributes = {}, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) {
    if (name.startsWith("on")) node.addEventListener(name.slice(2), value);
    else node.setAttribute(name, value);
  }
  node.append(...children);
  return node;
}

function show(target, text) {
  target.textContent = text;
}

function describe(error) {
  return typeof error === "string" ? error : JSON.stringify(error);
}

function windowButton(label, glyph, operation, extra = "") {
  return element("button", {
    id: `window-${operation}`,
    class: extra,
    "aria-label": label,
    title: label,
    onclick: () => {
      if (desktop) shell.window(operation).catch(() => {});
    },
  }, glyph);
}

function titleBar() {
  const drag = { "data-drag-region": "" };
  return element("header", drag,
    element("span", { class: "name", ...drag }, "QUILLMARSH"),
    element("div", { class: "spacer", ...drag }),
    windowButton("Minimize", "–", "minimize"),
    windowButton("Maximize", "□", "toggleMaximize"),
    windowButton("Close", "×", "close", "close"));
}

function appInfoPanel() {
  const result = element("pre", { id: "app-info-result" }, "");
  const ask = () => {
    if (!desktop) return show(result, "preview mode: no backend");
    shell.invoke("app_info").then((info) => show(result, JSON.stringify(info)), (e) => show(result, describe(e)));
  };
  return element("section", {}, element("h2", {}, "App info"),
    element("button", { id: "app-info", onclick: ask }, "Ask the backend"), result);
}

function commandPanel() {
  const name = element("input", { id: "command", value: "app_info", "aria-label": "Command" });
  const args = element("textarea", { id: "args", "aria-label": "Arguments" });
  args.value = "{}";
  const events = element("pre", { id: "events" }, "");
  const result = element("pre", { id: "result" }, "");
  const run = () => {
    if (!desktop) return show(result, "preview mode: no backend");
    let parsed;
    try {
      parsed = JSON.parse(args.value || "{}");
    } catch (e) {
      return show(result, `arguments: ${e.message}`);
    }
    show(events, "");
    show(result, "running…");
    const channel = shell.channel((message) => events.append(`${JSON.stringify(message)}\n`));
    shell.invoke(name.value, { ...parsed, onEvent: channel })
      .then((value) => show(result, `ok ${JSON.stringify(value)}`), (e) => show(result, `error ${describe(e)}`));
  };
  return element("section", {}, element("h2", {}, "Command"),
    element("div", { class: "row" }, name, element("button", { id: "run", onclick: run }, "Run")),
    args, events, result);
}

function navigation() {
  return element("nav", { "aria-label": "Main navigation" },
    element("a", { href: "#/", "aria-label": "Home" }, "Home"),
    element("a", { href: "#/settings", "aria-label": "Settings" }, "Settings"));
}

function routeHeading() {
  const heading = element("h1", { id: "route" }, "");
  const follow = () => show(heading, location.hash.slice(1) || "/");
  addEventListener("hashchange", follow);
  follow();
  return heading;
}

const root = document.getElementById("root");
if (root) {
  root.append(titleBar(),
    element("main", {}, navigation(), routeHeading(), appInfoPanel(), commandPanel()),
    element("footer", { id: "mode" }, desktop ? "desktop" : "preview"));
}
