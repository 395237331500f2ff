// Injected at document start into the window's top frame: the page's road to the backend, the
// object window.__QUILLMARSH__ {desktop, invoke, channel, window}.
// Calls go as one JSON text ["invoke", command, arguments JSON] or ["window", operation, arguments
// JSON] to the "quillmarsh" message handler, which answers {"ok": value} or {"err": value}; raw
// bytes go as the body of a POST to /__invoke/<command> on the page's own origin, answered alike.
// Every call carries the secret that the shell wrote into this script: the message text begins
// with it, a POST has it in its X-Quillmarsh-Secret header. Frames see the handler but not it.
(() => {
  "use strict";
  if (Object.hasOwn(window, "__QUILLMARSH__")) return;

  const secret = "@CALL_SECRET@";
  // Taken now, so that no later script of the page can listen in on what is sent.
  const handler = window.webkit.messageHandlers.quillmarsh;
  const postMessage = handler.postMessage.bind(handler);
  const send = window.fetch.bind(window);
  const stringify = JSON.stringify;
  const channels = new Map();
  let lastChannel = 0;

  function settle(text) {
    const answer = JSON.parse(text);
    if (Object.hasOwn(answer, "ok")) return answer.ok;
    throw answer.err;
  }

  function post(kind, name, args) {
    return postMessage(secret + stringify([kind, String(name), stringify(args ?? {})])).then(settle);
  }

  function isBytes(value) {
    return value instanceof ArrayBuffer || ArrayBuffer.isView(value);
  }

  class Channel {
    #id;
    constructor(onmessage) {
      this.#id = ++lastChannel;
      this.onmessage = onmessage ?? (() => {});
      channels.set(this.#id, this);
    }
    get id() {
      return this.#id;
    }
    toJSON() {
      return this.#id;
    }
  }

  function channelsOf(args) {
    if (args === null || typeof args !== "object" || isBytes(args)) return [];
    return Object.values(args).filter((value) => value instanceof Channel);
  }

  function invoke(command, args = {}) {
    const used = channelsOf(args);
    const answered = isBytes(args)
      ? send(`/__invoke/${encodeURIComponent(command)}`, {
          method: "POST",
          body: args,
          headers: { "X-Quillmarsh-Secret": secret },
        })
          .then((response) => response.text())
          .then(settle)
      : post("invoke", command, args);
    // The answer comes after the command's last message, so its channels are done with.
    const release = () => used.forEach((channel) => channels.delete(channel.id));
    return answered.finally(release);
  }

  // Called by the shell with the JSON text of [[channel id, message], ...] in the order the backend
  // sent them. The shell sends the next batch once the answer settles, after a turn of the page's
  // own work (its timers, its drawing), so that a flood of messages never shuts the page out.
  const turn = window.setTimeout.bind(window);
  function deliver(batch) {
    for (const [id, message] of JSON.parse(batch)) {
      const channel = channels.get(id);
      if (channel === undefined) continue;
      try {
        channel.onmessage(message);
      } catch (error) {
        console.error(error);
      }
    }
    return new Promise((resolve) => turn(resolve, 0));
  }

  // "toggleMaximize" reaches the shell as toggle_maximize.
  const operationName = (operation) => String(operation).replace(/[A-Z]/g, (c) => `_${c.toLowerCase()}`);
  const perform = (operation, args) => post("window", operationName(operation), args ?? null);

  // A left press right on a marked element moves the window; a double press toggles maximize.
  document.addEventListener("mousedown", (event) => {
    if (event.button !== 0 || !(event.target instanceof Element)) return;
    if (!event.target.hasAttribute("data-drag-region")) return;
    event.preventDefault();
    perform(event.detail === 2 ? "internalToggleMaximize" : "startDragging").catch(() => {});
  });

  const fixed = (value) => ({ value, enumerable: false, writable: false, configurable: false });
  Object.defineProperty(window, "__quillmarshBridge", fixed(Object.freeze({ deliver })));
  Object.defineProperty(window, "__QUILLMARSH__", fixed(Object.freeze({
    desktop: true,
    invoke,
    channel: (onmessage) => new Channel(onmessage),
    window: perform,
  })));
})();
