import { beforeEach, describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen, waitFor } from "@testing-library/preact";
import type { Comment, Me, NewsItem } from "../src/api/types";
import { commentLength } from "../src/news/comments/CommentEditor";
import { CommentThread } from "../src/news/comments/CommentThread";
import { MarkdownView, safeUrl } from "../src/news/markdown";
import { NewsCard } from "../src/news/NewsCard";
import { NewsPage } from "../src/news/NewsPage";
import { accountStore } from "../src/stores/account";
import { fakeBridge } from "./fakeBridge";

const post = (n: number, extra: Partial<NewsItem> = {}): NewsItem => ({
  id: `n${n}`, title: `Post ${n}`, body: "Body", image_url: null, published_at: "2026-12-15T00:00:00Z",
  pinned: false, status: "published", updated_at: null, ...extra,
});
const comment = (n: number, extra: Partial<Comment> = {}): Comment => ({
  id: `c${n}`, author_nickname: `Player${n}`, author_role: "player", body: `comment ${n}`,
  created_at: "2026-12-15T01:00:00Z", edited_at: null, mine: false, ...extra,
});
const me = (extra: Partial<Me> = {}): Me => ({
  platform_user_id: "u", email: "a@example.org", created_at: "", role: "player", email_verified: true, game_profile: null, ...extra,
});

beforeEach(() => {
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
  accountStore.set({ status: "signedIn", me: me() });
});

describe("markdown", () => {
  it.each([
    ["https://example.org/a", "https://example.org/a"],
    ["HTTP://example.org", "HTTP://example.org"],
    ["mailto:a@example.org", "mailto:a@example.org"],
    ["javascript:alert(1)", ""],
    ["data:text/html,x", ""],
    ["/relative/path", "/relative/path"],
    ["page?x=a:b", "page?x=a:b"],
  ])("address %s becomes %j", (url, expected) => {
    expect(safeUrl(url)).toBe(expected);
  });

  it("maps headings, drops raw HTML and non-https images, resolves references", () => {
    const text = [
      "# Big", "## Medium", "### Small", "<div>raw</div>", "",
      "Inline <b>html</b> and [ref link][r] and ![pic](http://example.org/p.png) ![ok](https://example.org/ok.png)", "",
      "[r]: https://example.org/ref", "", "- one", "- two", "", "> quoted", "", "```", "code block", "```",
    ].join("\n");
    const { container } = render(<MarkdownView text={text} />);
    expect([...container.querySelectorAll("h3, h4, h5")].map((h) => `${h.tagName}:${h.textContent}`)).toEqual([
      "H3:Big", "H4:Medium", "H5:Small",
    ]);
    expect(container.innerHTML).not.toContain("raw");
    expect(container.querySelector("b")).toBeNull();
    expect([...container.querySelectorAll("img")].map((img) => img.getAttribute("src"))).toEqual(["https://example.org/ok.png"]);
    expect(container.querySelector("a")!.getAttribute("href")).toBe("https://example.org/ref");
    expect(container.querySelectorAll("ul li")).toHaveLength(2);
    expect(container.querySelector("ul li p")).toBeNull();
    expect(container.querySelector("blockquote")!.textContent).toBe("quoted");
    expect(container.querySelector("pre code")!.textContent).toBe("code block");
  });

  it("opens links only through open_external and never navigates", () => {
    fakeBridge.answer("open_external", null);
    const { container } = render(<MarkdownView text="[site](http://example.org) [bad](javascript:alert(1))" />);
    const [site, bad] = [...container.querySelectorAll("a")];
    expect(fireEvent.click(site!)).toBe(false);
    expect(bad!.getAttribute("href")).toBe("");
    fireEvent.click(bad!);
    expect(fakeBridge.callsOf("open_external")).toEqual([{ url: "http://example.org" }]);
  });
});

describe("news page", () => {
  it("offers Load more after a full page and drops it when the next page is empty", async () => {
    const first = Array.from({ length: 10 }, (_, i) => post(i + 1));
    fakeBridge.on("news", ({ offset }) => (offset === 0 ? first : []));
    render(<NewsPage />);
    fireEvent.click(await screen.findByRole("button", { name: "Load more" }));
    await waitFor(() => expect(screen.queryByText("Loading news…")).toBeNull());
    expect(fakeBridge.callsOf("news")).toEqual([{ limit: 10, offset: 0 }, { limit: 10, offset: 10 }]);
    expect(screen.queryByRole("button", { name: "Load more" })).toBeNull();
    expect(screen.getAllByRole("article")).toHaveLength(10);
  });

  it("shows the failure and the empty text", async () => {
    fakeBridge.fail("news", { code: "network", message: "down" });
    render(<NewsPage />);
    expect((await screen.findByRole("alert")).textContent).toContain("Cannot reach the Quillmarsh server.");
  });

  it("a post without comment_count shows Comments (0) until the thread answers", async () => {
    fakeBridge.answer("news_comments", { total: 3, comments: [comment(1), comment(2), comment(3)] });
    render(<NewsCard item={post(1)} comments />);
    fireEvent.click(screen.getByRole("button", { name: "Comments (0)" }));
    await screen.findByText("comment 3");
    fireEvent.click(screen.getByRole("button", { name: "Hide comments" }));
    expect(screen.getByRole("button", { name: "Comments (3)" }).getAttribute("aria-expanded")).toBe("false");
  });
});

describe("comment thread", () => {
  it.each([
    ["   ", 0],
    ["  hi  ", 2],
    ["😀", 1],
  ])("counts %j as %d code points", (text, count) => {
    expect(commentLength(text)).toBe(count);
  });

  it("disables posting for blanks and over 1,000 code points, counter in danger colour", async () => {
    fakeBridge.answer("news_comments", { total: 0, comments: [] });
    render(<CommentThread newsId="n1" onTotal={() => undefined} />);
    const area = await screen.findByRole("textbox", { name: "Write a comment…" });
    const postButton = () => screen.getByRole("button", { name: "Post" }) as HTMLButtonElement;
    fireEvent.input(area, { target: { value: "   " } });
    expect(postButton().disabled).toBe(true);
    expect(screen.getByText("0/1000")).toBeTruthy();
    fireEvent.input(area, { target: { value: "😀".repeat(1001) } });
    expect(screen.getByText("1001/1000").className).toContain("too-long");
    expect(postButton().disabled).toBe(true);
    fireEvent.input(area, { target: { value: "😀".repeat(1000) } });
    expect(postButton().disabled).toBe(false);
  });

  it("after posting into 20 of 30, Show more asks at offset 21", async () => {
    const page = Array.from({ length: 20 }, (_, i) => comment(i + 1));
    const totals: number[] = [];
    fakeBridge.on("news_comments", ({ offset }) => (offset === 0 ? { total: 30, comments: page } : { total: 31, comments: [] }));
    fakeBridge.on("post_comment", ({ body }) => comment(99, { body, mine: true }));
    render(<CommentThread newsId="n1" onTotal={(t) => totals.push(t)} />);
    const area = await screen.findByRole("textbox", { name: "Write a comment…" });
    fireEvent.input(area, { target: { value: " mine " } });
    fireEvent.submit(area.closest("form")!);
    await screen.findByText("mine");
    expect(fakeBridge.callsOf("post_comment")).toEqual([{ newsId: "n1", body: " mine " }]);
    expect((area as HTMLTextAreaElement).value).toBe("");
    fireEvent.click(screen.getByRole("button", { name: "Show more comments" }));
    expect(fakeBridge.callsOf("news_comments").at(-1)).toEqual({ newsId: "n1", limit: 20, offset: 21 });
    expect(totals.slice(0, 2)).toEqual([30, 31]);
  });

  it.each([
    ["an unconfirmed email", { status: "signedIn", me: me({ email_verified: false }) }, "Confirm your email to write comments."],
    ["signed out", { status: "signedOut" }, "Sign in to join the discussion."],
    ["offline", { status: "offline" }, "Sign in to join the discussion."],
  ] as const)("with %s shows the hint instead of the composer", async (_, state, hint) => {
    accountStore.set(state);
    fakeBridge.answer("news_comments", { total: 0, comments: [] });
    render(<CommentThread newsId="n1" onTotal={() => undefined} />);
    await screen.findByText(hint);
    expect(screen.getByRole("link", { name: "Open account" }).getAttribute("href")).toBe("#/account");
    expect(screen.queryByRole("textbox")).toBeNull();
  });

  it("shows no writing area while the account is loading", async () => {
    accountStore.set({ status: "loading" });
    fakeBridge.answer("news_comments", { total: 0, comments: [] });
    render(<CommentThread newsId="n1" onTotal={() => undefined} />);
    await screen.findByText("No comments yet. Be the first.");
    expect(screen.queryByRole("textbox")).toBeNull();
    expect(screen.queryByText("Open account")).toBeNull();
  });

  it("edits and deletes one's own comment, asking before the delete", async () => {
    fakeBridge.answer("news_comments", { total: 1, comments: [comment(1, { mine: true, author_role: "admin", author_nickname: null })] });
    fakeBridge.on("edit_comment", ({ id, body }) => comment(1, { id, body, mine: true, edited_at: "2026-12-16T00:00:00Z" }));
    fakeBridge.answer("delete_comment", null);
    const totals: number[] = [];
    render(<CommentThread newsId="n1" onTotal={(t) => totals.push(t)} />);
    await screen.findByText("Staff");
    expect(screen.getByText("Player")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Edit" }));
    const editor = screen.getAllByRole("textbox", { name: "Write a comment…" })[0]!;
    fireEvent.input(editor, { target: { value: "changed " } });
    fireEvent.submit(editor.closest("form")!);
    await screen.findByText("changed");
    expect(fakeBridge.callsOf("edit_comment")).toEqual([{ id: "c1", body: "changed " }]);

    const confirm = vi.spyOn(window, "confirm").mockReturnValueOnce(false).mockReturnValueOnce(true);
    fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    expect(confirm).toHaveBeenCalledWith("Delete your comment?");
    expect(fakeBridge.callsOf("delete_comment")).toEqual([]);
    fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    await waitFor(() => expect(screen.queryByText("changed")).toBeNull());
    expect(totals.at(-1)).toBe(0);
  });
});
