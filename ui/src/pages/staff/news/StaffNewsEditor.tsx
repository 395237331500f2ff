import { useRef, useState } from "preact/hooks";
import { commandApi } from "../../../api";
import { describeError } from "../../../api/errors";
import type { NewNews, NewsItem } from "../../../api/types";
import { texts } from "../../../i18n/texts";
import { formatNewsDate } from "../../../news/NewsCard";
import { MarkdownView } from "../../../news/markdown";
import { toIsoOrNull } from "../../../theme/format";
import { Notice } from "../../../theme/Notice";
import { fieldLabelStyle, inputStyle, panelStyle, primaryButtonStyle, secondaryButtonStyle } from "../../../theme/styles";
import { ImageField, firstImageFile } from "../fields/ImageField";
import { applyTool, insertImage, markdownTools, type MarkdownTool } from "./markdownTools";
import { NewsStatusLabel } from "./NewsStatusLabel";

const two = (n: number) => String(n).padStart(2, "0");

/** The local date-and-time field's text for an ISO time, to the minute; "" for nothing or no date. */
export function toLocalDateTimeInput(value: string | null | undefined): string {
  if (!value) return "";
  const date = new Date(value);
  if (Number.isNaN(date.getTime())) return "";
  return `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())}T${two(date.getHours())}:${two(date.getMinutes())}`;
}

export interface NewsDraft {
  title: string;
  body: string;
  imageUrl: string;
  publishAt: string;
  pinned: boolean;
}

export function buildNewNews(draft: NewsDraft, isDraft: boolean): NewNews {
  const news: NewNews = { title: draft.title.trim(), body: draft.body.trim(), draft: isDraft, pinned: draft.pinned };
  const image = draft.imageUrl.trim();
  if (image !== "") news.image_url = image;
  const publishedAt = toIsoOrNull(draft.publishAt);
  if (publishedAt !== null) news.published_at = publishedAt;
  return news;
}

export function isScheduled(publishAt: string, openedAt: number): boolean {
  const moment = publishAt === "" ? Number.NaN : new Date(publishAt).getTime();
  return !Number.isNaN(moment) && moment > openedAt;
}

export function StaffNewsEditor(props: { item: NewsItem | null; onDone: () => void; onCancel: () => void }) {
  const { item } = props;
  const [title, setTitle] = useState(item?.title ?? "");
  const [body, setBody] = useState(item?.body ?? "");
  const [imageUrl, setImageUrl] = useState(item?.image_url ?? "");
  const [publishAt, setPublishAt] = useState(item?.status === "scheduled" ? toLocalDateTimeInput(item.published_at) : "");
  const [pinned, setPinned] = useState(item?.pinned ?? false);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [openedAt] = useState(Date.now);
  const area = useRef<HTMLTextAreaElement>(null);

  const runTool = (tool: MarkdownTool) => {
    const textarea = area.current;
    if (!textarea) return;
    const result = applyTool(tool, body, textarea.selectionStart, textarea.selectionEnd);
    setBody(result.body);
    requestAnimationFrame(() => {
      textarea.focus();
      textarea.setSelectionRange(result.selectionStart, result.selectionEnd);
    });
  };

  const dropImage = async (event: DragEvent) => {
    const file = firstImageFile(event.dataTransfer?.files);
    if (!file) return;
    event.preventDefault();
    const at = area.current?.selectionStart ?? body.length;
    setError(null);
    try {
      const { url } = await commandApi.staffUploadImage(file);
      setBody((current) => insertImage(current, at, url));
    } catch (failure) {
      setError(describeError(failure));
    }
  };

  const save = async (isDraft: boolean) => {
    const news = buildNewNews({ title, body, imageUrl, publishAt, pinned }, isDraft);
    setSaving(true);
    setError(null);
    try {
      await (item ? commandApi.staffUpdateNews(item.id, news) : commandApi.staffCreateNews(news));
      props.onDone();
    } catch (failure) {
      setError(describeError(failure));
    } finally {
      setSaving(false);
    }
  };

  const previewImage = imageUrl.startsWith("https://") ? imageUrl : null;
  const previewDate = publishAt !== "" ? (toIsoOrNull(publishAt) ?? publishAt) : new Date(openedAt).toISOString();

  return (
    <form
      class="staff-column-16"
      onSubmit={(e) => {
        e.preventDefault();
        void save(false);
      }}
    >
      <div class="staff-row">
        <h2 class="staff-heading">{item ? texts.staff.news.editTitle : texts.staff.news.create}</h2>
        {item && <NewsStatusLabel status={item.status} />}
      </div>
      <div class="staff-editor-columns">
        <div class={`${panelStyle} staff-column`}>
          <label class={fieldLabelStyle}>
            {texts.staff.news.title}
            <input class={inputStyle} required maxLength={200} value={title} onInput={(e) => setTitle(e.currentTarget.value)} />
          </label>
          <ImageField label={texts.staff.news.imageUrl} value={imageUrl} onChange={setImageUrl} />
          <div class="staff-column-tight">
            <span id="news-body-label" class="staff-label">
              {texts.staff.news.body}
            </span>
            <div class="staff-toolbar" role="toolbar" aria-label={texts.staff.news.toolbar}>
              {markdownTools.map((tool) => {
                const Icon = tool.icon;
                const name = texts.staff.news.tools[tool.name];
                return (
                  <button key={tool.name} type="button" class="staff-tool" title={name} aria-label={name} onClick={() => runTool(tool)}>
                    <Icon size={16} aria-hidden="true" />
                  </button>
                );
              })}
            </div>
            <textarea
              ref={area}
              class="staff-body-area"
              aria-labelledby="news-body-label"
              required
              maxLength={20000}
              rows={14}
              value={body}
              onInput={(e) => setBody(e.currentTarget.value)}
              onDragOver={(e) => {
                if (e.dataTransfer?.types.includes("Files")) e.preventDefault();
              }}
              onDrop={(e) => void dropImage(e)}
            />
            <p class="text-xs text-muted">
              {texts.staff.news.markdownHint} {texts.image.dropInText}
            </p>
          </div>
          <div class="staff-row staff-wrap staff-end staff-gap-16">
            <label class={fieldLabelStyle}>
              {texts.staff.news.publishAt}
              <input type="datetime-local" class={inputStyle} value={publishAt} onInput={(e) => setPublishAt(e.currentTarget.value)} />
            </label>
            <label class="staff-check staff-h-40 text-sm semibold">
              <input type="checkbox" checked={pinned} onChange={(e) => setPinned(e.currentTarget.checked)} />
              {texts.staff.news.pin}
            </label>
          </div>
          {error && <Notice text={error} />}
          <div class="staff-row staff-wrap">
            <button type="submit" class={primaryButtonStyle} disabled={saving}>
              {isScheduled(publishAt, openedAt) ? texts.staff.news.schedule : texts.staff.news.publish}
            </button>
            <button
              type="button"
              class={secondaryButtonStyle}
              disabled={saving || title.trim() === "" || body.trim() === ""}
              onClick={() => void save(true)}
            >
              {texts.staff.news.saveDraft}
            </button>
            <button type="button" class={secondaryButtonStyle} onClick={props.onCancel}>
              {texts.staff.news.cancel}
            </button>
          </div>
        </div>
        <div class="staff-column-8">
          <span class="staff-label">{texts.staff.news.preview}</span>
          <article class="panel staff-preview" aria-label={texts.staff.news.preview}>
            {previewImage && <img class="news-cover" src={previewImage} alt="" referrerpolicy="no-referrer" />}
            <div class="news-body">
              <div class="news-meta">
                {pinned && <span class="semibold text-accent">{texts.news.pinned} · </span>}
                <span>{formatNewsDate(previewDate)}</span>
              </div>
              <h3 class="news-title">{title === "" ? texts.staff.news.title : title}</h3>
              {body.trim() !== "" ? (
                <MarkdownView text={body} style="text-muted" />
              ) : (
                <p class="text-sm text-muted">{texts.staff.news.previewEmpty}</p>
              )}
            </div>
          </article>
        </div>
      </div>
    </form>
  );
}
