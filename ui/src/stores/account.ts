import { commandApi } from "../api";
import type { Me } from "../api/types";
import { createStore } from "./store";

export type AccountState =
  | { status: "loading" }
  | { status: "signedIn"; me: Me }
  | { status: "signedOut" }
  | { status: "offline" };

export const accountStore = createStore<AccountState>({ status: "loading" });

export function setAccount(me: Me | null): void {
  accountStore.set(me ? { status: "signedIn", me } : { status: "signedOut" });
}

export function refreshAccount(): void {
  commandApi.accountMe().then(setAccount, () => accountStore.set({ status: "offline" }));
}

export function isStaff(me: Me | null | undefined): boolean {
  return me?.role === "moderator" || me?.role === "admin";
}

export function signedInUser(state: AccountState): Me | null {
  return state.status === "signedIn" ? state.me : null;
}
