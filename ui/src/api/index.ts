import { desktopBridge } from "../bridge";
import { previewBackend } from "../preview/backend";
import { makeCommandApi } from "./commands";

export { isDesktop } from "../bridge";
export const commandApi = makeCommandApi(desktopBridge ?? previewBackend());
