import type * as T from "../api/types";
import { previewData } from "./data";

export const nowIso = (): string => new Date().toISOString();

/** A random version-4 UUID; built from getRandomValues, which plain-http pages have too. */
export function newId(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  bytes[6] = (bytes[6]! & 0x0f) | 0x40;
  bytes[8] = (bytes[8]! & 0x3f) | 0x80;
  const hex = Array.from(bytes, (byte) => byte.toString(16).padStart(2, "0")).join("");
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

export function roleOf(address: string): T.Role {
  if (address.startsWith("admin")) return "admin";
  if (address.startsWith("mod")) return "moderator";
  return "player";
}

export function previewUser(address: string, nickname: string): T.Me {
  return {
    platform_user_id: "00000000-0000-4000-8000-000000000001",
    email: address,
    created_at: nowIso(),
    role: roleOf(address),
    game_profile: { game_profile_id: "00000000-0000-4000-8000-000000000002", nickname },
  };
}

export function readerComment(comment: T.StaffComment): T.Comment {
  return {
    id: comment.id,
    news_id: comment.news_id,
    author_nickname: comment.author_nickname,
    author_role: "player",
    body: comment.body,
    created_at: comment.created_at,
    edited_at: comment.edited_at,
    mine: previewData.user !== null && comment.author_id === previewData.user.platform_user_id,
  } as T.Comment;
}

export function page<R>(list: readonly R[], limit: number, offset: number): R[] {
  const start = Math.max(0, offset);
  return list.slice(start, start + Math.max(0, limit));
}

/** Answers by command name: each takes the call's argument object and returns its result or throws. */
export type Answers = Record<string, (args: never) => unknown>;
