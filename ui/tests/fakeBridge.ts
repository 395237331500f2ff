import type { DesktopBridge, WindowOperation } from "../src/bridge";

type Handler = (payload: any) => unknown;

export interface RecordedCall {
  command: string;
  payload: any;
}

/** The desktop bridge the UI finds in tests: answers are scripted per command, every call is kept. */
export class FakeBridge implements DesktopBridge {
  readonly desktop = true;
  readonly calls: RecordedCall[] = [];
  readonly windowOperations: WindowOperation[] = [];
  readonly channels: { send: (message: unknown) => void }[] = [];
  private handlers = new Map<string, Handler>();

  /** An answer for a command: a function of its payload; a thrown value becomes the rejection. */
  on(command: string, handler: Handler): this {
    this.handlers.set(command, handler);
    return this;
  }

  answer(command: string, value: unknown): this {
    return this.on(command, () => value);
  }

  fail(command: string, error: unknown): this {
    return this.on(command, () => {
      throw error;
    });
  }

  reset(): void {
    this.calls.length = 0;
    this.windowOperations.length = 0;
    this.channels.length = 0;
    this.handlers.clear();
  }

  callsOf(command: string): any[] {
    return this.calls.filter((call) => call.command === command).map((call) => call.payload);
  }

  invoke(command: string, payload: Record<string, unknown> | Uint8Array): Promise<unknown> {
    this.calls.push({ command, payload });
    const handler = this.handlers.get(command);
    if (!handler) return new Promise(() => undefined);
    try {
      return Promise.resolve(handler(payload));
    } catch (error) {
      return Promise.reject(error);
    }
  }

  channel<T>(onMessage: (message: T) => void): unknown {
    const channel = { send: (message: unknown) => onMessage(message as T) };
    this.channels.push(channel);
    return channel;
  }

  window(operation: WindowOperation): void {
    this.windowOperations.push(operation);
  }
}

const scope = globalThis as unknown as { __QUILLMARSH__?: FakeBridge };
// Installed on first import, before any UI module loads, the way the shell injects it at document start.
export const fakeBridge: FakeBridge = (scope.__QUILLMARSH__ ??= new FakeBridge());
