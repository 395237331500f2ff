import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/preact";
import type { NewsItem, StaffComment } from "../src/api/types";
import { ImageField, firstImageFile } from "../src/pages/staff/fields/ImageField";
import { applyTool, insertImage, markdownTools } from "../src/pages/staff/news/markdownTools";
import { StaffCommentsPage } from "../src/pages/staff/comments/StaffCommentsPage";
import { buildNewNews, isScheduled, StaffNewsEditor, toLocalDateTimeInput } from "../src/pages/staff/news/StaffNewsEditor";
import { StaffNewsPage } from "../src/pages/staff/news/StaffNewsPage";
import { fakeBridge } from "./fakeBridge";

const comment = (id: number, change: Partial<StaffComment> = {}): StaffComment => ({
  id: `c${id}`, news_id: "n1", news_title: "Patch notes", author_id: `author-${id}`, author_nickname: "Alex", body: `comment ${id}`,
  created_at: "2026-03-01T10:00:00Z", edited_at: null, hidden: false, hidden_at: null, hidden_reason: null, hidden_by_nickname: null, ...change,
});
const page = (count: number, from = 0) => Array.from({ length: count }, (_, index) => comment(from + index));

beforeEach(() => {
  vi.restoreAllMocks();
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
});

describe("StaffCommentsPage", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());
  const settle = () => act(async () => void (await vi.advanceTimersByTimeAsync(250)));

  it("sends one request for typing plus a filter change within 250 ms, with both", async () => {
    fakeBridge.answer("staff_comments", []);
    render(<StaffCommentsPage />);
    const search = screen.getByRole("searchbox", { name: "Text or author nickname" });
    fireEvent.input(search, { target: { value: "gr" } });
    await act(async () => void (await vi.advanceTimersByTimeAsync(100)));
    fireEvent.input(search, { target: { value: "grief" } });
    fireEvent.click(screen.getByRole("button", { name: "Hidden" }));
    await act(async () => void (await vi.advanceTimersByTimeAsync(249)));
    expect(fakeBridge.callsOf("staff_comments")).toEqual([]);
    await settle();
    expect(fakeBridge.callsOf("staff_comments")).toEqual([{ filter: { q: "grief", hidden: true, news_id: null }, limit: 50, offset: 0 }]);
    expect(screen.getByRole("button", { name: "Hidden" }).getAttribute("aria-pressed")).toBe("true");
  });

  it("pages while a page comes back full and keeps the list when the next is empty", async () => {
    fakeBridge.on("staff_comments", (args) => (args.offset === 0 ? page(50) : []));
    render(<StaffCommentsPage />);
    await settle();
    expect(fakeBridge.callsOf("staff_comments")[0].filter).toEqual({ q: "", hidden: null, news_id: null });
    fireEvent.click(screen.getByRole("button", { name: "Older comments" }));
    await settle();
    expect(fakeBridge.callsOf("staff_comments").map((call) => call.offset)).toEqual([0, 50]);
    expect(screen.getAllByRole("listitem")).toHaveLength(50);
    expect(screen.queryByRole("button", { name: "Older comments" })).toBeNull();
  });

  it("offers no further page after 49 and does not reload for the active filter", async () => {
    fakeBridge.answer("staff_comments", page(49));
    render(<StaffCommentsPage />);
    await settle();
    expect(screen.queryByRole("button", { name: "Older comments" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "All" }));
    await settle();
    expect(fakeBridge.callsOf("staff_comments")).toHaveLength(1);
  });

  it("drops a comment hidden under the visible filter and sends a blank reason as null", async () => {
    fakeBridge.answer("staff_comments", [comment(1), comment(2)]).on("staff_set_comment_hidden", (args) => comment(1, { hidden: args.hidden }));
    render(<StaffCommentsPage />);
    fireEvent.click(screen.getByRole("button", { name: "Visible" }));
    await settle();
    const [reason] = screen.getAllByRole("textbox", { name: "Reason (optional, the author does not see it)" });
    fireEvent.input(reason!, { target: { value: "   " } });
    fireEvent.click(screen.getAllByRole("button", { name: "Hide" })[0]!);
    await settle();
    expect(fakeBridge.callsOf("staff_set_comment_hidden")).toEqual([{ id: "c1", hidden: true, reason: null }]);
    expect(screen.queryByText("comment 1")).toBeNull();
    expect(screen.getByText("Done. The action is in the audit log.")).toBeTruthy();
  });

  it("shows a hidden comment without names with the author id and a dash", async () => {
    fakeBridge.answer("staff_comments", [comment(1, { author_nickname: null, hidden: true, hidden_reason: "spam" })]);
    render(<StaffCommentsPage />);
    await settle();
    expect(screen.getByText("author-1")).toBeTruthy();
    expect(screen.getByText("Hidden by — · spam")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Show again" }));
    expect(fakeBridge.callsOf("staff_set_comment_hidden")).toEqual([{ id: "c1", hidden: false, reason: null }]);
  });

  it("asks before deleting with the first 200 code units and sends nothing when declined", async () => {
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(false);
    fakeBridge.answer("staff_comments", [comment(1, { body: "x".repeat(300) })]);
    render(<StaffCommentsPage />);
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    expect(confirm).toHaveBeenCalledWith(`Delete this comment for good? It stays in the audit log.\n\n${"x".repeat(200)}`);
    expect(fakeBridge.callsOf("staff_delete_comment")).toEqual([]);
  });
});

describe("ImageField", () => {
  const file = (size: number, type = "image/png", name = "a.png") => new File([new Uint8Array(size)], name, { type });
  const renderField = (value = "") => {
    const onChange = vi.fn();
    render(<ImageField label="Cover" value={value} onChange={onChange} />);
    return onChange;
  };
  const choose = (chosen: File) => fireEvent.change(screen.getByTestId("image-file"), { target: { files: [chosen] } });

  it("sends a file of exactly 5,242,880 bytes as raw bytes and takes the answer's address", async () => {
    fakeBridge.answer("staff_upload_image", { url: "https://cdn.example.org/a.png", key: "a", content_type: "image/png", size: 5_242_880 });
    const onChange = renderField();
    choose(file(5_242_880));
    await waitFor(() => expect(onChange).toHaveBeenCalledWith("https://cdn.example.org/a.png"));
    const [payload] = fakeBridge.callsOf("staff_upload_image");
    expect(payload).toBeInstanceOf(Uint8Array);
    expect(payload.length).toBe(5_242_880);
  });

  it("refuses 5,242,881 bytes before any call and shows the size text", async () => {
    renderField();
    choose(file(5_242_881));
    await screen.findByText("The image is too big. The limit is 5 MB.");
    expect(fakeBridge.callsOf("staff_upload_image")).toEqual([]);
  });

  it("uploads the same file chosen twice and ignores a dropped text file", async () => {
    fakeBridge.answer("staff_upload_image", { url: "https://cdn.example.org/a.png", key: "a", content_type: "image/png", size: 1 });
    renderField();
    const chosen = file(1);
    choose(chosen);
    await waitFor(() => expect(fakeBridge.callsOf("staff_upload_image")).toHaveLength(1));
    choose(chosen);
    await waitFor(() => expect(fakeBridge.callsOf("staff_upload_image")).toHaveLength(2));
    fireEvent.drop(screen.getByText(/Drop an image here/).closest(".staff-drop")!, { dataTransfer: { files: [file(3, "text/plain", "a.txt")] } });
    await act(async () => undefined);
    expect(fakeBridge.callsOf("staff_upload_image")).toHaveLength(2);
  });

  it("picks the first image of a list and offers Remove only with a value", () => {
    const text = file(1, "text/plain");
    const gif = file(1, "image/gif");
    expect(firstImageFile([text, gif, file(1)])).toBe(gif);
    expect(firstImageFile([text])).toBeNull();
    renderField();
    expect(screen.queryByRole("button", { name: "Remove" })).toBeNull();
  });
});

describe("markdown tools", () => {
  const tool = (name: string) => markdownTools.find((candidate) => candidate.name === name)!;
  it.each([
    ["bold", "", "**Bold**", "Bold"],
    ["italic", "", "*Italic*", "Italic"],
    ["heading", "", "\n## Heading\n", "Heading"],
    ["list", "", "\n- List\n", "List"],
    ["numbered", "", "\n1. Numbered list\n", "Numbered list"],
    ["quote", "", "\n> Quote\n", "Quote"],
    ["code", "", "`code`", "code"],
    ["link", "", "[Link](https://)", "Link"],
    ["image", "", "![](https://)", ""],
    ["bold", "word", "**word**", "word"],
    ["heading", "word", "\n## word\n", "word"],
    ["link", "word", "[word](https://)", "word"],
  ])("%s with selection %j", (name, selected, inserted, selection) => {
    const body = `ab${selected}cd`;
    const result = applyTool(tool(name), body, 2, 2 + selected.length);
    expect(result.body).toBe(`ab${inserted}cd`);
    expect(result.body.slice(result.selectionStart, result.selectionEnd)).toBe(selection);
  });

  it("inserts an uploaded image at the drop point", () => {
    expect(insertImage("ab", 1, "https://x/y.png")).toBe("a\n![](https://x/y.png)\nb");
  });
});

describe("news editor", () => {
  const item: NewsItem = {
    id: "n1", title: "Patch", body: "Text", image_url: null, published_at: "2030-05-01T09:05:42Z", pinned: true,
    status: "scheduled", updated_at: null,
  };

  it("builds the news object with only the set keys", () => {
    expect(buildNewNews({ title: " T ", body: " B ", imageUrl: "  ", publishAt: "", pinned: false }, true)).toEqual({
      title: "T", body: "B", draft: true, pinned: false,
    });
    expect(buildNewNews({ title: "T", body: "B", imageUrl: " https://x/a.png ", publishAt: "2030-05-01T09:05", pinned: true }, false)).toEqual({
      title: "T", body: "B", draft: false, pinned: true, image_url: "https://x/a.png", published_at: new Date(2030, 4, 1, 9, 5).toISOString(),
    });
  });

  it("writes a scheduled time in local form to the minute and tells schedule from publish", () => {
    const local = toLocalDateTimeInput(item.published_at);
    expect(local).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d$/);
    expect(new Date(local).getTime()).toBe(Date.parse("2030-05-01T09:05:00Z"));
    expect(toLocalDateTimeInput("nonsense")).toBe("");
    const opened = Date.parse("2030-01-01T00:00:00Z");
    expect(isScheduled(local, opened)).toBe(true);
    expect(isScheduled("2020-01-01T00:00", opened)).toBe(false);
    expect(isScheduled("", opened)).toBe(false);
  });

  it("applies a tool to the text area and previews the post", async () => {
    vi.spyOn(window, "requestAnimationFrame").mockImplementation((callback) => window.setTimeout(() => callback(0), 0));
    render(<StaffNewsEditor item={null} onDone={vi.fn()} onCancel={vi.fn()} />);
    expect(screen.getByText("Title", { selector: "h3" })).toBeTruthy();
    expect(screen.getByText("The text will appear here as players see it.")).toBeTruthy();
    const area = screen.getByRole("textbox", { name: "Text" }) as HTMLTextAreaElement;
    fireEvent.click(screen.getByRole("button", { name: "Bold" }));
    await waitFor(() => expect([area.value, area.selectionStart, area.selectionEnd]).toEqual(["**Bold**", 2, 6]));
    expect(screen.getByRole("article").querySelector("strong")?.textContent).toBe("Bold");
    expect(screen.getByRole("button", { name: "Publish" })).toBeTruthy();
  });

  it("saves an edited scheduled post with its minute and returns to the reloaded list", async () => {
    fakeBridge.answer("staff_news", [item]).answer("staff_update_news", item);
    render(<StaffNewsPage />);
    fireEvent.click(await screen.findByRole("button", { name: "Edit" }));
    fireEvent.submit(screen.getByRole("button", { name: /Schedule|Publish/ }).closest("form")!);
    await screen.findByRole("button", { name: "New post" });
    expect(fakeBridge.callsOf("staff_update_news")).toEqual([
      { id: "n1", news: { title: "Patch", body: "Text", draft: false, pinned: true, published_at: "2030-05-01T09:05:00.000Z" } },
    ]);
    expect(fakeBridge.callsOf("staff_news")).toHaveLength(2);
  });
});
