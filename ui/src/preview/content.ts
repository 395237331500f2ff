import type * as T from "../api/types";
import { previewData } from "./data";
import { nowIso, newId, page, readerComment, type Answers } from "./records";
import { desktopOnly, fail, refuse } from "./refusals";

export const rconPlayersLine = "There are 0 of a max of 50 players online: ";

const visibleComments = (newsId: string) => previewData.comments.filter((c) => c.news_id === newsId && !c.hidden);

/** A post's status now: a scheduled post whose time has come reads as published. */
export function newsStatus(draft: boolean, publishedAt: string): NonNullable<T.NewsItem["status"]> {
  return draft ? "draft" : Date.parse(publishedAt) > Date.now() ? "scheduled" : "published";
}

const statusNow = (item: T.NewsItem) => newsStatus(item.status === "draft", item.published_at);

/** A post as a reader gets it: its status as of now, and a count that follows the thread, so a card never promises comments that are not there. */
export function asShown(item: T.NewsItem): T.NewsItem {
  return { ...item, status: statusNow(item), comment_count: visibleComments(item.id).length };
}

// A draft or a post still waiting for its time is for staff eyes only.
const isPublic = (item: T.NewsItem) => statusNow(item) === "published";

function findComment(id: string): T.StaffComment {
  const comment = previewData.comments.find((candidate) => candidate.id === id);
  if (!comment) fail("notFound");
  return comment;
}

function postComment(newsId: string, body: string): T.Comment {
  const me = previewData.user;
  if (!me) fail("signedOut");
  const comment: T.StaffComment = {
    id: newId(),
    news_id: newsId,
    news_title: previewData.news.find((item) => item.id === newsId)?.title ?? "",
    author_id: me.platform_user_id,
    author_nickname: me.game_profile?.nickname ?? null,
    body: body.trim(),
    created_at: nowIso(),
    edited_at: null,
    hidden: false,
    hidden_at: null,
    hidden_reason: null,
    hidden_by_nickname: null,
  };
  previewData.comments.push(comment);
  return readerComment(comment);
}

function deleteComment(id: string): null {
  previewData.comments = previewData.comments.filter((comment) => comment.id !== id);
  return null;
}

export const contentAnswers = {
  play_server: () => refuse(desktopOnly.game),
  install_modpack: () => refuse(desktopOnly.modpack),

  news: ({ limit, offset }: { limit: number; offset: number }) =>
    page(previewData.news.filter(isPublic), limit, offset).map(asShown),
  news_comments: ({ newsId, limit, offset }: { newsId: string; limit: number; offset: number }): T.CommentPage => {
    const visible = visibleComments(newsId);
    return { total: visible.length, comments: page(visible, limit, offset).map(readerComment) };
  },
  post_comment: ({ newsId, body }: { newsId: string; body: string }) => postComment(newsId, body),
  edit_comment: ({ id, body }: { id: string; body: string }) => {
    const comment = findComment(id);
    comment.body = body.trim();
    comment.edited_at = nowIso();
    return readerComment(comment);
  },
  delete_comment: ({ id }: { id: string }) => deleteComment(id),
  staff_delete_comment: ({ id }: { id: string }) => deleteComment(id),

  modpacks: () => previewData.modpacks,
  staff_modpacks: () => previewData.modpacks,
  servers: () => previewData.servers,
  staff_servers: () => previewData.servers,
  server_local: (): T.ServerLocalInfo => ({ instanceId: null, installedVersion: null }),
  staff_rcon: ({ command }: { slug: string; command: string }): T.RconAnswer => ({
    command,
    response: command === "list" ? rconPlayersLine : "Unknown command",
  }),
} satisfies Answers;
