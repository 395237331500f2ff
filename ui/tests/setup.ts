import { afterEach } from "vitest";
import { cleanup } from "@testing-library/preact";
import { fakeBridge } from "./fakeBridge";

afterEach(() => {
  cleanup();
  fakeBridge.reset();
});
